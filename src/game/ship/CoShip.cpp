/*
 * Keeps per-piece records for the ship, caches its bounding box per think pass, and cuts pieces
 * loose when welds no longer join them to the victory piece. think runs at order 100 and does a
 * pending save first, then a connectivity check if something marked it dirty. Names for new parts
 * come from a counter written back into the ship template, so saved ships keep names unique.
 * Saving and holding both store every builder-saved part into its template before the ship
 * template is written or frozen.
 */
#include "ship/CoShip.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/WoThinker.h"
#include "physical/CoShapeSource.h"
#include "ship/CoBuilderSaveable.h"
#include "ship/CoPiece.h"
#include "ship/CoWeld.h"

HV_DEFINE_COMPONENT(CoShip)
{
    m_addToTypeList = true;
    addProperty("nextId", &CoShip::m_nextId);
    addProperty("healthMultiplier", &CoShip::m_healthMultiplier);
}

void CoShip::start(int phase)
{
    registerThinker(100.0f);
}

void CoShip::think(float dt)
{
    if (m_saveRequested)
        saveTempl();
    if (m_connectivityDirty) {
        m_connectivityDirty = false;
        checkConnectivity();
    }
}

void CoShip::addPiece(GameObject* piece)
{
    if (!piece)
        return;
    // If several victory pieces are added, the last one is kept here.
    if (piece->hasComponent("victoryPiece"))
        m_victoryPiece = piece;
    m_pieceRecords.push_back(StrongPtr<ShipPieceData>(new ShipPieceData(piece)));
}

std::string CoShip::makeUniqueName(const std::string& base, bool save)
{
    // Example: base "gun" with m_nextId 2 gives "gun2" and leaves the counter at 3.
    std::string name = formatString("%s%d", base, m_nextId);
    ++m_nextId;
    if (GoTempl* t = m_owner ? m_owner->templ() : nullptr) {
        if (auto* coTempl = dynamic_cast<CoTemplProps*>(t->getOrCreateCoTempl(elementName()))) {
            coTempl->setValue<int>("nextId", m_nextId);
            // Marking the props as in the document makes the new counter part of the saved
            // template.
            coTempl->m_inDocument = true;
        }
    }
    if (save)
        m_saveRequested = true;
    return name;
}

const Rect& CoShip::getBounds()
{
    Env* e = env();
    float now = e ? e->m_time : 0.0f;
    uint64_t pass = e && e->m_woThinker ? e->m_woThinker->m_passes : 0;
    // Both the clock and the think-pass count must match; a change in either rebuilds the box.
    if (now == m_boundsTime && pass == m_boundsPass)
        return m_bounds;
    m_boundsTime = now;
    m_boundsPass = pass;
    m_bounds = Rect::empty();
    for (size_t i = 0; i < m_pieceRecords.size();) {
        ShipPieceData* record = m_pieceRecords[i].get();
        if (record && (!record->m_pieceGo || record->m_pieceGo->isDestroyed())) {
            // Records of gone pieces are erased while iterating, so i advances only when nothing
            // was erased.
            m_pieceRecords.erase(m_pieceRecords.begin() + std::ptrdiff_t(i));
            continue;
        }
        ++i;
        if (!record || !record->m_shapeSource || !record->m_shapeSource->shape())
            continue;
        // A piece cut loose stays in the box for 2 seconds: detached at 10.0, it is still counted
        // at 12.0 and dropped from 12.1 on.
        if (record->m_piece && !record->m_piece->m_attached && record->m_piece->m_detachTime + 2.0f < now)
            continue;
        CoPlacement* placement = record->m_pieceGo->getPlacement();
        if (!placement)
            continue;
        m_bounds = m_bounds.merged(record->m_shapeSource->shape()->bounds(placement->parallaxedTransform()));
    }
    return m_bounds;
}

void CoShip::checkConnectivity(bool keepGunless)
{
    PieceSet reached;
    std::vector<GameObject*> victory;
    m_owner->collectWithComponent("victoryPiece", victory);
    // Only the first victory piece found seeds the search; with none, nothing is reached and every
    // attached piece is cut loose.
    if (!victory.empty() && victory[0])
        collectConnected(reached, victory[0]);
    // With no gun among the reached pieces, the test below cuts every attached piece, reached or
    // not.
    bool hasGun = keepGunless || containsGun(reached);

    std::vector<GameObject*> found;
    m_owner->collectWithComponent(CoPiece::elementName(), found);
    // Disconnecting runs handlers; the objects are held across them.
    std::vector<StrongPtr<GameObject>> pieces(found.begin(), found.end());
    for (const StrongPtr<GameObject>& go : pieces) {
        CoPiece* piece = go->getComponentOrWarn<CoPiece>();
        // Only attached pieces are disconnected, so a repeated check leaves pieces that are
        // already loose alone.
        if (piece && piece->m_attached && (!reached.count(go.get()) || !hasGun))
            piece->disconnect();
    }
}

void CoShip::collectConnected(PieceSet& reached, GameObject* o)
{
    // The start is always walked; pieces met on welds only when alive and not reached yet.
    bool first = true;
    CoPiece::walkWelds(o, [&reached, &first](GameObject* go) -> CoPiece* {
        if (first) {
            first = false;
            reached.insert(go);
        } else if (go->isDestroyed() || !reached.insert(go).second) {
            return nullptr;
        }
        return go->getComponentOrWarn<CoPiece>();
    });
}

bool CoShip::containsGun(const PieceSet& reached)
{
    for (GameObject* go : reached)
        if (go && go->hasComponent("gun"))
            return true;
    return false;
}

void CoShip::storeParts()
{
    std::vector<GameObject*> found;
    m_owner->collectWithComponent(CoBuilderSaveable::elementName(), found);
    // Held strongly so the parts stay alive while storeToTempl runs.
    std::vector<StrongPtr<GameObject>> parts(found.begin(), found.end());
    for (const StrongPtr<GameObject>& part : parts)
        if (auto* saveable = part->getComponentOrWarn<CoBuilderSaveable>())
            saveable->storeToTempl();
}

void CoShip::holdFile(std::function<bool()> holds)
{
    storeParts();
    if (GoTempl* t = m_owner->templ())
        t->freezeFile(std::move(holds));
}

void CoShip::saveTempl()
{
    // Cleared before storing, so a save requested during storeParts waits for the next think.
    m_saveRequested = false;
    storeParts();
    // Said once the file is whole in its place, so that whoever reads the saved ship beside the
    // game knows when it may.
    if (GoTempl* t = m_owner->templ(); t && t->save())
        logFormat("ship", "saved %s", t->fullName());
}

void CoShip::reportUnplaceablePart(GameObject* part)
{
    // Only the first unplaceable part of a ship is reported; later ones are silent.
    if (m_unplaceableReported)
        return;
    m_unplaceableReported = true;
    reportError(formatString("Ship %s cannot place part %s: its transform has no inverse; the parts keep their "
                             "saved offsets",
                             m_owner ? m_owner->templName() : std::string(), part ? part->templName() : std::string()));
}
