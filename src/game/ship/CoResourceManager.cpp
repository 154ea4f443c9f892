/*
 * Counts the material and gun costs of the player ship's live pieces on each think pass until the
 * battle starts, and checks a piece template's costs against the player data's maxima. think
 * stores the totals and fires m_changedEvent only when they change. checkCost reads those stored
 * totals, so it does not yet see a piece added since the last pass.
 */
#include "ship/CoResourceManager.h"

#include "base/Format.h"
#include "core/ComponentOf.h"
#include "core/GoTempl.h"
#include "flow/CoDirector.h"
#include "flow/CoPlayerData.h"
#include "ship/CoPiece.h"
#include "ship/CoShip.h"
#include "ship/CoTeamOwned.h"
#include "ship/ShipPieceData.h"

HV_DEFINE_COMPONENT(CoResourceManager) {}

CoResourceManager::CoResourceManager() : m_changedEvent(new Event) {}

void CoResourceManager::start(int phase)
{
    registerThinker(2.0f);
}

void CoResourceManager::onKill()
{
    m_changedEvent->m_handlers.clear();
}

void CoResourceManager::think(float dt)
{
    // The totals at the start of the battle are what the level is graded on.
    if (CoDirector::isBattleRunning(env()))
        return;
    // Only team 0, the player's side, is counted; other ships keep totals of 0.
    if (CoTeamOwned::teamOf(m_owner) != 0)
        return;
    CoShip* ship = componentOf<CoShip>(m_owner);
    if (!ship) {
        // Report the missing ship once rather than every pass.
        if (!m_shipMissingReported) {
            m_shipMissingReported = true;
            m_owner->getComponentOrWarn<CoShip>();
        }
        return;
    }
    int material = 0;
    int guns = 0;
    ship->forEachLivePieceRecord([&](ShipPieceData& rec) {
        if (CoPiece* piece = rec.m_piece) {
            // Each addition goes through float and truncates toward zero: 3 plus a cost of 2.5
            // gives 5.
            material = int(float(material) + piece->m_costMaterial);
            guns = int(float(guns) + piece->m_costGun);
        }
    });
    // Unchanged totals fire nothing, so listeners run only when the sum moves.
    if (material == m_usedMaterial && guns == m_usedGuns)
        return;
    m_usedMaterial = material;
    m_usedGuns = guns;
    m_changedEvent->fire();
}

std::string CoResourceManager::checkCost(GoTempl* pieceTempl)
{
    int cost = 0;
    int gunCost = 0;
    if (pieceTempl) {
        auto* templ = dynamic_cast<CoTemplCoPiece*>(pieceTempl->getOrCreateCoTempl(CoPiece::elementName()));
        // A cost the template chain never sets counts as 0.
        if (templ && templ->isSetInherited("costMaterial"))
            cost = int(templ->costMaterial());
        if (templ && templ->isSetInherited("costGun"))
            gunCost = int(templ->costGun());
    }
    int maxMaterial = 0;
    int maxGuns = 0;
    // Without player data both maxima stay 0, so any positive cost fails.
    if (GameObject* dataGo = CoPlayerData::get(env()))
        if (auto* data = dataGo->getComponentOrWarn<CoPlayerData>()) {
            maxMaterial = data->getMaxMaterial();
            maxGuns = data->getMaxGuns();
        }
    // Example: max 20, used 18, cost 5: 5 exceeds 2, giving "Requires 3 more material". Material
    // is checked first, so only that shortfall is reported.
    if (cost > maxMaterial - m_usedMaterial)
        return formatString("Requires %d more material", m_usedMaterial + cost - maxMaterial);
    if (gunCost > maxGuns - m_usedGuns)
        return "Requires 1 more gun slot";
    return "";
}
