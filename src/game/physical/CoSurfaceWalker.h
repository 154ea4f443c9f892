#pragma once
#include "core/ComponentDecl.h"

class CoBody;

// Makes a body walk over the ground at a set speed: inside every world step its ground contacts
// get the walker's friction and a surface speed the contact solver turns into walking, other
// contacts lose their friction, and while airborne the horizontal velocity is steered towards
// the target by at most "airAccel" per step. The body does not rotate.
class CoSurfaceWalker : public Component {
    HV_COMPONENT(CoSurfaceWalker)
public:
    CoSurfaceWalker() = default;

    void start(int phase) override;
    void preSolve() override;

    // Sets the vertical velocity that rises the body by height design units under the world's
    // gravity; the horizontal velocity is kept.
    void jump(float height);

    void setTargetWalkVel(float v) { m_targetWalkVel = v; }
    void setEnabled(bool on) { m_enabled = on; }
    void setAirAccel(float v) { m_airAccel = v; }
    void setGroundFriction(float v) { m_groundFriction = v; }
    void setOnGround(bool on) { m_onGround = on; }
    float targetWalkVel() const { return m_targetWalkVel; }
    bool enabled() const { return m_enabled; }
    float airAccel() const { return m_airAccel; }
    float groundFriction() const { return m_groundFriction; }
    bool onGround() const { return m_onGround; }

    CoBody* m_body = nullptr;
    float m_targetWalkVel = 0;
    bool m_onGround = false;
    bool m_enabled = true;
    float m_airAccel = 100;
    float m_groundFriction = 0.75f;
};
using CoTemplCoSurfaceWalker = CoTemplOf<CoSurfaceWalker>;
