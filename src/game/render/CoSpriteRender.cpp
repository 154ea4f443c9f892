/*
 * Draws a sprite's current image as one quad and keeps that quad's world-space box current in its
 * render world. start binds the renderable's callbacks, ties updateBounds to the placement's
 * transform-changed event, and files the renderable. updateBounds turns the image or shape
 * rectangle into an axis-aligned box and marks it pending. draw writes four vertices into the
 * batch of the image's texture. containsPoint maps a point back to image pixels and tests the
 * alpha mask.
 */
#include "render/CoSpriteRender.h"

#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "physical/CoShapeSource.h"
#include "platform/Cursor.h"
#include "render/CoSpriteSource.h"
#include "render/RenderManager.h"
#include "render/RenderTree.h"
#include "render/WoGraphical.h"

#include <cmath>

namespace {

// The box of a shape without points, or of an object whose shape cannot be asked.
const Rect kShapeFallbackBounds(-10, -10, 10, 10);

// A cursor object's own sprite stays invisible: the hardware pointer is the one shown.
void hideCursorSprite(InputOwner* owner)
{
    if (auto* sprite = componentOf<CoSpriteRender>(dynamic_cast<GameObject*>(owner)))
        sprite->m_colorScale = Vec4{0, 0, 0, 0};
}

// Runs while this file's statics are initialised, so the hider is registered once, before any
// sprite exists.
const bool s_cursorHiderRegistered = [] {
    setCursorSpriteHider(&hideCursorSprite);
    return true;
}();

} // namespace

void CoSpriteRender::start(int phase)
{
    m_renderable.m_owner = m_owner;
    m_renderable.m_draw = [this] { draw(); };
    m_renderable.m_onWorldGone = [this] { onKill(); };
    if (m_placement) {
        m_boundsHandler = m_placement->m_transformChanged.connect(
            m_owner, [this](const Mat3& transform) { return updateBounds(transform); });
        // The event fires only on later changes, so the first box is worked out here.
        updateBounds(m_placement->m_transform);
    }
    if (Env* e = env())
        e->getWoGraphical(m_placement ? m_placement->m_spaceName : std::string("default"))->addRenderable(&m_renderable);
}

void CoSpriteRender::onKill()
{
    // The event drops the handler when it next fires; until then it must not hold the object.
    if (m_boundsHandler)
        m_boundsHandler->m_owner = nullptr;
    // Cleared so that a later onKill finds no handler to touch.
    m_boundsHandler = nullptr;
}

bool CoSpriteRender::updateBounds(const Mat3& m)
{
    Sprite* image = m_spriteSource ? m_spriteSource->currentImage() : nullptr;
    // Without an image the renderable keeps its previous box.
    if (!image)
        return false;
    Rect r;
    if (m_useShape) {
        Shape* shape = m_shapeSource ? m_shapeSource->shape() : nullptr;
        r = shape ? shape->bounds(Mat3::identity()) : kShapeFallbackBounds;
        // An empty shape's box lies inside out.
        if (r.x1 < r.x0 || r.y1 < r.y0)
            r = kShapeFallbackBounds;
    } else {
        // The registration point becomes the origin, so the rectangle is the image area offset by
        // it.
        r = Rect(image->m_left - image->m_registrationX, image->m_top - image->m_registrationY,
                 image->m_right - image->m_registrationX, image->m_bottom - image->m_registrationY);
    }
    // Scale is applied before the transform, matching draw.
    r.x0 *= m_scale.m[0];
    r.x1 *= m_scale.m[0];
    r.y0 *= m_scale.m[1];
    r.y1 *= m_scale.m[1];
    Rect box;
    // All four corners are transformed and merged because a rotation can push any corner to an
    // edge. Example: (-1, -1, 1, 1) turned 45° spans about ±1.41.
    for (const Vec2& corner : {Vec2(r.x0, r.y0), Vec2(r.x1, r.y0), Vec2(r.x1, r.y1), Vec2(r.x0, r.y1)})
        box = box.merged(transformPoint(m, corner));
    m_renderable.setBounds(box);
    if (Env* e = env())
        e->getWoGraphical(m_placement ? m_placement->m_spaceName : std::string("default"))->markPending(&m_renderable);
    return false;
}

