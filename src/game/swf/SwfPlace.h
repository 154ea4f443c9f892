#pragma once
#include "base/Matrix.h"
#include "swf/SwfColorTransform.h"

#include <string>

// One place or remove command of a sprite frame; also an entry of a frame's display list, where
// m_remove means that the placed shape is baked into the sprite's own render data.
struct SwfPlace {
    bool m_remove = false;
    SwfColorTransform m_colorTransform;
    bool m_hasColorTransform = false;
    Mat3 m_matrix = Mat3::identity();
    bool m_hasMatrix = false;
    int m_depth = 0;
    bool m_hasChar = false;
    int m_charId = 0;
    std::string m_name;
    // Depth offset of the placement within its sprite's slots.
    float m_z = 0;
};
