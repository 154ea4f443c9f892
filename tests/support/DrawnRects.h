#pragma once
// Where the game draws things, as a player sees them on the "ui" screen (1920 x 1080 design
// units): the rectangle each render component covers after its layout, from the same data its
// draw call uses (an SWF sprite's bounds under its placement and scale, an image's filed bounds,
// a text's laid-out glyphs, a filled shape's outline), carried from its own render world into
// "ui" through the worlds' cameras.
#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/GameObject.h"
#include "base/Rect.h"
#include "effects/CoShapeRenderFill.h"
#include "physical/CoShapeSource.h"
#include "physical/ShapeConvexPoly.h"
#include "physical/ShapeMulti.h"
#include "physical/Shape.h"
#include "platform/Localize.h"
#include "platform/Screen.h"
#include "render/CoSpriteRender.h"
#include "render/CoTextRender.h"
#include "render/TextLayout.h"
#include "render/WoGraphical.h"
#include "swf/CoSwfRender.h"
#include "swf/CoSwfSource.h"
#include "swf/SwfSprite.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace drawn {

inline std::string spaceOf(GameObject* go)
{
    CoPlacement* p = go->getPlacement();
    return p ? p->m_spaceName : std::string("default");
}

// A rectangle of one render world carried into another through their cameras.
inline Rect toSpace(Env* env, const std::string& from, const std::string& to, const Rect& r)
{
    if (r.isEmpty() || from == to)
        return r;
    WoGraphical* world = env->getWoGraphical(from == "new" ? std::string("default") : from);
    return Rect().merged(world->toSpace(to, Vec2(r.x0, r.y0))).merged(world->toSpace(to, Vec2(r.x1, r.y1)));
}

// The rectangle a text render's glyphs cover in its render world (empty without text).
inline Rect textRect(CoTextRender* text)
{
    if (!text->m_font)
        return Rect();
    const std::string shown = localize(text->m_text, &text->m_variables);
    Rect clip = Rect::unbounded();
    if (text->m_wrapWidth > 0) {
        clip.x0 = 0;
        clip.x1 = text->m_wrapWidth;
    }
    std::vector<TextQuad> quads;
    layoutText(*text->m_font, shown, clip, text->m_xAlign, text->m_yAlign, text->m_color,
               TextScale{screenScale.x(), screenScaleInv.x()}, quads);
    Rect local;
    for (const TextQuad& q : quads)
        local = local.merged(Rect(q.x0, q.y0, q.x1, q.y1));
    if (local.isEmpty() || !text->m_placement)
        return local;
    const Mat3 m = text->m_placement->parallaxedTransform();
    return text->m_posOnly ? transformBounds(local, makeTranslation(Vec2(m.m[6], m.m[7]))) : transformBounds(local, m);
}

// What one object's own render components cover in its render world; empty when it draws nothing
// (or is not active).
inline Rect ownRect(GameObject* go)
{
    Rect r;
    if (!go->isActiveInTree() || !go->getPlacement())
        return r;
    const Mat3 m = go->getPlacement()->parallaxedTransform();
    if (auto* swf = componentOf<CoSwfRender>(go); swf && swf->m_swfSource && swf->m_swfSource->m_sprite) {
        SwfSprite* sprite = swf->m_swfSource->m_anim ? swf->m_swfSource->m_anim.get() : swf->m_swfSource->m_sprite.get();
        if (!sprite->m_bounds.isEmpty())
            r = r.merged(transformBounds(sprite->m_bounds, m * makeScale(swf->m_scaleV.m[0], swf->m_scaleV.m[1])));
    }
    if (auto* sprite = componentOf<CoSpriteRender>(go); sprite && sprite->m_renderable.m_hasBounds)
        r = r.merged(sprite->m_renderable.m_bounds);
    if (auto* text = componentOf<CoTextRender>(go))
        r = r.merged(textRect(text));
    auto* source = componentOf<CoShapeSource>(go);
    if (source && source->shape() && go->hasComponent(CoShapeRenderFill::elementName()))
        r = r.merged(source->shape()->bounds(m));
    return r;
}

// One object's own drawing, on the "ui" screen.
inline Rect onScreen(GameObject* go)
{
    return toSpace(go->env(), spaceOf(go), "ui", ownRect(go));
}

