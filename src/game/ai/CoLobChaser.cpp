/*
 * Steers a lobbed projectile so that its free fall meets the aim point of a target. Each think
 * waits out the chase delay and finds the live target. It then solves the vertical meeting time
 * under the physics world's y gravity and changes only the horizontal velocity toward the value
 * that closes the x gap by then. That change is capped at maxAccel times dt.
 */
#include "ai/CoLobChaser.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "physical/CoBody.h"
#include "physical/WoPhysical.h"
#include "weapons/CoGunManager.h"

#include <cmath>

// Without a ship the chaser never registers a thinker, even when a target was set.
void CoLobChaser::start(int phase)
{
    if (m_ship)
        registerThinker(2.0f);
}

GameObject* CoLobChaser::currentTarget()
{
    // A destroyed target is dropped so that the gun manager's current choice takes its place.
    if (m_target && m_target->isDestroyed())
        m_target = nullptr;
    if (m_target)
        return m_target.get();
    if (!m_ship || m_ship->isDestroyed())
        return nullptr;
    CoGunManager* guns = m_ship->getComponentOrWarn<CoGunManager>();
    if (!guns || !guns->m_target)
        return nullptr;
    // The manager's choice is cached here and kept until it is destroyed, so later changes of the
    // manager's target are not followed.
    m_target = guns->m_target;
    return m_target->isDestroyed() ? nullptr : m_target.get();
}

float CoLobChaser::meetingTime(const Vec2& p, const Vec2& v, const Vec2& t, const Vec2& vt, float gy)
{
    // Solves m t² + b t + c = 0 for the height gap: gravity acts on the projectile only, and the
    // target moves in a straight line.
    const float m = 0.5f * gy;
    const float b = v.m[1] - vt.m[1];
    const float c = p.m[1] - t.m[1];
    if (m == 0) {
        // Without vertical gravity the heights meet along a straight line, if ever.
        return b != 0 ? -c / b : 0.0f;
    }
    const float d = b * b - 4 * m * c;
    // The heights never meet; the vertex time is where the vertical gap is smallest.
    if (d < 0)
        return -b / (2 * m);
    const float s = std::sqrt(d);
    const float t1 = (s - b) / (2 * m);
    const float t2 = (-b - s) / (2 * m);
    const float smaller = t2 < t1 ? t2 : t1;
    // Example: gy = -10, b = 0, c = 20 gives roots -2 and 2, so 2 is returned. Here the larger
    // root may still be negative.
    if (smaller < 0)
        return t1 < t2 ? t2 : t1;
    // With both roots ahead, the one where the unchanged x motions lie closer together wins.
    const float gap1 = std::fabs((t.m[0] - p.m[0]) + (vt.m[0] - v.m[0]) * t1);
    const float gap2 = std::fabs((t.m[0] - p.m[0]) + (vt.m[0] - v.m[0]) * t2);
    return gap1 < gap2 ? t1 : t2;
}

float CoLobChaser::neededChange(const Vec2& p, const Vec2& v, const Vec2& t, const Vec2& vt, float time)
{
    // Times below float epsilon, and NaN, give no change rather than a division by almost zero.
    if (!(time >= 1.1920929e-7f))
        return 0.0f;
    // Solves p.x + (v.x + dvx)·T = t.x + vt.x·T. For example, a gap of 100 with equal velocities
    // and T = 2 gives 50.
    return ((vt.m[0] - v.m[0]) * time - p.m[0] + t.m[0]) / time;
}

void CoLobChaser::think(float dt)
{
    // The think that brings the delay to zero or below still does not steer.
    if (m_chaseDelay > 0) {
        m_chaseDelay -= dt;
        return;
    }
    GameObject* target = currentTarget();
    if (!target || !m_placement || !m_body)
        return;
    GameObject* aim = target->findChild("aimSpot");
    if (!aim)
        aim = target;

    const Vec2 p = m_placement->parallaxedTransform().translation();
    const Vec2 v = m_body->getLinearVelocity();
    CoPlacement* aimPlacement = aim->getComponentOrWarn<CoPlacement>();
    if (!aimPlacement)
        return;
    const Vec2 t = aimPlacement->parallaxedTransform().translation();
    // The velocity is taken at the aim point, so a turning body gives the spot's own motion.
    GameObject* bodyGo = aim->findAncestorWithComponent("body");
    CoBody* targetBody = bodyGo ? bodyGo->getComponentOrWarn<CoBody>() : aim->getComponentOrWarn<CoBody>();
    if (!targetBody)
        return;
    const Vec2 vt = targetBody->getLinearVelocityFromWorldPoint(t);

    Env* e = env();
    WoPhysical* world = e ? e->woPhysical() : nullptr;
    // Without a physics world, gy is 0 and the straight-line case applies.
    const float gy = world ? world->getGravity().m[1] : 0.0f;
    const float time = meetingTime(p, v, t, vt, gy);
    const float dvx = neededChange(p, v, t, vt, time);
    // A negative limit would flip the change: no change at all then.
    const float limit = m_maxAccel > 0 ? m_maxAccel * dt : 0.0f;
    // For example, maxAccel 400 and dt 0.05 allow at most 20 units/s of change per think.
    const Vec2 change = clampLength(Vec2(dvx, 0), limit);
    // The vertical velocity is written back unchanged.
    m_body->setLinearVelocity(v.m[0] + change.m[0], v.m[1]);
}

HV_DEFINE_COMPONENT(CoLobChaser)
{
    requireComponent("placement", &CoLobChaser::m_placement);
    requireComponent("body", &CoLobChaser::m_body);
    addProperty("chaseDelay", &CoLobChaser::m_chaseDelay);
    addProperty("maxAccel", &CoLobChaser::m_maxAccel);
    addProperty("target", &CoLobChaser::setTarget);
    addProperty("ship", &CoLobChaser::setShip);
}
