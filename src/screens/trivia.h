// Trivia texts of the title screen's trivia page: twelve pages of small-font lines.
#pragma once

constexpr int TRIVIA_PAGES = 12; // pages in the trivia table

// Page k (0..11) shows trivia[k]: one string per screen line, "" for a blank line, ended by
// NULL. Lines are printed verbatim in the small font, so they hold only capitals, digits and
// spaces, 50 at most.
extern const char *const *const trivia[TRIVIA_PAGES];
