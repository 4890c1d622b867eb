// Asset decoder: turns a built-in byte array, addressed by its flavour 0..24, into a usable object.
#pragma once

#include "assets/catalogue.h" // the flavours by name (FL_...), generated from the catalogue

// Decodes flavour 0..24: a BITMAP* for fonts (a grab_font_from_bitmap carrier) and pictures, a
// malloc'd buffer (2 length bytes, then the payload) for the music modules. The caller owns the
// result. NULL for a flavour outside 0..24, one with no built-in data, or an empty asset.
void *smoothie(int flavour);

// The built-in arrays ax..yx by flavour, NULL where a flavour has none (generated table).
extern const unsigned char *const flavourData[FLAVOURS];
