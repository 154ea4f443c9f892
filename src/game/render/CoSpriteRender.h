#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"
#include "base/Matrix.h"
#include "render/Renderable.h"

class CoPlacement;
class CoShapeSource;
class CoSpriteSource;

// Draws the current image of the object's sprite source as one textured quad at the placement,
// scaled and tinted, in the render world of the placement's space; answers pixel-exact hit tests
// against the image's alpha mask.
class CoSpriteRender : public Component {
    HV_COMPONENT(CoSpriteRender)
public:
    // Files the renderable and keeps its bounds in step with the placement.
    void start(int phase) override;
    // Ends the subscription to the placement: its handler holds this object, which holds the
    // placement, and would keep the object alive after its death (also when the render world
    // goes with the object still filed).
    void onKill() override;

    // The bounds of the current image under a placement transform; false, so that the
    // transform-changed event goes on to its other handlers.
    bool updateBounds(const Mat3& transform);
    void draw();
    // Whether the point (design units of the object's world) lies on an opaque pixel.
    bool containsPoint(const Vec2& point);

    void setScale(float scale) { m_scale = Vec2(scale, scale); }
    // The colour multiplier (r, g, b, a); only stored, read when the sprite is drawn.
    void setColorScale(const Vec4& color) { m_colorScale = color; }

    CoPlacement* m_placement = nullptr;
    CoSpriteSource* m_spriteSource = nullptr;
    // May be null; read only with use shape set.
    CoShapeSource* m_shapeSource = nullptr;
    // Kept and written back; neither drawing nor hit testing reads it.
    float m_depth = 0;
    // Set directly by the components that tint and flash whole object trees.
    Vec4 m_colorAdd{0, 0, 0, 0};
    Vec4 m_colorScale{1, 1, 1, 1};
    bool m_useShape = false;
    Vec2 m_scale{1, 1};
    Vec2 m_texScale{1, 1};
    Vec2 m_uvRate{0, 0};
    Renderable m_renderable;
    GoEvent<CombinerBool, bool(const Mat3&)>::Handler* m_boundsHandler = nullptr;
};
using CoTemplCoSpriteRender = CoTemplOf<CoSpriteRender>;