// An object and everything below it, as drawn, on the "ui" screen.
inline Rect treeOnScreen(GameObject* root)
{
    Rect r;
    if (!root || !root->isActiveInTree())
        return r;
    r = r.merged(onScreen(root));
    for (const StrongPtr<GameObject>& child : root->m_children)
        if (child->m_state < GameObject::Killed)
            r = r.merged(treeOnScreen(child.get()));
    return r;
}

// A tutorial hint as drawn: its box (the first polygon of its outline, which lies around the
// face) and its pointers (the outline's other polygons), each a polygon on the "ui" screen.
struct Hint {
    Rect box;
    std::vector<std::vector<Vec2>> pointers;
};
inline Hint hintOnScreen(GameObject* hint)
{
    Hint out;
    GameObject* outline = hint ? hint->findChild("outline") : nullptr;
    auto* source = outline ? componentOf<CoShapeSource>(outline) : nullptr;
    auto* multi = source ? dynamic_cast<ShapeMulti*>(source->shape()) : nullptr;
    if (!multi || !outline->getPlacement())
        return out;
    const Mat3 m = outline->getPlacement()->parallaxedTransform();
    Env* env = hint->env();
    for (size_t i = 0; i < multi->m_children.size(); ++i) {
        auto* poly = dynamic_cast<ShapeConvexPoly*>(multi->m_children[i].get());
        if (!poly)
            continue;
        std::vector<Vec2> points;
        Rect r;
        for (const Vec2& v : poly->m_vertices) {
            const Vec2 p = transformPoint(m, v);
            points.push_back(p);
            r = r.merged(p);
        }
        if (i == 0)
            out.box = toSpace(env, spaceOf(outline), "ui", r);
        else
            out.pointers.push_back(points);
    }
    if (GameObject* label = hint->findChild("label"))
        out.box = out.box.merged(onScreen(label));
    return out;
}

// The area of a convex polygon's part that lies inside a rectangle (the polygon clipped by each of
// the rectangle's four sides in turn).
inline float areaInside(std::vector<Vec2> poly, const Rect& r)
{
    if (r.isEmpty())
        return 0;
    for (int side = 0; side < 4 && !poly.empty(); ++side) {
        const int axis = side % 2;
        const bool low = side < 2;
        const float edge = axis == 0 ? (low ? r.x0 : r.x1) : (low ? r.y0 : r.y1);
        auto inside = [&](const Vec2& p) { return low ? p.m[axis] >= edge : p.m[axis] <= edge; };
        std::vector<Vec2> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
            if (inside(a))
                out.push_back(a);
            if (inside(a) != inside(b)) {
                const float t = (edge - a.m[axis]) / (b.m[axis] - a.m[axis]);
                out.push_back(a + (b - a) * t);
            }
        }
        poly = out;
    }
    float twice = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        twice += a.m[0] * b.m[1] - b.m[0] * a.m[1];
    }
    return std::abs(twice) / 2;
}

// Whether an object's filled shape covers a point of its render world, tested in the shape's own
// frame (carried back into the world, a point inside need not come back exactly).
inline bool shapeCovers(GameObject* go, const Vec2& p)
{
    auto* source = componentOf<CoShapeSource>(go);
    if (!source || !source->shape() || !go->getPlacement())
        return false;
    const Mat3 m = go->getPlacement()->parallaxedTransform();
    const Vec2 d = p - m.translation();
    const Vec2 local(d.m[0] * m.m[0] + d.m[1] * m.m[1], d.m[0] * m.m[3] + d.m[1] * m.m[4]);
    return source->shape()->closestPoint(local, 0) == local;
}

// Whether a point lies inside a polygon (even-odd: a pointer's outline need not be quite convex
// where its joins meet the box).
inline bool insidePolygon(const std::vector<Vec2>& poly, const Vec2& p)
{
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2& a = poly[i];
        const Vec2& b = poly[j];
        if ((a.m[1] > p.m[1]) != (b.m[1] > p.m[1]) &&
            p.m[0] < (b.m[0] - a.m[0]) * (p.m[1] - a.m[1]) / (b.m[1] - a.m[1]) + a.m[0])
            inside = !inside;
    }
    return inside;
}

