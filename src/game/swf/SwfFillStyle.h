#pragma once
#include "base/Matrix.h"
#include "swf/SwfGradientRecord.h"
#include "swf/Vec4U8.h"

#include <vector>

// A fill style of a shape: solid (0), linear (0x10), radial (0x12) or focal (0x13) gradient, or a
// bitmap fill (0x40 and up, drawn flat since no bitmap is read).
struct SwfFillStyle {
    int m_index = 0;
    int m_type = 0;
    // The solid colour; for a gradient its first record's colour.
    Vec4U8 m_color;
    Mat3 m_matrix = Mat3::identity();
    std::vector<SwfGradientRecord> m_gradient;
    int m_textureRow = 0;
};
