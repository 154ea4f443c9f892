#pragma once
#include "base/Matrix.h"

// What a font is built from, and the key of a face's font cache.
struct FontKey {
    // Points at 96 dpi for a screen scale of 1.
    int size = 12;
    bool antialiased = true;
    // Without colour the colours are not part of the key: every uncoloured font of one face, size
    // and antialiasing shares one atlas.
    bool colored = false;
    Vec4 fillColor{1, 1, 1, 1};
    Vec4 outlineColor{1, 1, 1, 1};
    // Outline radius; used as pixels, not scaled with the screen.
    float outlineSize = 0;
};

// By size, antialiasing and colouring, then (both coloured) fill colour, outline colour and
// outline size; colours channel by channel in r, g, b, a order.
bool operator<(const FontKey& a, const FontKey& b);
