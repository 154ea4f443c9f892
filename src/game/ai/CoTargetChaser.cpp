/*
 * Homing for a projectile. Once m_chaseDelay has run out, each think takes the current target of
 * the ship's gun manager, or its "aimSpot" child if it has one. steer then bisects over a
 * look-ahead time for a course at top speed. Think adds the returned change, capped at maxAccel *
 * dt, to the body's velocity.
 */
#include "ai/CoTargetChaser.h"

#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "physical/CoBody.h"
#include "weapons/CoGunManager.h"

#include <cmath>

void CoTargetChaser::start(int phase)
{
    registerThinker(2.0f);
}

CoTargetChaser::Steer CoTargetChaser::steer(const Vec2& p, const Vec2& v, const Vec2& t, const Vec2& vt,
                                            float maxSpeed, float maxAccel, float dt)
{
    Steer out;
    // Upper end of the search, 2 * 1700 / 400 = 8.5 seconds with the defaults; a step not shorter
    // than that returns no change and zero passes.
    const float h = 2 * maxSpeed / maxAccel;
    if (!(dt < std::fabs(h)))
        return out;
    float lo = 0, hi = h;
    do {
        const float time = (lo + hi) * 0.5f;
        const Vec2 f = t + vt * time;
        const Vec2 u = (f - p).normalized();
        const Vec2 n(-u.m[1], u.m[0]);
        // The target's velocity across the line of sight; the course matches it sideways and
        // spends the rest of maxSpeed along the line, or goes only sideways when that part reaches
        // maxSpeed.
        const float w = -u.m[1] * vt.m[0] + u.m[0] * vt.m[1];
        const float radicand = maxSpeed * maxSpeed - w * w;
        const float root = radicand > 0 ? std::sqrt(radicand) : 0.0f;
        const float a = root > 0 ? root : 0.0f;
        const Vec2 course = u * a + n * w;
        const Vec2 dv = course - v;
        const float l = length(dv);
        // If the course can be reached within the candidate time the search moves earlier, else
        // later; each pass halves the interval, so 8.5 s with dt 1/60 stops after 9 passes.
        if (time > l / maxAccel)
            hi = time;
        else
            lo = time;
        const float step = maxAccel * dt;
        // The change of the last pass is the one returned; a zero dv takes the else branch, so
        // there is no division by zero.
        out.change = step < l ? dv * (step / l) : dv;
        ++out.passes;
    } while (std::fabs(lo - hi) > dt && out.passes < kMaxPasses);
    return out;
}

void CoTargetChaser::think(float dt)
{
    if (m_chaseDelay > 0) {
        m_chaseDelay -= dt;
        return;
    }
    // Without a ship (a projectile made outside its launcher) there is nobody to ask.
    if (!m_ship || !m_placement || !m_body)
        return;
    CoGunManager* guns = m_ship->getComponentOrWarn<CoGunManager>();
    if (!guns || !guns->m_target)
        return;
    GameObject* target = guns->m_target.get();
    GameObject* aim = target->findChild("aimSpot");
    m_aim = aim ? aim : target;

    CoPlacement* aimPlacement = m_aim->getComponentOrWarn<CoPlacement>();
    CoBody* targetBody = target->getComponentOrWarn<CoBody>();
    if (!aimPlacement || !targetBody)
        return;
    const Vec2 p = m_placement->parallaxedTransform().translation();
    const Vec2 v = m_body->getLinearVelocity();
    const Vec2 t = aimPlacement->parallaxedTransform().translation();
    const Vec2 vt = targetBody->getLinearVelocity();
    const Steer s = steer(p, v, t, vt, m_maxSpeed, m_maxAccel, dt);
    m_body->setLinearVelocity(v + s.change);
}

HV_DEFINE_COMPONENT(CoTargetChaser)
{
    requireComponent("placement", &CoTargetChaser::m_placement);
    requireComponent("body", &CoTargetChaser::m_body);
    addProperty("chaseDelay", &CoTargetChaser::m_chaseDelay);
    addProperty("maxSpeed", &CoTargetChaser::m_maxSpeed);
    addProperty("maxAccel", &CoTargetChaser::m_maxAccel);
}
