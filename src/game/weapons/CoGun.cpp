/*
 * Schedules a gun's shots and scores shots for the AI. Start enrolls the gun with the gun manager
 * above it and routes both its health's death and its piece's disconnection to onDeath.
 * startFiring unpauses the gun or registers its thinker once. think counts down the cooldown, then
 * waits until the manager's last shot is a spacing old, so the ship's guns take turns. fire resets
 * the cooldown from the ice-reduced fire rate, stamps the manager's time and fires the fire event
 * that weapon components such as the cannon and flamer listen to. scoreShot casts a path through
 * the world and lists each enemy object on it with a damage factor.
 */
#include "weapons/CoGun.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "core/CoAnimator.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "flow/CoLevelLogic.h"
#include "physical/CoRevoluteJoint.h"
#include "physical/WoPhysical.h"
#include "platform/Sound.h"
#include "ship/CoHealth.h"
#include "ship/CoPiece.h"
#include "ship/CoShipMaterial.h"
#include "ship/CoTeamOwned.h"
#include "weapons/CoGunManager.h"
#include "weapons/ScoreShotInfo.h"
#include "weapons/ScoreShotPath.h"
#include "weapons/ScoreShotRayCb.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

HV_DEFINE_COMPONENT(CoGun)
{
    m_addToTypeList = true;
    requireComponent("health", &CoGun::m_health);
    requireComponent("animator", &CoGun::m_animator);
    requireComponent("piece", &CoGun::m_piece);
    addProperty("fireRate", &CoGun::m_fireRate);
    addProperty("dps", &CoGun::m_dps);
    addProperty("hintDamageType", &CoGun::m_hintDamageType);
    addProperty("noAnim", &CoGun::m_noAnim);
    addProperty("soundFire", &CoGun::m_soundFire);
}

namespace {
// Whether the gun's template has not yet had this report: each faulty gun template is named once
// in a run, in whichever level it turns up, however often its guns start or fire.
bool firstReportFor(std::set<std::string>& reported, GameObject* gun)
{
    // A gun without a template gives an empty key, which all such guns share, so only the first of
    // them is reported.
    GoTempl* templ = gun->templ();
    return reported.insert(templ ? templ->fullName() : std::string()).second;
}
} // namespace

CoGun::CoGun() : m_fireEvent(new FireEvent), m_scoreShotEvent(new ScoreShotEvent) {}

void CoGun::start(int phase)
{
    m_gunManagerGo = m_owner->findAncestorWithComponent(CoGunManager::elementName());
    if (auto* manager = componentOf<CoGunManager>(m_gunManagerGo)) {
        // The manager's gun list is how the ship reaches this gun; m_gunManagerGo is also what
        // think and fire read the shared fire time from.
        manager->m_guns.emplace_back(m_owner);
    } else {
        // Such a gun joins no ship's guns, so nobody starts it: it never fires.
        static std::set<std::string> reported;
        if (firstReportFor(reported, m_owner))
            reportError(formatString("gun %s has no gun manager above it: it never fires", m_owner->templName()));
    }
    if (m_health)
        m_health->m_deathEvent->connect(m_owner, [this] { onDeath(); });
    if (m_piece)
        m_piece->m_disconnectedEvent->connect(m_owner, [this] { onDeath(); });
}

void CoGun::onKill()
{
    // Clearing the handlers drops the weapon lambdas that hold raw this pointers, so no later fire
    // or score request reaches them.
    m_fireEvent->m_handlers.clear();
    m_scoreShotEvent->m_handlers.clear();
}

float CoGun::iceFactor() const
{
    // Negative ice (a negative "ice" hit) counts as none: ice -1 would divide by zero.
    float ice = m_piece ? std::max(0.0f, m_piece->m_freezeLevel) : 0.0f;
    // Equal to 1 / (ice + 1): ice 0 gives 1, ice 1 gives 0.5, ice 3 gives 0.25. dps and fire rate
    // are scaled alike.
    return 1.0f - ice / (ice + 1.0f);
}

float CoGun::effectiveDps() const
{
    return m_dps * iceFactor();
}

float CoGun::effectiveFireRate() const
{
    return m_fireRate * iceFactor();
}

void CoGun::startFiring()
{
    // Unpausing waits a full interval before the first shot; a rate of 0 or below leaves an
    // endless cooldown, so the gun stays silent.
    if (m_paused) {
        m_paused = false;
        float rate = effectiveFireRate();
        m_cooldown = rate > 0 ? 1.0f / rate : std::numeric_limits<float>::infinity();
        return;
    }
    // The scheduler keeps duplicates: a second registration would double the rate.
    if (!m_thinking) {
        m_thinking = true;
        registerThinker(2.0f);
    }
}

void CoGun::think(float dt)
{
    // A disabled gun stays registered but never counts down or fires again.
    if (m_disabled || m_paused)
        return;
    if (m_cooldown > 0) {
        m_cooldown -= dt;
        return;
    }
    auto* manager = componentOf<CoGunManager>(m_gunManagerGo);
    if (!manager)
        return;
    // Spacing is 1 / gun count capped at 0.2 s: 3 guns give 0.2, 10 guns give 0.1, a count of 0
    // gives 0.2.
    float spacing = manager->m_gunCount > 0 ? std::min(1.0f / float(manager->m_gunCount), 0.2f) : 0.2f;
    Env* e = env();
    // Example: last shot at 5.0, spacing 0.2, now 5.1 gives next = 0.1, so the gun waits 0.1 s and
    // tries again. Without an environment the time is taken as 0.
    float next = manager->m_lastFireTime + spacing - (e ? e->m_time : 0.0f);
    if (next > 0)
        m_cooldown = next;
    else
        fire();
}

