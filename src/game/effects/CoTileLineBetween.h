#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"
#include "render/Renderable.h"

class CoPlacement;
class CoSpriteSource;

// Draws the current image of the object's sprite as one quad stretched from p0 to p1 in world
// coordinates of the render world, with a width and a colour at each end; either end may follow
// an object. Beams, strings, the builder's grab line and trails set its fields directly, and it
// draws what they hold at the next frame.
class CoTileLineBetween : public Component {
    HV_COMPONENT(CoTileLineBetween)
public:
    // Files the render node (no bounds: never culled).
    void start(int phase) override;
    // Lets go of the followed objects, which may be its own ancestors.
    void onKill() override;
    void draw();

    void setGo0(GameObject* go) { m_go0 = go; }
    void setGo1(GameObject* go) { m_go1 = go; }

    CoPlacement* m_placement = nullptr;
    CoSpriteSource* m_spriteSource = nullptr;
    // World coordinates; after a draw, the two points drawn.
    Vec2 m_p0{0, 0};
    Vec2 m_p1{0, 0};
    // When set, the end follows the object's position at every draw.
    StrongPtr<GameObject> m_go0;
    StrongPtr<GameObject> m_go1;
    // Not premultiplied.
    Vec4 m_color0{1, 1, 1, 1};
    Vec4 m_color1{1, 1, 1, 1};
    // Across the line at each end; factors of the texture's width with m_useSpriteWidth.
    float m_width0 = 1;
    float m_width1 = 1;
    bool m_useSpriteWidth = true;
    // Kept for the templates' sake; nothing reads it.
    float m_baseScaleLen = 0;
    Renderable m_renderable;
};
using CoTemplCoTileLineBetween = CoTemplOf<CoTileLineBetween>;
