/*
 * Scores each enemy target by the simulated time this ship's guns would need to destroy it, and
 * points the gun manager at the best one. On the first think of a running battle, init collects
 * the ship's own guns and the other teams' lobTargetable guns and victory pieces. Each think then
 * asks a budgeted number of gun and target pairs for a score shot, moving a cursor of target index
 * and gun index. Once every gun has shot at a target, simulateTarget stores that target's score.
 * After the last target the list is sorted ascending, and pickTarget runs at most once per pick
 * period. The gun manager's target-changed event also calls pickTarget.
 */
#include "ai/CoGunTraceAi.h"

#include "base/ErrorReport.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "flow/CoDirector.h"
#include "ship/CoHealth.h"
#include "ship/CoPiece.h"
#include "ship/CoTeamOwned.h"
#include "weapons/CoGun.h"
#include "weapons/CoGunManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

HV_DEFINE_COMPONENT(CoGunTraceAi)
{
    requireComponent("gunManager", &CoGunTraceAi::m_gunManager);
}

namespace {

// The largest float stands for "never": it is the time to kill and the score of something no gun
// destroys.
constexpr float kMaxFloat = std::numeric_limits<float>::max();

// One object the simulation meets: its remaining hit points and the guns shooting it.
struct TargetState : RefCounted {
    explicit TargetState(GameObject* go) : m_go(go)
    {
        auto* health = componentOf<CoHealth>(go);
        // Objects without health get 99999 hit points, so they take long to destroy but not
        // forever.
        m_health = health ? health->m_hp : 99999.0f;
    }
    GameObject* m_go;
    float m_health;
    float m_damageRate = 0;
    float m_timeToKill = kMaxFloat;
    // Indices into the guns passed to simulate, for the guns that currently shoot this state.
    std::vector<uint32_t> m_gunIndices;
};

// The states of one simulation, walked in the order they were made so that the outcome never
// depends on where objects happen to live in memory.
class Fight {
public:
    // States are created on first lookup. The map only finds them, and m_states keeps the order in
    // which they were made.
    TargetState* state(GameObject* go)
    {
        auto it = m_byGo.find(go);
        if (it != m_byGo.end())
            return it->second;
        StrongPtr<TargetState> s(new TargetState(go));
        m_states.push_back(s);
        m_byGo[go] = s.get();
        return s.get();
    }
    // Gun g starts shooting the state with a rate of factor.
    void addGun(TargetState* s, uint32_t g, float factor)
    {
        // Rates add up. Example: 100 hit points with guns of factor 2 and 3 gives a rate of 5 and
        // a time to kill of 20. The current health is used, so a gun joining later counts only
        // what is left.
        s->m_damageRate += factor;
        s->m_timeToKill = s->m_health / s->m_damageRate;
        s->m_gunIndices.push_back(g);
    }

    std::vector<StrongPtr<TargetState>> m_states;
    std::map<GameObject*, TargetState*> m_byGo;
};

} // namespace

float CoGunTraceAi::simulate(const std::vector<StrongPtr<GunInfo>>& guns, GameObject* target)
{
    Fight fight;
    // One for the target plus every hit of every gun; this bounds the number of steps below.
    size_t objects = 1;
    for (uint32_t i = 0; i < guns.size(); ++i) {
        const auto& hits = guns[i]->m_hits.m_hits;
        objects += hits.size();
        // Each gun starts on the first object its shot meets; a gun whose shot meets nothing takes
        // no part.
        if (!hits.empty())
            fight.addGun(fight.state(hits.front().m_go.get()), i, hits.front().m_factor);
    }
    // If no gun's first hit is the target, it gets its state here with no rate and so stays
    // undestroyed unless guns reach it later.
    TargetState* t = fight.state(target);

    // Each step destroys at least one live state for good, so a fight has no more steps than
    // objects; the bound only guards against rates that no real gun produces.
    float total = 0;
    for (size_t steps = 0; t->m_health > 0; ++steps) {
        // The step is the earliest time at which any live state is destroyed. States with a zero
        // time to kill are passed over.
        float step = kMaxFloat;
        for (const auto& s : fight.m_states)
            if (s->m_timeToKill > 0 && s->m_timeToKill < step)
                step = s->m_timeToKill;
        // No state can be destroyed any more, or there are more steps than objects: the target
        // counts as never destroyed.
        if (step >= kMaxFloat || steps > objects) {
            total = kMaxFloat;
            break;
        }
        total += step;

        std::vector<TargetState*> destroyed;
        for (const auto& s : fight.m_states) {
            // States destroyed in earlier steps keep zero or less health and are skipped.
            if (!(s->m_health > 0))
                continue;
            // Setting exact ties to zero keeps rounding in health minus step times rate from
            // leaving a tiny positive remainder that would keep the state alive.
            if (s->m_timeToKill == step)
                s->m_health = 0;
            else
                s->m_health -= step * s->m_damageRate;
            if (s->m_health <= 0) {
                s->m_timeToKill = kMaxFloat;
                destroyed.push_back(s.get());
            } else {
                // A survivor keeps being worn down at its rate.
                s->m_timeToKill = s->m_damageRate > 0 ? s->m_health / s->m_damageRate : kMaxFloat;
            }
        }

        for (TargetState* d : destroyed) {
            // Hand-overs append to the list being walked: guns reaching a state destroyed later
            // in this step move on with it.
            for (size_t k = 0; k < d->m_gunIndices.size(); ++k) {
                uint32_t g = d->m_gunIndices[k];
                const auto& hits = guns[g]->m_hits.m_hits;
                // The gun moves on to the object that follows the destroyed one in its hit list,
                // with that hit's factor. Example: hits wall (0.5), then gun (1); when the wall
                // dies, the second gun's state gains rate 1.
                for (size_t i = 1; i < hits.size(); ++i) {
                    if (hits[i - 1].m_go.get() != d->m_go)
                        continue;
                    ZIB_ASSERT(hits[i].m_go != hits[i-1].m_go);
                    if (hits[i].m_go.get() == d->m_go)
                        break;
                    fight.addGun(fight.state(hits[i].m_go.get()), g, hits[i].m_factor);
                    break;
                }
            }
        }
    }
    // Adding steps can overflow to infinity, and this keeps every score finite or the largest
    // float.
    return std::isfinite(total) ? total : kMaxFloat;
}