void CoGun::fire()
{
    float rate = effectiveFireRate();
    // Written as !(rate > 0), so a NaN rate is caught along with zero and negative rates.
    if (!(rate > 0)) {
        // Its shots would carry dps / 0; it stays silent instead.
        static std::set<std::string> reported;
        if (firstReportFor(reported, m_owner))
            reportError(formatString("gun %s has no fire rate: it never fires", m_owner->templName()));
        // An endless cooldown keeps think from calling fire again.
        m_cooldown = std::numeric_limits<float>::infinity();
        return;
    }
    if (!m_soundFire.empty())
        playSfx(m_soundFire);
    // The cooldown is set before the event fires, and the manager's time is stamped, so the other
    // guns space their shots from this one.
    m_cooldown = 1.0f / rate;
    if (auto* manager = componentOf<CoGunManager>(m_gunManagerGo))
        if (Env* e = env())
            manager->m_lastFireTime = e->m_time;
    // The weapon components attached to this event build the actual shots.
    m_fireEvent->fire();
    if (m_noAnim)
        return;
    if (auto* animator = componentOf<CoAnimator>(m_owner->findChild("barrel"))) {
        // The fire animation interrupts whatever plays; the idle request does not interrupt, so it
        // follows once the fire animation ends.
        StrongPtr<AnimPlayParams> shot(new AnimPlayParams("fire"));
        shot->interrupt = true;
        shot->loop = false;
        shot->loopOverride = true;
        animator->m_play(shot.get());
        StrongPtr<AnimPlayParams> idle(new AnimPlayParams("idle"));
        idle->interrupt = false;
        idle->loop = true;
        idle->loopOverride = true;
        animator->m_play(idle.get());
    }
}

void CoGun::onDeath()
{
    GameObject* joint = m_owner->findChild("joint");
    if (!joint)
        logFormat("WTFWTF", "jointless gun %s %d", m_owner->templName(), CoTeamOwned::teamOf(m_owner));
    // From here on think returns at once, so the gun never fires again.
    m_disabled = true;
    if (CoLevelLogic* logic = CoLevelLogic::find(env()))
        logic->onGunDeath(m_owner);
    // Turning the motor off stops the joint being driven toward any target angle.
    if (auto* revolute = componentOf<CoRevoluteJoint>(joint))
        revolute->setEnableMotor(false);
}

void CoGun::requestScoreShot(GameObject* target, ScoreShotInfo& info)
{
    // The aiming component attached to this event, such as the cannon target source, builds the
    // path and calls scoreShot.
    m_scoreShotEvent->fire(target, info);
}

void CoGun::scoreShot(const ScoreShotPath& path, ScoreShotInfo& info)
{
    Env* e = path.m_shooter ? path.m_shooter->env() : nullptr;
    WoPhysical* physical = e ? e->woPhysical() : nullptr;
    // A path needs at least two points; otherwise, or without a physical world, nothing is added
    // to info.
    if (!physical || !physical->m_world || path.m_points.size() < 2)
        return;
    ScoreShotRayCb cb;
    float running = 0;
    // Each segment is cast on its own, while running makes every distance count along the whole
    // path from its first point.
    for (size_t i = 0; i + 1 < path.m_points.size(); ++i) {
        phVec2 a(path.m_points[i].m[0] * 0.025f, path.m_points[i].m[1] * 0.025f);
        phVec2 b(path.m_points[i + 1].m[0] * 0.025f, path.m_points[i + 1].m[1] * 0.025f);
        float length = (b - a).Length();
        cb.m_segmentStart = running;
        cb.m_segmentLength = length;
        running += length;
        // A segment of no length crosses nothing.
        if (length > 0)
            physical->m_world->RayCast(&cb, a, b);
    }

    struct Entry {
        float d;
        int seen;
        GameObject* go;
    };
    std::vector<Entry> order;
    // Each object appears once, at its nearest distance along the path.
    for (const auto& [go, d] : cb.m_nearest)
        order.push_back({d, cb.m_firstSeen[go], go});
    // Equal distances keep the order of their first report, so answers repeat from run to run.
    std::sort(order.begin(), order.end(),
              [](const Entry& a, const Entry& b) { return a.d != b.d ? a.d < b.d : a.seen < b.seen; });

    auto* gun = componentOf<CoGun>(path.m_shooter);
    // The gun's base dps is used here, not the ice-reduced one.
    float dps = gun ? gun->m_dps : 0.0f;
    bool blocked = false;
    for (const Entry& entry : order) {
        GameObject* o = entry.go;
        // The shooter's own team is skipped entirely and never blocks the line.
        if (CoTeamOwned::teamOf(o) == path.m_team)
            continue;
        float factor;
        // An object without health blocks the shot: it and every object after it get a tiny
        // factor. Example: a rock at 3, then an enemy piece at 5, gives the piece 0.000001 instead
        // of scale × dps.
        if (!o->hasComponent("health")) {
            blocked = true;
            factor = 0.000001f;
        } else if (blocked) {
            factor = 0.000001f;
        } else {
            auto* material = componentOf<CoShipMaterial>(o);
            float scale = material ? material->getDamageScale(path.m_shotType) : 1.0f;
            factor = scale * dps;
        }
        info.m_hits.push_back({StrongPtr<GameObject>(o), factor});
        // The list stops at the target; if the target is never crossed, every enemy object on the
        // path is listed.
        if (o == path.m_target)
            break;
    }
}
