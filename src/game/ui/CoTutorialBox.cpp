#include "ui/CoTutorialBox.h"

#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "effects/CoShapeRenderFill.h"
#include "flow/CoDirector.h"
#include "physical/CoShapeSource.h"
#include "physical/ShapeConvexPoly.h"
#include "physical/ShapeMulti.h"
#include "render/CoSpriteRender.h"
#include "render/WoGraphical.h"
#include "swf/CoSwfRender.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const char* const kUi = "ui";

std::string spaceOf(GameObject* go)
{
    CoPlacement* placement = go ? go->getPlacement() : nullptr;
    return placement ? placement->m_spaceName : std::string("default");
}

Vec2 convert(Env* env, const std::string& from, const std::string& to, const Vec2& p)
{
    return from == to ? p : env->getWoGraphical(from)->toSpace(to, p);
}

StrongPtr<ShapeConvexPoly> poly(const std::vector<Vec2>& vertices)
{
    StrongPtr<ShapeConvexPoly> shape(new ShapeConvexPoly);
    shape->assignVertices(vertices);
    return shape;
}

// 1 when the object's own picture (an image, SWF art or a filled shape) covers the point, 0 when
// it does not, -1 when it draws none.
int ownPictureAt(GameObject* go, const Vec2& p)
{
    if (auto* sprite = componentOf<CoSpriteRender>(go))
        return sprite->containsPoint(p) ? 1 : 0;
    if (auto* swf = componentOf<CoSwfRender>(go))
        return swf->containsPoint(p) ? 1 : 0;
    if (go->hasComponent(CoShapeRenderFill::elementName()))
        if (auto* source = componentOf<CoShapeSource>(go); source && source->shape() && go->getPlacement()) {
            // Tested in the shape's own frame, where a point inside comes back from the shape's
            // closest point exactly; carried back into the world it might not.
            const Mat3 m = go->getPlacement()->parallaxedTransform();
            const Vec2 d = p - m.translation();
            const Vec2 local(dot(d, Vec2(m.m[0], m.m[1])), dot(d, Vec2(m.m[3], m.m[4])));
            return source->shape()->closestPoint(local, 0) == local ? 1 : 0;
        }
    return -1;
}

// Whether the picture of something shown below the object, in the same render world, covers the
// point; hasPicture is set when anything there draws.
bool heldPictureAt(GameObject* go, const std::string& space, const Vec2& p, bool& hasPicture)
{
    for (const StrongPtr<GameObject>& child : go->m_children) {
        if (!child || child->isDestroyed() || !child->m_active || spaceOf(child.get()) != space)
            continue;
        const int own = ownPictureAt(child.get(), p);
        hasPicture = hasPicture || own >= 0;
        if (own == 1 || heldPictureAt(child.get(), space, p, hasPicture))
            return true;
    }
    return false;
}

// Whether the target's picture covers the point: its own, or for a target that draws nothing
// itself (a group such as the resource display or an info panel) the pictures of what it holds.
// hasPicture is cleared when neither draws, so the search ends on the target's own position.
bool onPicture(GameObject* target, const std::string& space, const Vec2& p, bool& hasPicture)
{
    const int own = ownPictureAt(target, p);
    if (own >= 0)
        return own == 1;
    bool held = false;
    const bool hit = heldPictureAt(target, space, p, held);
    hasPicture = held;
    return hit;
}

} // namespace

HV_DEFINE_COMPONENT(CoTutorialBox)
{
    addProperty("targets", &CoTutorialBox::m_targets);
    addProperty("width", &CoTutorialBox::m_width);
    addProperty("height", &CoTutorialBox::m_height);
    addProperty("margin", &CoTutorialBox::m_margin);
    requireComponent("placement", &CoTutorialBox::m_placement);
    requireComponent("shapeSource", &CoTutorialBox::m_shapeSource);
}

void CoTutorialBox::start(int phase)
{
    m_boxMin = Vec2(-m_margin, -m_margin);
    m_boxMax = Vec2(m_width + m_margin, m_height + m_margin);
    registerThinker(3.0f);
}

void CoTutorialBox::addTarget(GameObject* target)
{
    m_targets.push_back(StrongPtr<GameObject>(target));
}

void CoTutorialBox::anchorTo(GameObject* target, float anchorX, float anchorY, float offsetX, float offsetY)
{
    if (!m_placement)
        return;
    Vec2 p = convert(env(), spaceOf(target), kUi, goPosition(target)) + Vec2(offsetX, offsetY);
    const float w = m_boxMax.m[0] - m_boxMin.m[0];
    const float h = m_boxMax.m[1] - m_boxMin.m[1];
    const Vec2 c = (m_boxMin + m_boxMax) * 0.5f;
    m_placement->setTransform(
        makeTranslation(Vec2(p.m[0] - c.m[0] - w / 2 * anchorX, p.m[1] - c.m[1] - h / 2 * anchorY)));
}

void CoTutorialBox::think(float dt)
{
    if (CoDirector::isBuildOver(env())) {
        m_owner->kill();
        return;
    }
    if (m_openTimeLeft > 0)
        m_openTimeLeft -= dt;
    layout();
}

