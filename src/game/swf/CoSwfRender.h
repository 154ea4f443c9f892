#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"
#include "render/Renderable.h"

class CoPlacement;
class CoSwfSource;

// Draws the sibling SWF source's sprite at the placement, scaled per axis and tinted, and
// answers whether a point lies on it.
class CoSwfRender : public Component {
    HV_COMPONENT(CoSwfRender)
public:
    void start(int phase) override;
    void draw();
    // Whether a point (design units, the object's render world) lies on the base sprite's first
    // frame.
    bool containsPoint(const Vec2& point);

    void setScale(float scale) { m_scaleV = Vec2(scale, scale); }

    CoPlacement* m_placement = nullptr;
    CoSwfSource* m_swfSource = nullptr;
    Renderable m_renderable;
    Vec2 m_scaleV{1, 1};
    StrongPtr<GameObject> m_shapeGo;
    Vec4 m_outlineColor{0, 0, 0, 0};
    Vec4 m_colorScale{1, 1, 1, 1};
    Vec4 m_colorAdd{0, 0, 0, 0};
    bool m_useShape = false;
    bool m_instanceable = false;
    // Extra scale of the pre-rendered image that replaces the sprite.
    float m_swfOverrideExtraScale = 1.0f;
};
using CoTemplCoSwfRender = CoTemplOf<CoSwfRender>;

// Sets the colour scale (or the added colour) of the "swfRender" and "spriteRender" of the object
// and of every descendant, in child order: how a piece's art is tinted as a whole.
void setColorScaleRecursive(GameObject* go, const Vec4& color);
void setColorAddRecursive(GameObject* go, const Vec4& color);
