#include "weapons/CoLightningRod.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "effects/CoTileLineBetween.h"
#include "os/Random.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "physical/CoShapeSource.h"
#include "physical/WoPhysical.h"
#include "platform/Sound.h"
#include "render/CoRenderLayer.h"
#include "ship/CoHealth.h"
#include "ship/CoTeamOwned.h"
#include "weapons/CoCannonShell.h"

#include <cmath>
#include <vector>

namespace {

// One list for every rod's strike, kept for the program's life, so that a strike allocates none.
std::vector<RayCastHit>& strikeHits()
{
    static std::vector<RayCastHit> hits;
    return hits;
}

} // namespace

HV_DEFINE_COMPONENT(CoLightningRod)
{
    requireComponent("placement", &CoLightningRod::m_placement);
    requireComponent("teamOwned", &CoLightningRod::m_teamOwned);
    requireComponent("cannonShell", &CoLightningRod::m_cannonShell);
    addProperty("strikeDelay", &CoLightningRod::m_strikeDelay);
    addProperty("fragmentTempl", &CoLightningRod::setFragmentTempl);
    addProperty("jointTempl", &CoLightningRod::setJointTempl);
    addProperty("lightningFxTempl", &CoLightningRod::setLightningFxTempl);
    addProperty("hitSparkFxTempl", &CoLightningRod::setHitSparkFxTempl);
}

void CoLightningRod::reportOnce(const char* what)
{
    if (m_reported)
        return;
    m_reported = true;
    reportError(formatString("lightning rod %s has no %s", m_owner->templName(), what));
}

void CoLightningRod::start(int phase)
{
    if (m_cannonShell) {
        m_cannonShell->m_explodeOnHit = false;
        m_shellHit =
            m_cannonShell->m_hitEvent->connect(m_owner, [this](GameObject* hit, Vec2 point) { onShellHit(hit, point); });
    } else {
        reportOnce("cannonShell: it never sticks");
    }
    registerThinker(2.0f);
}

void CoLightningRod::onKill()
{
    m_joint = nullptr;
    // The shell's event lives on this same object: its hold on the object would keep both.
    if (m_shellHit)
        m_shellHit->m_owner = nullptr;
    m_shellHit = nullptr;
}

void CoLightningRod::onShellHit(GameObject* hit, Vec2 point)
{
    if (m_stuck || !hit)
        return;
    // The rod keeps the angle of its y axis, upright and unscaled, at the hit point.
    if (m_placement) {
        const Mat3& w = m_placement->parallaxedTransform();
        Mat3 t = makeRotation(std::atan2(-w(0, 1), w(1, 1)));
        t.setTranslation(point);
        m_placement->setTransform(t);
    }
    const int team = m_teamOwned ? m_teamOwned->m_teamId : CoTeamOwned::teamOf(m_owner);
    if (CoTeamOwned::teamOf(hit) == team) {
        die();
        return;
    }

    // An object without a shape holds the rod where it struck.
    Vec2 anchor = point;
    if (auto* shape = componentOf<CoShapeSource>(hit))
        anchor = shape->closestPoint(point, 0);
    if (!m_jointTempl) {
        reportOnce("jointTempl: it breaks without a strike");
    } else if ((m_joint = m_jointTempl->instantiateChild(m_owner, false))) {
        if (CoPlacement* jp = m_joint->getPlacement())
            jp->setTransform(makeTranslation(anchor));
        if (auto* pin = componentOf<CoRevoluteJoint>(m_joint.get())) {
            pin->setBody0(StrongPtr<GameObject>(m_owner));
            pin->setBody1(StrongPtr<GameObject>(hit));
            pin->setEnableLimit(true);
        } else {
            reportOnce("revoluteJoint in its jointTempl: it breaks without a strike");
        }
        m_joint->init();
    }
    m_stuck = true;
    // Stuck, the rod pushes nothing: it lies in the ship it struck, often inside a piece beside its
    // holder, and its contacts there would shove the whole ship through the solver's position
    // correction, which moves both bodies of a contact alike however light the rod is.
    if (auto* body = componentOf<CoBody>(m_owner))
        body->setCollideWith(0);
    // The float nearest 1 / 32767: the delay runs from half to one and a half times the mean.
    m_strikeTimer = m_strikeDelay * (float(os::rand()) * 3.0518509e-05f - 0.5f + 1.0f);
}

