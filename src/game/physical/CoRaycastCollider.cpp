/*
 * Each pass, think casts one ray from where the object was on the previous pass, through where it
 * is now, to the same distance again ahead. RayCb repeats the collider body's own category, mask
 * and group test on every fixture the ray meets and keeps one nearest fraction per object. The
 * results are sorted nearest first and split at the current position into m_hits (behind) and
 * m_hitsAhead (at or beyond). start must run first so that m_prevPos holds the spawn position.
 */
#include "physical/CoRaycastCollider.h"

#include "core/CoPlacement.h"
#include "core/GameObject.h"
#include "core/Env.h"
#include "physical/CoBody.h"
#include "physical/WoPhysical.h"
#include "phPhysics.h"

#include <algorithm>
#include <map>

namespace {
// Tests each fixture against the collider body's own filter the way the engine would pair them
// (the world's physical bits aside) and keeps the nearest fraction per object.
class RayCb : public phRayCastCallback {
public:
    // Returns -1 for a fixture it skips and 1 for one it records.
    float32 ReportFixture(phFixture* fixture, const phVec2&, const phVec2&, float32 fraction) override
    {
        const phFilterData& f = fixture->GetFilterData();
        // Both directions must match. For example, category 0x2 with mask 0x4 against a fixture
        // with category 0x4 and mask 0x2 gives a = 2 and b = 4, so the fixture is kept.
        unsigned a = f.maskBits & m_categoryBits;
        unsigned b = m_maskBits & f.categoryBits;
        // When both sides share a nonzero group, that group's exclude bits are removed from both
        // directions before the test.
        if (m_groupIndex != 0 && m_groupIndex == int(f.groupIndex)) {
            a &= ~m_groupExcludeBits;
            b &= ~m_groupExcludeBits;
        }
        if (m_groupIndex2 != 0 && m_groupIndex2 == int(f.groupIndex2)) {
            a &= ~m_groupExcludeBits2;
            b &= ~m_groupExcludeBits2;
        }
        if (!a || !b)
            return -1;
        // A fixture of an object killed inside the last step names nobody.
        auto* go = static_cast<GameObject*>(fixture->GetUserData());
        if (!go)
            return -1;
        // Several fixtures of one object collapse to a single entry holding the smallest fraction.
        auto found = m_nearest.find(go);
        if (found == m_nearest.end() || fraction < found->second)
            m_nearest[go] = fraction;
        return 1;
    }

    unsigned m_categoryBits = 0;
    unsigned m_maskBits = 0;
    int m_groupIndex = 0;
    unsigned m_groupExcludeBits = 0;
    int m_groupIndex2 = 0;
    unsigned m_groupExcludeBits2 = 0;
    std::map<GameObject*, float> m_nearest;
};

// Only the low 16 bits of a group reach the engine, as a signed number.
int engineGroup(int group)
{
    // For example, group 0x18000 keeps 0x8000 and becomes -32768, and 0xFFFF becomes -1, matching
    // the engine's signed group index.
    return int(int16(uint16(unsigned(group))));
}
} // namespace

Vec2 CoRaycastCollider::position() const
{
    // Without a placement the position is the origin.
    return m_placement ? m_placement->parallaxedTransform().translation() : Vec2(0, 0);
}

void CoRaycastCollider::sortHits(std::vector<std::pair<float, GameObject*>>& order)
{
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        // Equal fractions are ordered by m_serial.
        return a.first != b.first ? a.first < b.first : a.second->m_serial < b.second->m_serial;
    });
}

void CoRaycastCollider::start(int phase)
{
    // Seeds the first ray with the spawn point rather than the origin.
    m_prevPos = position();
    registerThinker(0.1f);
}

void CoRaycastCollider::think(float dt)
{
    m_hits.clear();
    // The old ahead list is saved before all three lists are rebuilt for this pass.
    m_prevHitsAhead = m_hitsAhead;
    m_hitsAhead.clear();

    Vec2 current = position();
    Vec2 from = m_prevPos;
    // Extrapolated by the same step. From (0,0) to current (10,0), the ray ends at (20,0) with
    // direction (1,0).
    Vec2 to = current + (current - from);
    Vec2 direction = (current - from).normalized();
    // Updated before the early returns, so the next ray starts here even when there is no world or
    // body.
    m_prevPos = current;

    Env* e = env();
    WoPhysical* wo = e ? e->woPhysical() : nullptr;
    if (!wo || !wo->m_world || !m_body)
        return;
    RayCb cb;
    cb.m_categoryBits = m_body->m_collideBelong;
    cb.m_maskBits = m_body->m_collideWith;
    cb.m_groupIndex = engineGroup(m_body->m_filterGroup);
    cb.m_groupIndex2 = engineGroup(m_body->m_filterGroup2);
    cb.m_groupExcludeBits = wo->m_world->m_filterGroupExcludeBits;
    cb.m_groupExcludeBits2 = wo->m_world->m_filterGroupExcludeBits2;
    // Design coordinates are scaled into engine units for the cast.
    phVec2 p1(from.m[0] * worldScale, from.m[1] * worldScale);
    phVec2 p2(to.m[0] * worldScale, to.m[1] * worldScale);
    // The engine cannot cast a ray of length 0; such a ray meets only what lies on its point.
    if ((p2 - p1).LengthSquared() > 0)
        wo->m_world->RayCast(&cb, p1, p2);
    if (cb.m_nearest.empty())
        return;

    std::vector<std::pair<float, GameObject*>> order;
    for (const auto& [go, fraction] : cb.m_nearest)
        order.emplace_back(fraction, go);
    sortHits(order);
    for (const auto& [fraction, go] : order) {
        // Fraction maps back along from→to. On the ray above, 0.25 gives (5,0) with along = -5, so
        // it goes to m_hits. 0.5 gives along = 0 and 0.75 gives along = +5, so both go to
        // m_hitsAhead.
        Vec2 point = from + (to - from) * fraction;
        Vec2 rel = point - current;
        float along = rel.m[0] * direction.m[0] + rel.m[1] * direction.m[1];
        StrongPtr<RaycastColliderHit> hit(new RaycastColliderHit(go, point));
        (along < 0 ? m_hits : m_hitsAhead).push_back(hit);
    }
}

HV_DEFINE_COMPONENT(CoRaycastCollider)
{
    // Both components are bound by name; think returns early while m_body is null.
    requireComponent("placement", &CoRaycastCollider::m_placement);
    requireComponent("body", &CoRaycastCollider::m_body);
}
