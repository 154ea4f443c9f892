/*
 * Runs a saplin as a state machine driven by two collision callbacks and a thinker. Its shipSensor
 * child watches for attached pieces. Touching one of its own team makes it leap. Touching any
 * other makes it land, pin itself there with a joint and crush the health owner above it. Touching
 * ground makes it fly back to its home launcher, where it dies and rearms the launcher. setState
 * runs the leaving step of the old state before switching, and the saplin dies once its home or
 * the home's piece is gone.
 */
#include "weapons/CoSaplin.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/AnimPlayParams.h"
#include "core/BitCollection.h"
#include "core/ComponentOf.h"
#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "physical/CoShapeSource.h"
#include "physical/CollisionCallback.h"
#include "platform/Sound.h"
#include "render/CoRenderLayer.h"
#include "ship/CoHealth.h"
#include "ship/CoPiece.h"
#include "ship/CoTeamOwned.h"
#include "weapons/CoSaplinLauncher.h"
#include "weapons/ProjectileShot.h"

#include <cmath>

namespace {

// This is a translation only, so every placement made through it drops any rotation.
Mat3 upright(const Vec2& at)
{
    return makeTranslation(at);
}

// An object counts as attached while its piece is; one without a piece is reported by the look-up.
bool pieceAttached(GameObject* go)
{
    // getComponentOrWarn reports a missing piece, and such an object counts as detached.
    auto* piece = go->getComponentOrWarn<CoPiece>();
    return piece && piece->isAttached();
}

} // namespace

HV_DEFINE_COMPONENT(CoSaplin)
{
    requireComponent("placement", &CoSaplin::m_placement);
    requireComponent("teamOwned", &CoSaplin::m_teamOwned);
    requireComponent("body", &CoSaplin::m_body);
    requireComponent("animator", &CoSaplin::m_animator);
    requireComponent("renderLayer", &CoSaplin::m_renderLayer);
    addProperty("jointTempl", &CoSaplin::setJointTempl);
    addProperty("dps", &CoSaplin::m_dps);
}

void CoSaplin::reportOnce(const char* what)
{
    if (m_reported)
        return;
    m_reported = true;
    reportError(formatString("saplin %s: %s", m_owner->templName(), what));
}

void CoSaplin::start(int phase)
{
    GameObject* sensor = m_owner->findChild("shipSensor");
    // Without the sensor only the ground callback exists, so the saplin can still fly home but can
    // never land on a ship.
    if (!sensor)
        reportOnce("no shipSensor child: it cannot find pieces");
    else
        m_shipSensorCallback = new CollisionCallback(
            sensor, 0xffffffffu, 0xffffffffu, m_owner,
            [this](GameObject* other, phContact* contact) { onShipSensor(other, contact); }, nullptr);
    // This callback listens on the saplin itself, filtered to the groundPhysical bit.
    m_groundCallback = new CollisionCallback(
        m_owner, 0xffffffffu, CollisionBits::bitMask("groundPhysical"), m_owner,
        [this](GameObject* other, phContact* contact) { onGroundTouch(other, contact); }, nullptr);
    setState(Flying);
    registerThinker(10.0f);
}

void CoSaplin::onKill()
{
    // The subscriptions hold this object; they stay with their bodies, as contacts of this pass
    // may still be queued against them, but let go of it.
    for (CollisionCallback* cb : {m_shipSensorCallback.get(), m_groundCallback.get()})
        if (cb) {
            cb->setActive(false);
            cb->m_owner = nullptr;
        }
    m_joint = nullptr;
    m_victim = nullptr;
    m_home = nullptr;
}

void CoSaplin::setCallbacksActive(bool on)
{
    if (m_shipSensorCallback)
        m_shipSensorCallback->setActive(on);
    if (m_groundCallback)
        m_groundCallback->setActive(on);
}

void CoSaplin::arriveHome()
{
    // The kill lets go of the home, so it is held here.
    StrongPtr<GameObject> home = m_home;
    m_owner->kill();
    if (!isLive(home.get()))
        return;
    if (auto* launcher = home->getComponentOrWarn<CoSaplinLauncher>())
        launcher->rearm();
}

void CoSaplin::setState(int state)
{
    // The switch is on the state being left. Leaving Flying or Leaping stops both callbacks,
    // leaving Sabotaging kills the joint, and leaving Returning ends the trip at home.
    switch (m_state) {
    case Leaping:
    case Flying:
        setCallbacksActive(false);
        break;
    case Sabotaging:
        if (isLive(m_joint.get()))
            m_joint->kill();
        break;
    case Returning:
        arriveHome();
        break;
    default:
        break;
    }
    m_state = state;
}

void CoSaplin::think(float dt)
{
    if (!isLive(m_home.get()) || !pieceAttached(m_home.get())) {
        // The launcher is gone: nothing is left to do, and nothing to reload.
        m_owner->kill();
        return;
    }
    // Flying and Leaping need no work per pass; they change only through the callbacks.
    if (m_state == Sabotaging)
        sabotage(dt);
    else if (m_state == Returning)
        flyHome(dt);
}

void CoSaplin::play(const char* anim, bool loop)
{
    if (!m_animator)
        return;
    StrongPtr<AnimPlayParams> request(new AnimPlayParams(anim));
    request->loop = loop;
    request->loopOverride = true;
    m_animator->m_play(request.get());
}

void CoSaplin::hangLayerUnder(GameObject* parent)
{
    if (!m_renderLayer)
        return;
    m_renderLayer->setLayerParent(parent);
    m_renderLayer->m_layer = 1.0f;
    m_renderLayer->m_layerChanged.fire(1.0f);
}

