// Trivia texts of the title screen's trivia page: twelve pages of small-font lines.
#pragma once

constexpr int TRIVIA_PAGES = 12; // pages in the trivia table

// One list per page, one string per screen line, "" for a blank line, ended by NULL. Lines are
// printed verbatim in the small font, so they hold only capitals, digits and spaces, 50 at most.
extern const char *const trivia1[];
extern const char *const trivia2[];
extern const char *const trivia3[];
extern const char *const trivia4[];
extern const char *const trivia5[];
extern const char *const trivia6[];
extern const char *const trivia7[];
extern const char *const trivia8[];
extern const char *const trivia9[];
extern const char *const trivia10[];
extern const char *const trivia11[];
extern const char *const trivia12[];

extern const char *const *const trivia[TRIVIA_PAGES]; // page k (0..11) shows trivia[k]
