#pragma once
#include "swf/Vec4U8.h"

// A line style: read and referenced by paths; lines are not drawn.
struct SwfLineStyle {
    int m_index = 0;
    int m_width = 0;
    Vec4U8 m_color;
};
