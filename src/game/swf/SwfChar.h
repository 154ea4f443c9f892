#pragma once
#include "base/Rect.h"
#include "base/RefCounted.h"

class Swf;

// A character of an SWF file: a shape or a sprite.
class SwfChar : public RefCounted {
public:
    ~SwfChar() override;

    // Raises the maximum scale of every character placed by this one, and theirs in turn.
    virtual void propagateScale() {}
    // Marks every character placed by this one, and theirs in turn, as used.
    virtual void markUsed() {}

    bool isShape() const { return m_kind == 0; }
    bool isSprite() const { return m_kind == 1; }

    Swf* m_owner = nullptr;
    int m_id = 0;
    // In twips; a shape's from its outline, a sprite's from its placements.
    Rect m_bounds;
    // The largest scale at which the character is drawn; it only grows.
    float m_maxScale = 0.0000001f;
    bool m_used = false;
    bool m_translucent = false;
    // 0 for shapes, 1 for sprites.
    int m_kind = 0;

protected:
    // The recursive walks over placements: the character is on the walk's current path, and the
    // scale it last passed on (it is walked again only for a larger one).
    bool m_onPath = false;
    float m_passedScale = 0;
};