void CoLightningRod::think(float dt)
{
    if (!m_stuck)
        return;
    // Dying releases the last hold on the rod's object; it stays until this pass is done.
    StrongPtr<GameObject> self(m_owner);
    auto* pin = m_joint && !m_joint->isDestroyed() ? componentOf<CoRevoluteJoint>(m_joint.get()) : nullptr;
    GameObject* holder = pin ? pin->body1() : nullptr;
    if (!holder || holder->isDestroyed()) {
        die();
        return;
    }
    if (m_strikeTimer > 0) {
        m_strikeTimer -= dt;
        return;
    }
    strike();
}

GameObject* CoLightningRod::findStrikeOwner(GameObject* hit)
{
    for (GameObject* go = hit; go; go = go->m_parent)
        if (go->hasComponent(CoHealth::elementName()))
            return go;
    return hit;
}

void CoLightningRod::strike()
{
    const Vec2 to = goPosition(m_owner);
    const Vec2 from(to.m[0], to.m[1] - kStrikeHeight);

    std::vector<RayCastHit>& hits = strikeHits();
    hits.clear();
    if (Env* e = env())
        if (WoPhysical* physical = e->woPhysical())
            physical->rayCast(from, to, hits);
    GameObject* target = nullptr;
    float distance = 0;
    for (const RayCastHit& hit : hits) {
        if (!hit.object)
            continue;
        target = findStrikeOwner(hit.object);
        distance = hit.distance;
        break;
    }
    // The strike may kill the target, and with it whatever holds it.
    StrongPtr<GameObject> held(target);
    const Vec2 at = from + (to - from).normalized() * distance;
    strikeEffects(from, at);
    if (target)
        if (auto* health = componentOf<CoHealth>(target)) {
            const float factor = health->takeDamage(m_damage, "fire");
            if (factor < 0.5f)
                playSfx("damageWeak");
        }
    hits.clear();
    die();
}

void CoLightningRod::strikeEffects(Vec2 from, Vec2 to)
{
    if (!m_lightningFxTempl) {
        reportOnce("lightningFxTempl: its strike shows no bolt");
    } else if (StrongPtr<GameObject> bolt = m_lightningFxTempl->instantiate(m_owner->m_envDir, true)) {
        if (auto* layer = componentOf<CoRenderLayer>(bolt.get()))
            layer->setLayerParent(nullptr);
        if (auto* line = componentOf<CoTileLineBetween>(bolt.get())) {
            line->m_p0 = from;
            line->m_p1 = to;
            // From clear at the sky end to white where it strikes.
            line->m_color0 = Vec4(0, 0, 0, 0);
            line->m_color1 = Vec4(1, 1, 1, 1);
        } else {
            reportOnce("tileLineBetween in its lightningFxTempl: its strike shows no bolt");
        }
    }
    if (!m_hitSparkFxTempl) {
        reportOnce("hitSparkFxTempl: its strike shows no spark");
    } else if (StrongPtr<GameObject> spark = m_hitSparkFxTempl->instantiate(m_owner->m_envDir, false)) {
        if (CoPlacement* placement = spark->getPlacement())
            placement->setTransform(makeTranslation(to));
        spark->init();
    }
    playSfx("lightningThunder");
}

void CoLightningRod::die()
{
    if (m_fragmentTempl) {
        if (StrongPtr<GameObject> fragment = m_fragmentTempl->instantiate(m_owner->m_envDir, true)) {
            if (CoPlacement* placement = fragment->getPlacement())
                placement->setTransform(m_placement ? m_placement->parallaxedTransform() : makeTranslation(goPosition(m_owner)));
        }
    }
    m_owner->kill();
}
