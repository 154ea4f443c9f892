/*
 * Drives a saplin launcher's sling arm through three states that think polls. While aiming, it
 * mirrors the barrel toward the gun manager's target and keeps the loaded arm upright whatever the
 * piece's tilt. A fire event picks a launch velocity by bisection on power and runs the joint
 * motor at the angular speed that gives the arm's tip that velocity. Near the release angle a
 * saplin is made at the tip with the launcher's team, filter group and dps, and the arm is held.
 * After waitDelay the arm turns back upright. Every step looks up the "barrel" and "joint"
 * children by name each time.
 */
#include "weapons/CoSaplinLauncher.h"

#include "ai/CoLobChaser.h"
#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "core/CoTransformAttach.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "physical/WoPhysical.h"
#include "render/CoRenderLayer.h"
#include "ship/CoTeamOwned.h"
#include "weapons/CoGun.h"
#include "weapons/CoGunManager.h"
#include "weapons/CoSaplin.h"
#include "weapons/ProjectileShot.h"

#include <cmath>
#include <cstdint>

namespace {

float lengthOf(const Vec2& v)
{
    return std::sqrt(v.m[0] * v.m[0] + v.m[1] * v.m[1]);
}

std::uintptr_t identity(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

} // namespace

HV_DEFINE_COMPONENT(CoSaplinLauncher)
{
    requireComponent("gun", &CoSaplinLauncher::m_gun);
    requireComponent("placement", &CoSaplinLauncher::m_placement);
    requireComponent("teamOwned", &CoSaplinLauncher::m_teamOwned);
    requireComponent("body", &CoSaplinLauncher::m_body);
    addProperty("saplinTempl", &CoSaplinLauncher::setSaplinTempl);
    addProperty("preFireSaplinTempl", &CoSaplinLauncher::setPreFireSaplinTempl);
    addProperty("maxPower", &CoSaplinLauncher::m_maxPower);
    addProperty("defaultLaunchDir", &CoSaplinLauncher::m_defaultLaunchDir);
    addProperty("waitDelay", &CoSaplinLauncher::m_waitDelay);
    addProperty("returnSpeed", &CoSaplinLauncher::m_returnSpeed);
}

// Only the first problem of this launcher reaches reportError; any later one, even a different
// one, is dropped.
void CoSaplinLauncher::reportOnce(const char* what)
{
    if (m_reported)
        return;
    m_reported = true;
    reportError(formatString("saplin launcher %s: %s", m_owner->templName(), what));
}

// The joint is looked up on each call, so a joint child that has been killed is never driven.
CoRevoluteJoint* CoSaplinLauncher::joint()
{
    return componentOf<CoRevoluteJoint>(liveChild(m_owner, "joint"));
}

// For a pure rotation by θ the y column (t(0,1), t(1,1)) is (-sin θ, cos θ), so atan2 of its
// negated x and its y gives back θ; an upright piece gives 0, as does a launcher without a
// placement.
float CoSaplinLauncher::pieceAngle()
{
    if (!m_placement)
        return 0;
    const Mat3& t = m_placement->parallaxedTransform();
    return std::atan2(-t(0, 1), t(1, 1));
}

// The gun manager is found once here; the fire connection is tied to m_owner, and the launcher
// begins loaded and aiming.
void CoSaplinLauncher::start(int phase)
{
    m_gunManagerGo = m_owner->findAncestorWithComponent(CoGunManager::elementName());
    m_state = Aiming;
    makePreFireSaplin();
    if (m_gun)
        m_gun->m_fireEvent->connect(m_owner, [this] { onFire(); });
    registerThinker(2.0f);
}

void CoSaplinLauncher::onKill()
{
    m_gunManagerGo = nullptr;
    m_target = nullptr;
    m_preFireSaplin = nullptr;
}

void CoSaplinLauncher::think(float dt)
{
    switch (m_state) {
    case Aiming:
        aim();
        break;
    case Swinging:
        swing(dt);
        break;
    case Holding:
        hold(dt);
        break;
    default:
        break;
    }
}

// Returns at once while a live pre-fire saplin exists, so repeated rearms never stack a second
// one. The offset is read before instantiating, and init comes only after the attach target and
// render layer parent are set, so the saplin follows the barrel from its first frame.
void CoSaplinLauncher::makePreFireSaplin()
{
    if (isLive(m_preFireSaplin.get()))
        return;
    GameObject* barrel = liveChild(m_owner, "barrel");
    GameObject* attach = liveChild(barrel, "attachPoint");
    if (!barrel || !attach || !attach->getPlacement())
        return reportOnce("no barrel with an attachPoint");
    if (!m_preFireSaplinTempl)
        return reportOnce("no preFireSaplinTempl");
    const Mat3 offset = attach->getPlacement()->m_childOffset;
    m_preFireSaplin = m_preFireSaplinTempl->instantiateChild(m_owner, false);
    if (!m_preFireSaplin)
        return;
    if (auto* attachTo = m_preFireSaplin->getComponentOrWarn<CoTransformAttach>()) {
        attachTo->setOffset(offset);
        attachTo->setTargetGo(StrongPtr<GameObject>(barrel));
    }
    if (auto* layer = m_preFireSaplin->getComponentOrWarn<CoRenderLayer>())
        layer->setLayerParent(barrel);
    m_preFireSaplin->init();
}

// The target is re-read from the manager on every aiming pass and cleared when there is no
// manager.
void CoSaplinLauncher::aim()
{
    auto* manager = componentOf<CoGunManager>(m_gunManagerGo);
    m_target = manager ? manager->m_target : StrongPtr<GameObject>();
    if (!m_target)
        return;
    // A target left of the launcher gives -1, which mirrors the barrel's x axis.
    const float sign = goPosition(m_target.get()).m[0] < goPosition(m_owner).m[0] ? -1.0f : 1.0f;
    GameObject* barrel = liveChild(m_owner, "barrel");
    if (CoPlacement* bp = barrel ? barrel->getPlacement() : nullptr) {
        Mat3 b = bp->parallaxedTransform();
        b.setXMirror(sign < 0);
        bp->setTransform(b);
    }
    // Driving the joint to -pieceAngle cancels the piece's tilt, so the loaded arm stays upright
    // in the world.
    if (isLive(m_preFireSaplin.get()))
        if (auto* j = joint())
            j->setTargetAngle(-pieceAngle());
}

// The launch direction is fixed at dir·1 : -2, scaled by power p and carried by Vb. Each pass
// finds the time t at which the horizontal gap to the moving target closes, and h, the shot's y
// minus the target's y at that time. A negative h lowers the upper bound; otherwise the lower
// bound rises. The interval halves until it is at most 0.01 wide: from 1700 that takes 18 passes,
// since 1700/2^17 is still above 0.01. With maxPower at or under 0.01 no pass runs, and the result
// is at half maxPower.
Vec2 CoSaplinLauncher::searchLaunch(const Vec2& P, const Vec2& Vb, const Vec2& T, const Vec2& Vt, float gy,
                                    float maxPower, int* halvings)
{
    const float dir = P.m[0] < T.m[0] ? 1.0f : -1.0f;
    auto velocity = [&](float p) { return Vec2(dir * p + Vb.m[0], -2.0f * p + Vb.m[1]); };
    float lo = 0, hi = maxPower, p = hi * 0.5f;
    int passes = 0;
    if (maxPower > 0.01f) {
        do {
            ++passes;
            const Vec2 v = velocity(p);
            const float t = (T.m[0] - P.m[0]) / (v.m[0] - Vt.m[0]);
            const float h = (P.m[1] - T.m[1]) + (v.m[1] - Vt.m[1]) * t + 0.5f * gy * t * t;
            if (h < 0)
                hi = p;
            else
                lo = p;
            p = (lo + hi) * 0.5f;
        } while (hi - lo > 0.01f);
    }
    if (halvings)
        *halvings = passes;
    return velocity(p);
}

// The release point P is the barrel origin shifted by the arm length in -y, the same point launch
// places the saplin at. m_armLength is filled before any early return.
Vec2 CoSaplinLauncher::computeLaunch()
{
    GameObject* barrel = liveChild(m_owner, "barrel");
    const Vec2 bp = goPosition(barrel);
    const Vec2 ap = goPosition(liveChild(barrel, "attachPoint"));
    m_armLength = lengthOf(bp - ap);
    const Vec2 P(bp.m[0], bp.m[1] - m_armLength);
    auto* barrelBody = componentOf<CoBody>(barrel);
    const Vec2 vb = barrelBody ? barrelBody->getLinearVelocityFromWorldPoint(P) : Vec2(0, 0);
    Env* e = env();
    WoPhysical* world = e ? e->woPhysical() : nullptr;
    const float gy = world ? world->getGravity().m[1] : 0.0f;

    // Without a live target, the shot goes at half power along the diagonal: for maxPower 1700, s
    // = 850/√2 ≈ 601 on each axis.
    if (!isLive(m_target.get())) {
        const float s = m_maxPower * 0.5f / std::sqrt(2.0f);
        return Vec2(s, -s);
    }
    // An "aimSpot" child is aimed at when present. Its velocity comes from the nearest ancestor
    // with a body, so a spot on a moving ship leads the ship.
    GameObject* aimGo = m_target->findChild("aimSpot");
    if (!aimGo)
        aimGo = m_target.get();
    const Vec2 T = goPosition(aimGo);
    GameObject* carrier = aimGo->findAncestorWithComponent(CoBody::elementName());
    auto* targetBody = componentOf<CoBody>(carrier);
    const Vec2 vt = targetBody ? targetBody->getLinearVelocityFromWorldPoint(T) : Vec2(0, 0);
    return searchLaunch(P, vb, T, vt, gy, m_maxPower);
}

// The target angle is switched off so that the motor alone swings the arm.
void CoSaplinLauncher::onFire()
{
    m_state = Swinging;
    m_launchVel = computeLaunch();
    CoRevoluteJoint* j = joint();
    if (!j)
        return reportOnce("no joint to swing");
    j->setEnableTargetAngle(false);
    // The tip speed |v| needs an angular speed of |v|/arm: for |v| = 900 and an arm of 30 that is
    // 30 rad/s. An arm of zero length gives an infinite or NaN speed.
    const float speed = lengthOf(m_launchVel) / m_armLength;
    m_throwNow = !std::isfinite(speed);
    if (m_throwNow) {
        // An arm of no length cannot be swung to a tip speed; the saplin goes at once.
        reportOnce("arm of no length: throwing without a swing");
        return;
    }
    j->setMotorSpeed(speed);
}

void CoSaplinLauncher::swing(float dt)
{
    GameObject* jointGo = liveChild(m_owner, "joint");
    CoRevoluteJoint* j = componentOf<CoRevoluteJoint>(jointGo);
    logFormat("go", "test %s", m_owner->templName());
    logFormat("go", "foo %x %x", identity(jointGo), identity(j));
    logFormat("go", "foo %x", identity(j ? j->joint() : nullptr));
    // The flag is cleared before the throw, so the immediate throw happens only once.
    if (m_throwNow) {
        m_throwNow = false;
        return launch();
    }
    if (!j)
        return;
    // The release is at ±π/2 in the world, on the side the shot goes, turned into joint angle by
    // taking off the piece's tilt. The throw happens once less than two frames remain at the motor
    // speed.
    const float sign = m_launchVel.m[0] > 0 ? 1.0f : -1.0f;
    const float release = sign * 1.5707963f - pieceAngle();
    const float remaining = release - j->getJointAngle();
    if (2.0f * dt > remaining / j->getMotorSpeed())
        launch();
}

// S matches computeLaunch's P, so the velocity was solved for the point the saplin starts from.
// Every path, even a failed instantiate, ends in onLaunched, so the arm always enters the hold.
void CoSaplinLauncher::launch()
{
    GameObject* barrel = liveChild(m_owner, "barrel");
    const Vec2 bp = goPosition(barrel);
    const Vec2 S(bp.m[0], bp.m[1] - m_armLength);
    // Nothing thrown means nothing comes home to rearm the gun: it rearms itself after the hold,
    // so that it fires again, and throws once a template is there.
    if (!m_saplinTempl) {
        reportOnce("no saplinTempl: nothing thrown");
        m_rearmAfterHold = true;
        return onLaunched();
    }
    StrongPtr<GameObject> saplin = m_saplinTempl->instantiate(m_owner->m_envDir, false);
    if (!saplin) {
        m_rearmAfterHold = true;
        return onLaunched();
    }
    if (CoPlacement* placement = saplin->getPlacement()) {
        Mat3 t = makeTranslation(S);
        // A leftward throw flips the saplin's x scale.
        if (m_launchVel.m[0] < 0)
            t.m[0] = -1.0f;
        placement->setTransform(t);
    }
    if (auto* team = saplin->getComponentOrWarn<CoTeamOwned>(); team && m_teamOwned)
        team->m_teamId = m_teamOwned->m_teamId;
    if (auto* body = saplin->getComponentOrWarn<CoBody>()) {
        if (m_body)
            body->m_filterGroup2 = m_body->m_filterGroup2;
        body->setLinearVelocity(m_launchVel);
    }
    // The saplin carries the gun's dps and a strong reference home, so it can reach and rearm this
    // launcher.
    if (auto* creature = saplin->getComponentOrWarn<CoSaplin>()) {
        creature->m_dps = m_gun ? m_gun->effectiveDps() : 0.0f;
        creature->m_home = m_owner;
    }
    if (auto* chaser = saplin->getComponentOrWarn<CoLobChaser>())
        chaser->setShip(StrongPtr<GameObject>(m_owner->findAncestorWithComponent("ship")));
    // init runs only after team, filter group, velocity, dps, home and ship are all set.
    saplin->init();
    onLaunched();
}

// Freezes the arm at the angle it reached, pauses the gun so that no second fire comes during
// flight, and removes the rider that was just "thrown".
void CoSaplinLauncher::onLaunched()
{
    m_timer = m_waitDelay;
    m_state = Holding;
    if (auto* j = joint()) {
        j->setTargetAngle(j->getJointAngle());
        j->setEnableTargetAngle(true);
    }
    if (m_gun)
        m_gun->pause();
    if (isLive(m_preFireSaplin.get()))
        m_preFireSaplin->kill();
}

// The timer counts down waitDelay over think passes; the first pass at or under zero sends the arm
// back upright, no faster than m_returnSpeed.
void CoSaplinLauncher::hold(float dt)
{
    if (m_timer > 0) {
        m_timer -= dt;
        return;
    }
    m_state = Aiming;
    if (auto* j = joint()) {
        j->setTargetAngle(-pieceAngle());
        j->setMaxTargetAngleSpeed(m_returnSpeed);
    }
    if (m_rearmAfterHold) {
        m_rearmAfterHold = false;
        rearm();
    }
}

// Restarts the gun and loads a new rider; it is reached from hold only when a throw made no
// saplin.
void CoSaplinLauncher::rearm()
{
    if (m_gun)
        m_gun->startFiring();
    makePreFireSaplin();
}
