#pragma once
#include "core/ComponentDecl.h"

class CoBody;
class CoPlacement;
class phDistanceJoint;
class phWorld;

// Ties two objects' engine bodies together at this object's origin with a distance joint of
// rest length 0: rigid when "frequency" is 0, otherwise a spring of that frequency and damping
// ratio. The engine joint is made once, at start, and never remade.
class CoDistanceJoint : public Component {
    HV_COMPONENT(CoDistanceJoint)
public:
    CoDistanceJoint() = default;

    void start(int phase) override;
    void onKill() override;

    void setBody0(StrongPtr<GameObject> go) { m_body0 = std::move(go); }
    void setBody1(StrongPtr<GameObject> go) { m_body1 = std::move(go); }
    void setFrequency(float hz) { m_frequency = hz; }
    void setDamping(float ratio) { m_damping = ratio; }

    GameObject* body0() const { return m_body0.get(); }
    GameObject* body1() const { return m_body1.get(); }
    float frequency() const { return m_frequency; }
    float damping() const { return m_damping; }
    // The engine joint while it exists, else null.
    phDistanceJoint* joint() const;

    CoPlacement* m_placement = nullptr;
    CoBody* m_body = nullptr;
    StrongPtr<GameObject> m_body0;
    StrongPtr<GameObject> m_body1;
    float m_frequency = 0;
    float m_damping = 0;
    phDistanceJoint* m_joint = nullptr;

private:
    CoBody* bodyOf(GameObject* go) const;
    phWorld* world() const;
};
HV_COMPONENT_TEMPL(CoDistanceJoint);
