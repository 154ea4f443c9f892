#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"

// The angle of an object's drawn placement, read from its y axis: a placement mirrored in x has
// the angle of its unmirrored form. 0 for an object without a placement.
float placementAngle(GameObject* go);

// A linear spring with damping between a point fixed in each of two objects, applied to their
// engine bodies inside every engine step. It may act when stretched, when compressed or both, and
// may be restricted to one axis of the two objects' mean frame. With its defaults it is a rope of
// rest length 0.
class CoSpring : public Component {
    HV_COMPONENT(CoSpring)
public:
    void start(int phase) override;
    void preSolve() override;
    // Lets go of both objects: a spring below one of its own bodies (a balloon's rope under its
    // mount) would otherwise keep that body and itself alive.
    void onKill() override;

    void setBody0(StrongPtr<GameObject> go) { m_body0 = std::move(go); }
    void setBody1(StrongPtr<GameObject> go) { m_body1 = std::move(go); }
    void setScale(float v) { m_scale = v; }
    void setLocalAttach0(const Vec2& v) { m_localAttach0 = v; }
    void setLocalAttach1(const Vec2& v) { m_localAttach1 = v; }
    void setResistCompress(bool v) { m_resistCompress = v; }
    void setResistStretch(bool v) { m_resistStretch = v; }
    void setTargetLength(float v) { m_targetLength = v; }
    void setDamping(float v) { m_damping = v; }
    void setAxis(int v) { m_axis = v; }

    GameObject* body0() const { return m_body0.get(); }
    GameObject* body1() const { return m_body1.get(); }
    float scale() const { return m_scale; }
    const Vec2& localAttach0() const { return m_localAttach0; }
    const Vec2& localAttach1() const { return m_localAttach1; }
    bool resistCompress() const { return m_resistCompress; }
    bool resistStretch() const { return m_resistStretch; }
    float targetLength() const { return m_targetLength; }
    float damping() const { return m_damping; }
    int axis() const { return m_axis; }

    StrongPtr<GameObject> m_body0;
    StrongPtr<GameObject> m_body1;
    Vec2 m_localAttach0{0, 0};
    Vec2 m_localAttach1{0, 0};
    float m_scale = 1.0f;
    float m_targetLength = 0;
    bool m_resistCompress = false;
    bool m_resistStretch = true;
    float m_damping = 100.0f;
    // Negative: both directions; 0: the mean frame's x axis only; positive: its y axis only.
    int m_axis = -1;
};
using CoTemplCoSpring = CoTemplOf<CoSpring>;
