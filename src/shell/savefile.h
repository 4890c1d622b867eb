// Saving a small file whole, so that a write failing part-way never costs what was saved before.
#pragma once

// Writes count bytes to "<name>.tmp" beside name and renames it over name once all of it is
// written and closed; on any failure the temporary goes and name is left as it was.
void saveWhole(const char *name, const unsigned char *bytes, int count);