void CoTutorialBox::layout()
{
    const float r = m_openTimeLeft / m_openTime;
    const float s = std::min(1.0f, 1.0f - r * r);
    m_boxMin = Vec2(-m_margin * s, -m_margin * s);
    m_boxMax = Vec2((m_width + m_margin) * s, (m_height + m_margin) * s);
    const Vec2& lo = m_boxMin;
    const Vec2& hi = m_boxMax;

    StrongPtr<ShapeMulti> box(new ShapeMulti);
    box->m_children.push_back(
        poly({lo, Vec2(hi.m[0], lo.m[1]), hi, Vec2(lo.m[0], hi.m[1])}));

    Env* e = env();
    const Vec2 boxCentre = goPosition(m_owner) + (lo + hi) * 0.5f;
    const Mat3 m = m_placement ? m_placement->parallaxedTransform() : Mat3::identity();
    for (size_t i = 0; i < m_targets.size();) {
        GameObject* target = m_targets[i].get();
        if (target && target->isDestroyed()) {
            m_targets.erase(m_targets.begin() + long(i));
            continue;
        }
        ++i;
        if (!target)
            continue;
        const std::string space = spaceOf(target);
        const Vec2 from = convert(e, kUi, space, boxCentre);
        const Vec2 d = goPosition(target);
        Vec2 h = (from + d) * 0.5f;
        // The last point of the search off the picture: the box's centre until one is tried.
        Vec2 off = from;
        bool hasPicture = true;
        bool found = false;
        while (length(h - d) > 1.0f) {
            if (onPicture(target, space, h, hasPicture)) {
                found = true;
                break;
            }
            if (!hasPicture) {
                h = d;
                break;
            }
            off = h;
            h = (h + d) * 0.5f;
        }
        Vec2 tipUi = convert(e, space, kUi, h);
        // (Whether the target draws is known by now.)
        bool draws = true;
        if (found && !onPicture(target, space, from, draws)) {
            // The tip ends just short of the picture, so that the pointer hides none of what it
            // shows: the picture's edge on the way in, found between the last point off it and
            // the first on it, then a gap back towards the box that the outline does not fill.
            Vec2 in = h;
            for (int k = 0; k < kEdgeSteps; ++k) {
                const Vec2 mid = (off + in) * 0.5f;
                (onPicture(target, space, mid, draws) ? in : off) = mid;
            }
            const Vec2 edge = convert(e, space, kUi, off);
            const Vec2 back = boxCentre - edge;
            const float room = length(back);
            tipUi = room > kTipGap ? edge + back * (kTipGap / room) : edge;
        }
        const Vec2 q = tipUi - Vec2(m.m[6], m.m[7]);
        const Vec2 tip(dot(q, Vec2(m.m[0], m.m[1])), dot(q, Vec2(m.m[3], m.m[4])));
        const Vec2 rc(std::clamp(tip.m[0], lo.m[0], hi.m[0]), std::clamp(tip.m[1], lo.m[1], hi.m[1]));
        // Beside the box the base runs along y; above or below it (and on a diagonal) along x.
        const int a = std::fabs(tip.m[1] - rc.m[1]) < std::fabs(tip.m[0] - rc.m[0]) ? 1 : 0;
        float u = lo.m[a] - rc.m[a];
        float v = hi.m[a] - rc.m[a];
        const float span = std::fabs(u - v);
        if (span > kMaxBase) {
            u *= kMaxBase / span;
            v *= kMaxBase / span;
        }
        Vec2 e0 = rc, e1 = rc;
        e0.m[a] += u;
        e1.m[a] += v;
        std::vector<Vec2> tri{tip, e0, e1};
        if (cross(e0 - tip, e1 - e0) < 0)
            std::swap(tri[0], tri[2]);
        box->m_children.push_back(poly(tri));
    }
    box->recalc();
    StrongPtr<ShapeMulti> outline = outlineOf(*box);
    outline->recalc();
    if (m_shapeSource)
        m_shapeSource->setShape(box);
    // A box without its outline child still shows the box (the lookup has reported it).
    GameObject* child = m_owner->findChild("outline");
    if (auto* source = child ? child->getComponentOrWarn<CoShapeSource>() : nullptr)
        source->setShape(outline);
}

StrongPtr<ShapeMulti> CoTutorialBox::outlineOf(const ShapeMulti& box)
{
    StrongPtr<ShapeMulti> out(new ShapeMulti);
    // The wide join limit applies to the outline's very first corner only.
    bool first = true;
    for (const StrongPtr<Shape>& child : box.m_children) {
        auto* polygon = dynamic_cast<const ShapeConvexPoly*>(child.get());
        if (!polygon)
            continue;
        const std::vector<Vec2>& vs = polygon->m_vertices;
        const size_t n = vs.size();
        std::vector<Vec2> grown;
        for (size_t i = 0; i < n; ++i) {
            const Vec2& p = vs[(i + n - 1) % n];
            const Vec2& c = vs[i];
            const Vec2& s = vs[(i + 1) % n];
            const Vec2 a = (c - p).normalized();
            const Vec2 b = (s - c).normalized();
            const Vec2 na(a.m[1], -a.m[0]);
            const Vec2 nb(b.m[1], -b.m[0]);
            const Vec2 mid = (na + nb).normalized();
            const float d = std::min(dot(na, mid), dot(nb, mid));
            const float limit = first ? 4.0f : 1.0f;
            const float inv = d == 0 ? std::numeric_limits<float>::infinity() : 1.0f / d;
            if (limit > inv) {
                grown.push_back(c + mid * (kOutline / d));
            } else {
                grown.push_back(c + a * (kOutline * limit) + na * kOutline);
                grown.push_back(c - b * (kOutline * limit) + nb * kOutline);
            }
            first = false;
        }
        out->m_children.push_back(poly(grown));
    }
    return out;
}
