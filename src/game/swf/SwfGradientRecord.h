#pragma once
#include "swf/Vec4U8.h"

// One colour stop of a gradient, at a ratio of 0 to 255 along it.
struct SwfGradientRecord {
    Vec4U8 m_color;
    int m_ratio = 0;
};
