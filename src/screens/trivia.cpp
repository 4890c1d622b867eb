// Trivia texts of the title screen's trivia page: twelve pages of small-font lines.
#include "screens/trivia.h"

#include <cstddef>

// Holds the wording of the trivia pages as arrays of hand-broken lines, gathered in page order
// into one table at the end. The title screen picks a page with curtrivia and draws its strings
// downwards from y = 110 until it meets NULL. That NULL is the sole end mark, so a page without it
// would send the drawing loop past its array.
static const char *const trivia1[] = {
    "INSPIRED BY THE VIDEO GAME TONIC WAGON TUMBLE",
    "",
    "BY THE ENTERTAINERS HEDDA MOLLBERG AND ORVO TANSK",
    NULL,
};

// An empty string draws nothing but still moves y down by the font height plus 2, so it makes a
// paragraph gap; the last line here starts at 110 + 4 * (height + 2).
static const char *const trivia2[] = {
    "ONE OF THE FIRST RANDOMIZED DOUBLEBLIND TESTS",
    "WAS CONDUCTED IN 1835 JUST FOR THE SAKE OF TESTING",
    "THE CLAIMS OF HOMEOPATHY",
    "",
    "HOMEOPATHY FAILED TO PROVE EFFICACY BEYOND PLACEBO",
    NULL,
};

// Nothing wraps the text: each string is centred on x = 160, so one that is too long spills over
// both sides.
static const char *const trivia3[] = {
    "POST HOC ERGO PROPTER HOC IS A LOGICAL FALLACY",
    "IN WHICH A LATER EVENT IS SAID TO BE CAUSED BY",
    "AN EARLIER EVENT SIMPLY BECAUSE THE EARLIER",
    "EVENT TOOK PLACE",
    NULL,
};

static const char *const trivia4[] = {
    "APPEAL TO NATURE IS A LOGICAL FALLACY IN WHICH",
    "SOMETHING THAT COMES FROM THE NATURE IS",
    "CONSIDERED GOOD AND SAFE BY DEFAULT OR UNNATURAL",
    "THINGS ARE CONSIDERED BAD BY DEFAULT",
    "",
    "ANTIBIOTICS BAD",
    "POISONOUS MUSHROOMS GOOD",
    NULL,
};

static const char *const trivia5[] = {
    "IN 2002 A SURVEY BY TWO NATIONAL HEALTH CENTRES",
    "OF THE UNITED STATES REPORTED THAT ABOUT",
    "75 PERCENT OF THE ADULTS IN THE COUNTRY HAD USED",
    "SOME FORM OF UNCONVENTIONAL MEDICINE AT SOME",
    "POINT IN THEIR LIVES",
    "",
    "THE MAJORITY OF THAT WAS PRAYER",
    NULL,
};

// The longest page, with nine rows counting the gap. The key hint is drawn at y = 182, so rows may
// be at most 8 pixels apart: the ninth then starts at 110 + 8 * 8 = 174.
static const char *const trivia6[] = {
    "INSTEAD OF HAVING AN OPEN DISCUSSION OF PEER",
    "REVIEWED MEDICAL LITERATURE OR A PUBLIC DEBATE",
    "IN MAINSTREAM MEDIA THE BRITISH CHIROPRACTIC",
    "ASSOCIATION FILED A LAWSUIT IN 2009 AGAINST",
    "A DOCTOR WHO WROTE AN ARTICLE SAYING THAT",
    "CHIROPRACTICE IS BOGUS",
    "",
    "BECAUSE OBVIOUSLY THAT IS HOW ONE DEFENDS",
    "AGAINST SUSPICIONS OF EFFICACY",
    NULL,
};

static const char *const trivia7[] = {
    "THE FAITH HEALING PART OF THIS GAME IS",
    "INHERENTLY IMPOSSIBLE TO BEAT",
    "",
    "AS ONE WOULD EXPECT",
    NULL,
};

// Describes the game's own behaviour, so it has to change together with the aftermath screen.
static const char *const trivia8[] = {
    "THE AFTERMATH SCREEN WILL ALWAYS DISPLAY",
    "ZEROES FOR EVERYTHING",
    "",
    "AS ONE WOULD EXPECT",
    NULL,
};

static const char *const trivia9[] = {
    "FAMILIES ALL AROUND THE WORLD HAVE CHOSEN TO RELY",
    "COMPLETELY ON UNCONVENTIONAL REMEDIES INSTEAD OF",
    "SEEKING PROPER MEDICAL CARE",
    "",
    "THE RESULTS HAVE BEEN REGRETTABLE",
    NULL,
};

static const char *const trivia10[] = {
    "AN EDUCATIONAL FOUNDATION NAMED AFTER A WELL",
    "KNOWN SCEPTIC HAS BEEN RUNNING A ONE MILLION",
    "DOLLAR CHALLENGE FOR PROOF OF THE PARANORMAL",
    "",
    "HOMEOPATHY AMONG OTHER THINGS IS APPLICABLE",
    "",
    "THE CHALLENGE HAS BEEN RUNNING SINCE 1964 AND IN",
    "2009 ITS PRIZE WAS STILL UNCLAIMED",
    NULL,
};

// Both phrases use the title's nine letters exactly once each.
static const char *const trivia11[] = {
    "THE NAME OF THIS GAME IS AN ANAGRAM OF BOTH", "", "A CLEAN PAL", "", "PALE CANAL", NULL,
};

// The faith-healing clock module beats every 25/24 seconds, not every second.
static const char *const trivia12[] = {
    "THE CLOCK IN THE FAITH HEALING PART OF THIS",
    "GAME IS OFF FROM THE AUDIBLE CLOCK BEAT",
    "",
    "THIS IS DONE ON PURPOSE TO ANNOY PLAYERS",
    NULL,
};

// Position sets the page number: index 0 is headed "TRIVIA 01". An entry left out would be filled
// with NULL, which the drawing loop would dereference.
const char *const *const trivia[TRIVIA_PAGES] = {
    trivia1, trivia2, trivia3, trivia4,  trivia5,  trivia6,
    trivia7, trivia8, trivia9, trivia10, trivia11, trivia12,
};
