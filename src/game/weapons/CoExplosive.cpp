#include "weapons/CoExplosive.h"

#include "core/ComponentOf.h"
#include "core/Env.h"
#include "physical/WoPhysical.h"
#include "platform/Sound.h"
#include "ship/CoHealth.h"
#include "ship/CoPiece.h"
#include "ship/CoTeamOwned.h"
#include "ship/CoWeld.h"

#include <set>
#include <vector>

namespace {

GameObject* ancestorWith(GameObject* go, const std::string& elementName)
{
    for (; go; go = go->m_parent)
        if (go->hasComponent(elementName))
            return go;
    return nullptr;
}

// Objects are damaged in creation order, the same from run to run.
struct BySerial {
    bool operator()(GameObject* a, GameObject* b) const { return a->m_serial < b->m_serial; }
};

} // namespace

void CoExplosive::radialDamage(Env* env, int ignoreGroup, int team, Vec2 center, float radius, float damage,
                               std::string damageType)
{
    WoPhysical* world = env ? env->woPhysical() : nullptr;
    if (!world)
        return;
    std::vector<CircleQueryHit> hits;
    world->queryCircle(center, radius, ignoreGroup, hits);

    std::set<GameObject*, BySerial> chosen;
    // Keeps the chosen objects alive while the damage kills some of them.
    std::vector<StrongPtr<GameObject>> holds;
    auto choose = [&](GameObject* go) {
        if (chosen.insert(go).second)
            holds.emplace_back(go);
    };
    for (const CircleQueryHit& hit : hits) {
        GameObject* go = hit.object;
        if (!go || go->isDestroyed())
            continue;
        if (CoTeamOwned::teamOf(go) == team) {
            GameObject* pieceGo = ancestorWith(go, "piece");
            CoPiece* piece = pieceGo ? componentOf<CoPiece>(pieceGo) : nullptr;
            if (!piece || piece->m_attached)
                continue;
        }
        GameObject* healthGo = ancestorWith(go, "health");
        CoHealth* health = healthGo ? componentOf<CoHealth>(healthGo) : nullptr;
        if (!health)
            continue;
        if (damageType != "ice" && health->m_damageSpreader) {
            health->m_damagedEvent->fire();
            CoPiece* piece = componentOf<CoPiece>(healthGo);
            if (!piece)
                continue;
            for (const StrongPtr<GameObject>& weldGo : piece->getWelds()) {
                CoWeld* weld = componentOf<CoWeld>(weldGo.get());
                if (!weld)
                    continue;
                for (const StrongPtr<GameObject>& other : weld->m_pieces) {
                    if (!other || other->isDestroyed() || other.get() == healthGo)
                        continue;
                    CoHealth* otherHealth = componentOf<CoHealth>(other.get());
                    if (otherHealth && !otherHealth->m_damageSpreader)
                        choose(other.get());
                }
            }
            continue;
        }
        choose(healthGo);
    }

    float factorSum = 0;
    int damaged = 0;
    for (GameObject* go : chosen) {
        CoHealth* health = componentOf<CoHealth>(go);
        if (!health)
            continue;
        factorSum += health->applyDamage(damage, damageType);
        ++damaged;
    }
    if (damaged > 0 && factorSum / float(damaged) < 0.5f)
        playSfx("damageWeak");
}

HV_DEFINE_COMPONENT(CoExplosive) {}
