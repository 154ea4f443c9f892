#pragma once
#include "physical/CoJointBase.h"

class CoBody;
class CoPlacement;
class phDistanceJoint;
class phWorld;

// Ties two objects' engine bodies together at this object's origin with a distance joint of
// rest length 0: rigid when "frequency" is 0, otherwise a spring of that frequency and damping
// ratio. The engine joint is made once, at start, and never remade.
class CoDistanceJoint : public CoJointBase {
    HV_COMPONENT(CoDistanceJoint)
public:
    CoDistanceJoint() = default;

    void start(int phase) override;
    void onKill() override;

    void setFrequency(float hz) { m_frequency = hz; }
    void setDamping(float ratio) { m_damping = ratio; }

    float frequency() const { return m_frequency; }
    float damping() const { return m_damping; }
    // The engine joint while it exists, else null.
    phDistanceJoint* joint() const;

    float m_frequency = 0;
    float m_damping = 0;
    phDistanceJoint* m_joint = nullptr;
};
using CoTemplCoDistanceJoint = CoTemplOf<CoDistanceJoint>;