// The area, in "ui" square units sampled at unit cells, of a polygon on the "ui" screen that
// lies on the pictures (SWF art, images and filled shapes, by their own point tests) of an object
// and of what is shown below it: what the polygon hides of it.
inline float pictureArea(const std::vector<Vec2>& poly, GameObject* root)
{
    Rect bounds;
    for (const Vec2& v : poly)
        bounds = bounds.merged(v);
    // What the screen shows of it.
    bounds = Rect(std::max(bounds.x0, 0.0f), std::max(bounds.y0, 0.0f), std::min(bounds.x1, 1920.0f),
                  std::min(bounds.y1, 1080.0f));
    std::vector<GameObject*> drawnParts;
    std::vector<GameObject*> open{root};
    while (!open.empty()) {
        GameObject* go = open.back();
        open.pop_back();
        if (!go || !go->isActiveInTree() || go->isDestroyed())
            continue;
        auto* filled = go->hasComponent(CoShapeRenderFill::elementName()) ? componentOf<CoShapeSource>(go) : nullptr;
        if (componentOf<CoSwfRender>(go) || componentOf<CoSpriteRender>(go) || (filled && filled->shape()))
            drawnParts.push_back(go);
        for (const StrongPtr<GameObject>& child : go->m_children)
            open.push_back(child.get());
    }
    std::vector<std::pair<int, int>> cells;
    for (GameObject* part : drawnParts) {
        const Rect r = onScreen(part);
        if (r.isEmpty())
            continue;
        const std::string space = spaceOf(part);
        WoGraphical* ui = part->env()->getWoGraphical("ui");
        auto* swf = componentOf<CoSwfRender>(part);
        auto* sprite = componentOf<CoSpriteRender>(part);
        auto* filled = swf || sprite ? nullptr : componentOf<CoShapeSource>(part);
        const int x0 = int(std::floor(std::max(r.x0, bounds.x0))), x1 = int(std::ceil(std::min(r.x1, bounds.x1)));
        const int y0 = int(std::floor(std::max(r.y0, bounds.y0))), y1 = int(std::ceil(std::min(r.y1, bounds.y1)));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Vec2 p(float(x) + 0.5f, float(y) + 0.5f);
                if (!insidePolygon(poly, p))
                    continue;
                const Vec2 q = space == "ui" ? p : ui->toSpace(space == "new" ? std::string("default") : space, p);
                if ((swf && swf->containsPoint(q)) || (sprite && sprite->containsPoint(q)) ||
                    (filled && shapeCovers(part, q)))
                    cells.emplace_back(x, y);
            }
    }
    std::sort(cells.begin(), cells.end());
    return float(std::unique(cells.begin(), cells.end()) - cells.begin());
}

// How far a polygon's nearest vertex lies from a rectangle (0 for a vertex inside it).
inline float vertexDistance(const std::vector<Vec2>& poly, const Rect& r)
{
    float best = INFINITY;
    for (const Vec2& p : poly) {
        const float dx = std::max({r.x0 - p.m[0], 0.0f, p.m[0] - r.x1});
        const float dy = std::max({r.y0 - p.m[1], 0.0f, p.m[1] - r.y1});
        best = std::min(best, std::sqrt(dx * dx + dy * dy));
    }
    return best;
}

inline std::string describe(const Rect& r)
{
    if (r.isEmpty())
        return "(nothing)";
    return "(" + std::to_string(int(r.x0)) + ", " + std::to_string(int(r.y0)) + ") - (" + std::to_string(int(r.x1)) +
           ", " + std::to_string(int(r.y1)) + ")";
}

// The part of a rectangle that the screen (the "ui" design area) shows; empty when none.
inline Rect onTheScreen(const Rect& r)
{
    const Rect out(std::max(r.x0, 0.0f), std::max(r.y0, 0.0f), std::min(r.x1, 1920.0f), std::min(r.y1, 1080.0f));
    return out.x0 < out.x1 && out.y0 < out.y1 ? out : Rect();
}

// Whether two rectangles share more than an edge.
inline bool cover(const Rect& a, const Rect& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

} // namespace drawn
