/*
 * Builds the bullet's category and mask once from bit names. ReportFixture keeps a fixture only if
 * each side's mask accepts the other, files it under its nearest "health" ancestor, and keeps the
 * smallest distance per object. Returning 1 never shortens the ray.
 */
#include "weapons/ScoreShotRayCb.h"

#include "core/BitCollection.h"
#include "core/GameObject.h"

namespace {
// Fixed before start-up from the bit names.
const uint32_t g_category = CollisionBits::bitMask("bulletPhysical");
const uint32_t g_mask = CollisionBits::bitMask("groundPhysical") | CollisionBits::bitMask("crewLogical") |
                        CollisionBits::bitMask("shipPhysical") | CollisionBits::bitMask("rootPhysical") |
                        CollisionBits::bitMask("shipChainedPhysical");
} // namespace

uint32_t ScoreShotRayCb::categoryBits()
{
    return g_category;
}

uint32_t ScoreShotRayCb::maskBits()
{
    return g_mask;
}

ScoreShotRayCb::ScoreShotRayCb() : m_category(g_category), m_mask(g_mask) {}

// d turns the segment fraction into distance along the whole path: with start 200, length 100 and
// fraction 0.25, d is 225. Returning -1 passes a fixture over.
float32 ScoreShotRayCb::ReportFixture(phFixture* fixture, const phVec2& point, const phVec2& normal, float32 fraction)
{
    const phFilterData& filter = fixture->GetFilterData();
    if ((filter.categoryBits & m_mask) == 0 || (filter.maskBits & m_category) == 0)
        return -1;
    auto* owner = static_cast<GameObject*>(fixture->GetUserData());
    if (!owner)
        return -1;
    GameObject* key = owner->findAncestorWithComponent("health");
    if (!key)
        key = owner;
    float d = m_segmentLength * fraction + m_segmentStart;
    auto it = m_nearest.find(key);
    if (it == m_nearest.end()) {
        m_nearest[key] = d;
        m_firstSeen[key] = int(m_firstSeen.size());
    } else if (d < it->second) {
        it->second = d;
    }
    return 1;
}
