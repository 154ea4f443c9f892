#pragma once
#include "core/ComponentDecl.h"

// An angular spring with damping that holds the angle between two objects at the angle they had
// when it started, applied as torques to their engine bodies inside every engine step.
class CoRevoluteSpring : public Component {
    HV_COMPONENT(CoRevoluteSpring)
public:
    void start(int phase) override;
    void preSolve() override;

    void setSpringScale(float v) { m_springScale = v; }
    void setDampScale(float v) { m_dampScale = v; }
    void setBody0(StrongPtr<GameObject> go) { m_body0 = std::move(go); }
    void setBody1(StrongPtr<GameObject> go) { m_body1 = std::move(go); }

    float springScale() const { return m_springScale; }
    float dampScale() const { return m_dampScale; }
    GameObject* body0() const { return m_body0.get(); }
    GameObject* body1() const { return m_body1.get(); }
    float restAngle() const { return m_restAngle; }

    // Engine torque per radian, and per radian per second.
    float m_springScale = 0;
    float m_dampScale = 0;
    StrongPtr<GameObject> m_body0;
    StrongPtr<GameObject> m_body1;
    float m_restAngle = 0;
};
using CoTemplCoRevoluteSpring = CoTemplOf<CoRevoluteSpring>;
