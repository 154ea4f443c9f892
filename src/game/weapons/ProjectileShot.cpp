/*
 * Helpers a fire handler calls in order: findShotFrames, makeProjectile, complete(), launch, then
 * its own init, with reportSkippedShot on any gap.
 */
#include "weapons/ProjectileShot.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "ship/CoTeamOwned.h"
#include "weapons/CoGun.h"

GameObject* liveChild(GameObject* go, const char* name)
{
    GameObject* child = go ? go->findChild(name) : nullptr;
    return isLive(child) ? child : nullptr;
}

bool isLive(GameObject* go)
{
    return go && !go->isDestroyed();
}

// Does nothing without a joint child. The target of ±0.05 takes its sign from the piece's
// mirroring, and gain 30 sets how hard the motor pulls to it.
void setBarrelRest(GameObject* piece, CoPlacement* placement)
{
    auto* joint = componentOf<CoRevoluteJoint>(piece->findChild("joint"));
    if (!joint)
        return;
    joint->setEnableLimit(false);
    joint->setEnableMotor(true);
    const bool mirrored = placement && placement->parallaxedTransform().isMirrored();
    joint->setTargetAngle(mirrored ? 0.05f : -0.05f);
    joint->setEnableTargetAngle(true);
    joint->setTargetAngleGain(30.0f);
}

// fireSpot is searched under the barrel. On failure out is left untouched.
const char* findShotFrames(GameObject* piece, ShotFrames& out)
{
    GameObject* barrel = liveChild(piece, "barrel");
    GameObject* fireSpot = liveChild(barrel, "fireSpot");
    if (!barrel || !barrel->getPlacement())
        return "barrel";
    if (!fireSpot || !fireSpot->getPlacement())
        return "fireSpot";
    out.barrel = barrel->getPlacement()->parallaxedTransform();
    out.fireSpot = fireSpot->getPlacement()->parallaxedTransform();
    return nullptr;
}

// For 40 dps at 2 shots a second each shot carries 20; a rate of zero or below gives 0.
float damagePerShot(const CoGun* gun)
{
    if (!gun)
        return 0.0f;
    const float rate = gun->effectiveFireRate();
    return rate > 0 ? gun->effectiveDps() / rate : 0.0f;
}

void Projectile::discard()
{
    if (go)
        go->kill();
    go = nullptr;
}

// templ and owner must be non-null. Any component may come back null, which complete() catches.
Projectile makeProjectile(GoTempl* templ, GameObject* owner)
{
    Projectile p;
    p.go = templ->instantiate(owner->m_envDir, false);
    if (!p.go)
        return p;
    p.placement = p.go->getPlacement();
    p.body = componentOf<CoBody>(p.go.get());
    p.team = componentOf<CoTeamOwned>(p.go.get());
    return p;
}

// made must be complete. With a barrel x axis of (0.8, 0.6) and speed 700 the shot flies at (560,
// 420) plus the carrier's velocity.
void launch(Projectile& made, const ShotFrames& frames, float speed, const CoBody* carrier, const CoTeamOwned* side)
{
    const Mat3& b = frames.barrel;
    made.placement->setTransform(frames.fireSpot);
    Vec2 velocity(b(0, 0) * speed, b(1, 0) * speed);
    if (carrier)
        velocity = velocity + carrier->getLinearVelocity();
    made.body->setLinearVelocity(velocity);
    if (side)
        made.team->m_teamId = side->m_teamId;
}

// The flag belongs to the caller, so each weapon reports once.
void reportSkippedShot(bool& reported, const char* kind, GameObject* owner, const char* what, const char* outcome)
{
    if (reported)
        return;
    reported = true;
    reportError(formatString("%s %s has no %s: %s", kind, owner->templName(), what, outcome));
}