void CoSpriteRender::draw()
{
    Sprite* image = m_spriteSource ? m_spriteSource->currentImage() : nullptr;
    if (!image || !image->m_texture)
        return;
    const Texture& texture = *image->m_texture;
    // A texture without size has no texture coordinates.
    if (!(texture.m_width > 0) || !(texture.m_height > 0))
        return;
    RenderManager* rm = renderManager();
    // Batches are keyed by texture name, so sprites that share a texture join one draw command.
    DrawCommand& batch = rm->getBatch(texture.m_name, true, false, 4);
    int base = 0;
    // base receives the index of the first new vertex, which appendQuadIndices needs; a null
    // result means the quad is skipped.
    MainVertex* v = rm->appendVertices(4, &base);
    if (!v)
        return;

    const Mat3 m = m_placement ? m_placement->parallaxedTransform() : Mat3::identity();
    Mat4 depth = Mat4::identity();
    // The depth becomes a z translation.
    depth(2, 3) = m_renderable.m_depth;
    // A point goes through the 2D transform first, then the depth, the current top matrix and
    // finally the projection.
    const Mat4 t = rm->m_projection * rm->topMatrix() * depth * Mat4::fromAffine2D(m);

    uint8_t scale[4], add[4];
    colorBytes(m_colorScale, scale);
    colorBytes(m_colorAdd, add);
    // Corners are in texture pixels, clockwise from the top left. Example: left 32 on a 128-wide
    // texture gives u = 0.25.
    const float corners[4][2] = {{image->m_left, image->m_top},
                                 {image->m_right, image->m_top},
                                 {image->m_right, image->m_bottom},
                                 {image->m_left, image->m_bottom}};
    for (int i = 0; i < 4; ++i) {
        float cx = corners[i][0], cy = corners[i][1];
        Vec3 p = t.transformPoint(Vec3((cx - image->m_registrationX) * m_scale.m[0],
                                       (cy - image->m_registrationY) * m_scale.m[1], 0));
        MainVertex& out = v[i];
        out.x = p.m[0];
        out.y = p.m[1];
        out.z = p.m[2];
        for (int k = 0; k < 4; ++k) {
            out.colorScale[k] = scale[k];
            out.colorAdd[k] = add[k];
        }
        out.u = cx / texture.m_width;
        out.v = cy / texture.m_height;
    }
    rm->appendQuadIndices(batch, base);
}

bool CoSpriteRender::containsPoint(const Vec2& point)
{
    Sprite* image = m_spriteSource ? m_spriteSource->currentImage() : nullptr;
    if (!image || !image->m_texture || !m_placement)
        return false;
    // The inverse is rebuilt only when the placement has marked it stale.
    if (m_placement->m_inverseStale) {
        m_placement->m_inverse = m_placement->m_transform.inverse();
        m_placement->m_inverseStale = false;
    }
    Vec2 l = transformPoint(m_placement->m_inverse, point);
    // A zero scale yields an infinity here, which the finiteness test below catches.
    l.m[0] *= 1.0f / m_scale.m[0];
    l.m[1] *= 1.0f / m_scale.m[1];
    // A scale of 0 or a transform without inverse leaves no point on the image.
    if (!std::isfinite(l.m[0]) || !std::isfinite(l.m[1]))
        return false;
    const Texture& texture = *image->m_texture;
    // Adding the registration turns local coordinates into image pixels; truncation goes toward
    // zero.
    int ix = truncToInt(l.m[0] + image->m_registrationX);
    int iy = truncToInt(l.m[1] + image->m_registrationY);
    if (m_useShape) {
        // The shape is tested with the original point, not the local one.
        if (!m_shapeSource || !m_shapeSource->containsPoint(point))
            return false;
        // The texture repeats over the shape.
        ix = truncToInt(std::fmod(float(ix), std::trunc(texture.m_width)));
        iy = truncToInt(std::fmod(float(iy), std::trunc(texture.m_height)));
    }
    // The right and bottom edges are exclusive.
    if (!(image->m_left <= float(ix) && float(ix) < image->m_right && image->m_top <= float(iy) &&
          float(iy) < image->m_bottom))
        return false;
    return texture.maskAt(ix, iy) > 0;
}

HV_DEFINE_COMPONENT(CoSpriteRender)
{
    requireComponent("placement", &CoSpriteRender::m_placement);
    requireComponent("spriteSource", &CoSpriteRender::m_spriteSource);
    requireComponent("shapeSource", &CoSpriteRender::m_shapeSource);
    addProperty("depth", &CoSpriteRender::m_depth);
    addProperty("colorScale", &CoSpriteRender::setColorScale);
    addProperty("useShape", &CoSpriteRender::m_useShape);
    addProperty("scale", &CoSpriteRender::setScale);
    addProperty("scaleV", &CoSpriteRender::m_scale);
    addProperty("texScaleV", &CoSpriteRender::m_texScale);
    addProperty("uvRate", &CoSpriteRender::m_uvRate);
}
