/*
 * Times and performs the split of a MIRV canister. Start estimates a release time from the
 * horizontal gap to the target and the canister's x speed. Think counts that time down until it
 * runs out or the canister is within kReleaseDistance of the target's x. Release then sets off the
 * canister's own charge, spawns the sub-bullets in a random fan and kills the canister.
 */
#include "weapons/CoMirvCanister.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "os/Random.h"
#include "physical/CoBody.h"
#include "weapons/CoCannonShell.h"
#include "weapons/CoExplosive.h"

#include <cmath>

HV_DEFINE_COMPONENT(CoMirvCanister)
{
    requireComponent("body", &CoMirvCanister::m_body);
    requireComponent("explosive", &CoMirvCanister::m_explosive);
}

void CoMirvCanister::start(int phase)
{
    // A little longer than the flight to the target's x at the launch speed. Thrown straight up
    // or down it would never get there: it keeps its default time.
    if (m_target && m_body) {
        const float vx = m_body->getLinearVelocity().m[0];
        if (vx != 0)
            m_releaseTime = (goPosition(m_target.get()).m[0] - goPosition(m_owner).m[0]) / vx * 1.2f;
    }
    registerThinker(2.0f);
}

void CoMirvCanister::think(float dt)
{
    const float targetX = m_target ? goPosition(m_target.get()).m[0] : 0.0f;
    // With no target the horizontal gap is measured to x = 0.
    if (m_releaseTime > 0 && std::fabs(goPosition(m_owner).m[0] - targetX) >= kReleaseDistance) {
        m_releaseTime -= dt;
        return;
    }
    release();
}

void CoMirvCanister::release()
{
    const Vec2 p = goPosition(m_owner);
    if (m_explosive)
        m_explosive->explode();
    if (m_subBulletTempl) {
        // On a sub-bullet missing a part the loop stops, since every later one would come from the
        // same template.
        for (int i = 0; i < m_numSubBullets; ++i) {
            StrongPtr<GameObject> sub = m_subBulletTempl->instantiate(m_owner->m_envDir, false);
            CoPlacement* placement = sub ? sub->getPlacement() : nullptr;
            auto* body = sub ? componentOf<CoBody>(sub.get()) : nullptr;
            auto* shell = sub ? componentOf<CoCannonShell>(sub.get()) : nullptr;
            if (!placement || !body || !shell) {
                if (sub)
                    sub->kill();
                reportError(formatString("mirv canister %s: sub-bullet %s lacks a placement, body or cannonShell",
                                         m_owner->templName(), m_subBulletTempl->fullName()));
                break;
            }
            // This is a random angle scaled by kFanWidth. At a = 0, d = (-sin a, cos a) is (0, 1),
            // straight down the +y axis.
            const float a = (float(os::rand()) * 3.0518509e-05f - 0.5f) * kFanWidth;
            const Vec2 d(-std::sin(a), std::cos(a));
            // The sub-bullet's x axis is turned along d, and it appears kSubBulletOffset out from
            // the burst point along d.
            Mat3 t = makeRotation(std::atan2(d.m[1], d.m[0]));
            t.m[6] = p.m[0] + kSubBulletOffset * d.m[0];
            t.m[7] = p.m[1] + kSubBulletOffset * d.m[1];
            placement->setTransform(t);
            body->setLinearVelocity(Vec2(kSubBulletSpeed * d.m[0], kSubBulletSpeed * d.m[1]));
            shell->m_maxDamage = m_subBulletDamage;
            sub->init();
        }
    }
    // The canister dies whether or not any sub-bullet was made.
    m_owner->kill();
}
