#pragma once
#include "base/RefCounted.h"

// A character of an SWF file: a shape or a sprite.
class SwfChar : public RefCounted {
public:
    // 0 for shapes, 1 for sprites.
    int m_kind = 0;
    // The largest scale at which the character is drawn; it only grows.
    float m_maxScale = 0.0000001f;
};