void CoGunTraceAi::start(int phase)
{
    // A target set elsewhere triggers a new pick, so the choice follows the latest scores.
    if (m_gunManager)
        m_gunManager->m_targetChangedEvent->connect(m_owner, [this] { pickTarget(); });
    registerThinker(1.0f);
}

void CoGunTraceAi::init()
{
    // Guarded by m_initialised, so the gun and target lists are built only once.
    m_initialised = true;
    m_targetIndex = 0;
    m_gunIndex = 0;

    std::vector<GameObject*> guns;
    m_owner->collectWithComponent("gun", guns);
    for (GameObject* go : guns) {
        StrongPtr<GunInfo> info(new GunInfo);
        info->m_gun = go;
        m_guns.push_back(info);
    }

    Env* e = env();
    if (!e)
        return;
    int team = CoTeamOwned::teamOf(m_owner);
    // Only objects of other teams that are guns or victory pieces become targets.
    for (const StrongPtr<GameObject>& go : e->gosWithComponent("lobTargetable")) {
        if (CoTeamOwned::teamOf(go.get()) == team)
            continue;
        if (!go->hasComponent("gun") && !go->hasComponent("victoryPiece"))
            continue;
        StrongPtr<TargetInfo> info(new TargetInfo);
        info->m_target = go;
        m_targets.push_back(info);
    }
}

void CoGunTraceAi::think(float dt)
{
    if (!m_initialised) {
        if (!CoDirector::isBattleRunning(env()))
            return;
        init();
    }

    // A pass over all targets has ended (or there are none): the list is sorted, the cursor
    // restarts, and this think scores nothing.
    if (m_targetIndex >= m_targets.size()) {
        m_targetIndex = 0;
        m_gunIndex = 0;
        // Scores are finite or the largest float, so the comparison is a strict weak order.
        std::sort(m_targets.begin(), m_targets.end(),
                  [](const StrongPtr<TargetInfo>& a, const StrongPtr<TargetInfo>& b) { return a->m_score < b->m_score; });
        Env* e = env();
        // The pick period is measured in environment time since the last change of target.
        if (e && m_lastPickTime + m_pickPeriod < e->m_time) {
            m_lastPickTime = e->m_time;
            pickTarget();
        }
        return;
    }

    // Example: 10 guns and 30 targets give 300 / 20 = 15 pairs per think, and never fewer than 1.
    const size_t budget = std::max<size_t>(1, m_guns.size() * m_targets.size() / 20);
    for (size_t step = 0; step < budget; ++step) {
        if (m_targetIndex >= m_targets.size() || m_guns.empty())
            break;
        GameObject* target = m_targets[m_targetIndex]->m_target.get();
        if (!target || target->isDestroyed()) {
            // Erasing without moving the index lets the next target take this slot, and its gun
            // scan starts from the first gun.
            m_targets.erase(m_targets.begin() + m_targetIndex);
            m_gunIndex = 0;
            continue;
        }
        GunInfo* gun = m_guns[m_gunIndex].get();
        if (!gun->m_gun || gun->m_gun->isDestroyed()) {
            // The index stays, so the next gun takes this slot. If every gun is gone, the check
            // below scores the target with no guns, which gives the largest float.
            m_guns.erase(m_guns.begin() + m_gunIndex);
        } else {
            // Hits are cleared before each request so that a gun's earlier shot never mixes into
            // this target's simulation.
            gun->m_hits.m_hits.clear();
            if (auto* coGun = gun->m_gun->getComponentOrWarn<CoGun>())
                coGun->requestScoreShot(target, gun->m_hits);
            ++m_gunIndex;
        }
        if (m_gunIndex >= m_guns.size()) {
            simulateTarget();
            ++m_targetIndex;
            m_gunIndex = 0;
        }
    }
}

void CoGunTraceAi::simulateTarget()
{
    TargetInfo* info = m_targets[m_targetIndex].get();
    // A lower score is a faster kill; the ascending sort puts the best target first.
    info->m_score = simulate(m_guns, info->m_target.get());
}

void CoGunTraceAi::pickTarget()
{
    if (!m_gunManager)
        return;
    // Walks the targets in their last sorted order; the first live target that is not a detached
    // piece wins.
    for (const StrongPtr<TargetInfo>& info : m_targets) {
        GameObject* go = info->m_target.get();
        if (!go || go->isDestroyed())
            continue;
        auto* piece = componentOf<CoPiece>(go);
        if (piece && !piece->m_attached)
            continue;
        // The pick time is moved only when the target actually changes, so keeping the same target
        // does not delay the next periodic pick.
        if (m_gunManager->m_target.get() != go) {
            Env* e = env();
            m_lastPickTime = e ? e->m_time : m_lastPickTime;
        }
        m_gunManager->m_target = go;
        return;
    }
}
