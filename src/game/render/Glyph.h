#pragma once

// Where one character's image lies in its font's atlas and how it sits on the line, in pixels of
// the rendered size (y grows downward).
struct Glyph {
    bool valid = false;
    // Top-left of the image in the atlas.
    float u = 0, v = 0;
    float width = 0, height = 0;
    // From the pen to the image's left edge, and from the top of the line to its top edge.
    float xOffset = 0, yOffset = 0;
    float advance = 0;
};