void CoSaplin::onShipSensor(GameObject* other, phContact*)
{
    // A contact still delivered after the kill is ignored.
    if (m_owner->isDestroyed())
        return;
    GameObject* pieceGo = other ? other->findAncestorWithComponent(CoPiece::elementName()) : nullptr;
    // Only pieces concern the sensor; anything else it may brush is not a ship.
    if (!pieceGo)
        return;
    // pieceGo was found by its CoPiece, so this look-up finds the component.
    if (!componentOf<CoPiece>(pieceGo)->isAttached())
        return;
    if (m_teamOwned && CoTeamOwned::teamOf(other) == m_teamOwned->m_teamId) {
        // m_leapt holds off repeated contacts with its own ship until a landing clears it.
        if (m_leapt)
            return;
        m_leapt = true;
        if (m_body)
            m_body->setLinearVelocity(0, 0);
        leap();
        return;
    }
    land(other);
}

void CoSaplin::onGroundTouch(GameObject*, phContact*)
{
    if (m_owner->isDestroyed())
        return;
    startReturn();
}

void CoSaplin::leap()
{
    // A second leap is ignored. Otherwise setState stops the callbacks, or kills the joint when
    // leaving Sabotaging, and they are turned back on right after so a leaping saplin keeps
    // listening.
    if (m_state == Leaping)
        return;
    setState(Leaping);
    setCallbacksActive(true);
    play("leap", true);
    if (m_placement)
        m_placement->setTransform(upright(goPosition(m_owner)));
}

void CoSaplin::land(GameObject* other)
{
    playSfx("saplinLand");
    setState(Sabotaging);
    m_leapt = false;
    // The victim is the health owner above the touched object, not necessarily the touched piece
    // itself.
    m_victim = other->findAncestorWithComponent(CoHealth::elementName());
    m_crushTimer = 0;
    play("sabatoge", false);

    Vec2 k = goPosition(m_owner);
    if (auto* shape = other->getComponentOrWarn<CoShapeSource>())
        k = shape->closestPoint(k, -10.0f);
    if (m_placement)
        m_placement->setTransform(upright(k));
    if (m_body)
        m_body->setAngularVelocity(0);
    hangLayerUnder(other);

    // The state is already Sabotaging, so a saplin with no jointTempl still crushes its victim,
    // only without being held.
    if (!m_jointTempl)
        return reportOnce("no jointTempl: it cannot hold on");
    m_joint = m_jointTempl->instantiateChild(m_owner, false);
    if (!m_joint)
        return;
    if (CoPlacement* jp = m_joint->getPlacement())
        jp->setTransform(upright(k));
    // The pin joins the saplin to the touched object at the landing point k, with its limit on.
    if (auto* pin = m_joint->getComponentOrWarn<CoRevoluteJoint>()) {
        pin->setBody0(StrongPtr<GameObject>(m_owner));
        pin->setBody1(StrongPtr<GameObject>(other));
        pin->setEnableLimit(true);
    }
    m_joint->init();
}

void CoSaplin::sabotage(float dt)
{
    if (!isLive(m_victim.get()) || !pieceAttached(m_victim.get())) {
        leap();
        return;
    }
    m_crushTimer += dt;
    // Damage waits for the current sabotage animation to end while the timer keeps adding, so each
    // hit is dps times about one cycle. Example: dps 20 and a 0.8 s cycle give 16 per hit.
    if (m_animator && m_animator->m_currentRequest())
        return;
    if (auto* health = m_victim->getComponentOrWarn<CoHealth>()) {
        const float factor = health->takeDamage(m_dps * m_crushTimer, "crush");
        if (factor < 0.5f)
            playSfx("damageWeak");
    }
    m_crushTimer = 0;
    play("sabatoge", false);
}

void CoSaplin::startReturn()
{
    playSfx("saplinReturn");
    setState(Returning);
    // The state is Returning before this check, so a saplin with no home dies without flying.
    if (!isLive(m_home.get())) {
        // No home to fly to.
        m_owner->kill();
        return;
    }
    const Vec2 p = goPosition(m_owner);
    const Vec2 h = goPosition(m_home.get());
    const Vec2 d = h - p;
    // The starting speed equals the distance, so the trip would take about a second even before
    // the speed builds.
    m_returnSpeed = std::sqrt(d.m[0] * d.m[0] + d.m[1] * d.m[1]);
    Mat3 t = upright(p);
    // Setting m[0] to -1 mirrors the x axis so the saplin faces a home on its left.
    if (h.m[0] < p.m[0])
        t.m[0] = -1.0f;
    if (m_placement)
        m_placement->setTransform(t);
    play("grapplePull", true);
    if (m_body) {
        // With gravity off, the velocity set on each pass is the whole motion.
        m_body->setGravityEffected(false);
        m_body->setAngularVelocity(0);
    }
    hangLayerUnder(m_home->findAncestorWithComponent("ship"));
}

void CoSaplin::flyHome(float dt)
{
    m_returnSpeed += 100.0f * dt;
    const Vec2 p = goPosition(m_owner);
    const Vec2 h = goPosition(m_home.get());
    const Vec2 d = h - p;
    const float dist = std::sqrt(d.m[0] * d.m[0] + d.m[1] * d.m[1]);
    // The saplin arrives once one more pass would overshoot. Example: 400 away, the speed is 410
    // after dt 0.1, and the step of 41 is under 400, so it flies on.
    if (dt * m_returnSpeed > dist) {
        arriveHome();
        return;
    }
    if (m_placement) {
        Mat3 t = m_placement->parallaxedTransform();
        // This keeps the facing set in startReturn correct as the saplin crosses the home's x.
        t.setXMirror(h.m[0] < p.m[0]);
        m_placement->setTransform(t);
    }
    if (m_body)
        m_body->setLinearVelocity(d.normalized() * m_returnSpeed);
}
