#pragma once
#include "base/Rect.h"
#include "base/RefCounted.h"
#include "swf/SwfRenderBlockChain.h"

class Swf;

// A character of an SWF file: a shape or a sprite.
class SwfChar : public RefCounted {
public:
    ~SwfChar() override;

    // Raises the maximum scale of every character placed by this one, and theirs in turn.
    virtual void propagateScale() {}
    // The render blocks that draw the character (a sprite: those of its first frame).
    virtual StrongPtr<SwfRenderBlockChain> buildRenderData() { return nullptr; }
    // Drops the render data; it is built again on demand.
    virtual void releaseRenderData() { m_renderData = nullptr; }
    // Marks every character placed by this one, and theirs in turn, as used.
    virtual void markUsed() {}
    void ensureRenderData()
    {
        if (!m_renderData)
            m_renderData = buildRenderData();
    }
    // Whether a point (twips, the character's own frame) lies on the character: a shape by the
    // odd crossing rule over its paths, a sprite by its first frame's placements.
    bool containsPoint(const Vec2& p);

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
    StrongPtr<SwfRenderBlockChain> m_renderData;
    // 0 for shapes, 1 for sprites.
    int m_kind = 0;

protected:
    // The recursive walks over placements: the character is on the walk's current path, and the
    // scale it last passed on (it is walked again only for a larger one).
    bool m_onPath = false;
    float m_passedScale = 0;
};
