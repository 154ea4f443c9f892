/*
 * Publishes a launch point and velocity for a shot from the barrel's fire spot on each think pass.
 * The pass finds the fire spot's world position, the barrel's velocity there and the launch
 * direction turned into the world. Without a live target from the ship's gun manager, the velocity
 * stays at half the maximum speed along that direction. With a target, searchSpeed bisects the
 * speed until the shot passes level with the aim spot, allowing for both bodies' motion and
 * vertical gravity. The ship is found once at start.
 */
#include "weapons/CoPowerLobTargetSource.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "os/Random.h"
#include "physical/CoBody.h"
#include "physical/WoPhysical.h"
#include "weapons/CoGunManager.h"

HV_DEFINE_COMPONENT(CoPowerLobTargetSource)
{
    requireComponent("placement", &CoPowerLobTargetSource::m_placement);
    requireComponent("body", &CoPowerLobTargetSource::m_body);
}

CoPowerLobTargetSource::Search CoPowerLobTargetSource::searchSpeed(Vec2 s, Vec2 vB, Vec2 w, Vec2 t, Vec2 vT, float g,
                                                                   float maxSpeed)
{
    Search out;
    float low = 10.0f;
    float high = maxSpeed;
    float speed = (low + high) / 2;
    // Each halving narrows the bracket: from 10 to 1700, the width 1690 falls under 0.01 after 18
    // passes.
    while (double(high) - double(low) > 0.01) {
        if (out.steps == kMaxSteps) {
            speed = (low + high) / 2;
            break;
        }
        ++out.steps;
        const Vec2 v = w * speed + vB;
        const float relX = v.m[0] - vT.m[0];
        if (relX == 0) {
            // Level with the target for ever or never: try another speed of the bracket.
            speed = low + (high - low) * float(os::rand()) * (1.0f / 32767.0f);
            continue;
        }
        // This is the time until the shot's x meets the target's x, with both moving.
        const float time = (t.m[0] - s.m[0]) / relX;
        if (time >= 0) {
            // How far below the target the shot passes (y grows downward).
            const float err = (s.m[1] - t.m[1]) + (v.m[1] - vT.m[1]) * time + (g / 2) * time * time;
            // err >= 0 means the shot passes at or below the target, so a higher speed is tried.
            if (err >= 0)
                low = speed;
            else
                high = speed;
        } else if ((s.m[0] - t.m[0]) * w.m[0] < 0) {
            low = speed;
        } else {
            high = speed;
        }
        speed = (low + high) / 2;
    }
    out.speed = speed;
    return out;
}

void CoPowerLobTargetSource::start(int phase)
{
    m_shipGo = m_owner->findAncestorWithComponent(CoGunManager::elementName());
    registerThinker(0.11f);
}

void CoPowerLobTargetSource::onKill()
{
    m_target = nullptr;
}

void CoPowerLobTargetSource::think(float dt)
{
    Env* e = env();
    WoPhysical* world = e ? e->woPhysical() : nullptr;
    const float g = world ? world->getGravity().m[1] : 0.0f;

    GameObject* barrel = m_owner->findChild("barrel");
    GameObject* fireSpot = barrel ? barrel->findChild("fireSpot") : nullptr;
    if (!fireSpot || !fireSpot->getPlacement()) {
        if (!m_reported) {
            m_reported = true;
            reportError(formatString("power lob aim of %s has no barrel with a fireSpot: it aims at nothing",
                                     m_owner->templName()));
        }
        return;
    }
    const Mat3 f = fireSpot->getPlacement()->parallaxedTransform();
    const Vec2 s = f.translation();
    auto* barrelBody = componentOf<CoBody>(barrel);
    const Vec2 vB = barrelBody ? barrelBody->getLinearVelocityFromWorldPoint(s) : Vec2(0, 0);
    const Vec2 dir = m_launchDir.normalized();
    // The fire spot's rotation is applied to m_launchDir, carrying it from the fire spot's frame
    // into the world.
    const Vec2 w(f(0, 0) * dir.m[0] + f(0, 1) * dir.m[1], f(1, 0) * dir.m[0] + f(1, 1) * dir.m[1]);

    // These are set before the target check, so a pass with no target still leaves a half-speed
    // launch.
    m_launchPoint = s;
    m_launchVel = vB + w * (0.5f * m_maxSpeed);

    auto* manager = componentOf<CoGunManager>(m_shipGo);
    GameObject* target = manager ? manager->m_target.get() : nullptr;
    if (!target || target->isDestroyed())
        return;
    m_target = target;
    GameObject* aim = target->findChild("aimSpot");
    if (!aim)
        aim = target;
    const Vec2 t = goPosition(aim);
    // The velocity comes from the nearest body above the aim point, so an aimSpot child moves with
    // its ship.
    auto* targetBody = componentOf<CoBody>(aim->findAncestorWithComponent("body"));
    const Vec2 vT = targetBody ? targetBody->getLinearVelocityFromWorldPoint(t) : Vec2(0, 0);

    const Search search = searchSpeed(s, vB, w, t, vT, g, m_maxSpeed);
    m_launchVel = vB + w * search.speed;
}
