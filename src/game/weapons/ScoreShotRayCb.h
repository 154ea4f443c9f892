#pragma once
#include "phPhysics.h"

#include <cstdint>
#include <map>

class GameObject;

// Collects, for a score shot, every object the path crosses with the smallest distance along the
// whole path at which it does: each fixture is asked for, none clips the ray. Fixtures that a
// bullet would not hit are passed over; a fixture counts for its nearest ancestor with hit points.
class ScoreShotRayCb : public phRayCastCallback {
public:
    ScoreShotRayCb();
    float32 ReportFixture(phFixture* fixture, const phVec2& point, const phVec2& normal, float32 fraction) override;

    // The bullet's category and the bits a bullet hits.
    static uint32_t categoryBits();
    static uint32_t maskBits();

    uint32_t m_category;
    uint32_t m_mask;
    float m_segmentStart = 0;
    float m_segmentLength = 0;
    std::map<GameObject*, float> m_nearest;
    // The order objects were first reported in, which settles equal distances.
    std::map<GameObject*, int> m_firstSeen;
};
