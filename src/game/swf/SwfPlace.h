#pragma once
#include "base/Matrix.h"

#include <string>

// One place or remove command of a sprite frame.
struct SwfPlace {
    bool m_remove = false;
    Mat3 m_matrix = Mat3::identity();
    bool m_hasMatrix = false;
    int m_depth = 0;
    bool m_hasChar = false;
    int m_charId = 0;
    std::string m_name;
};
