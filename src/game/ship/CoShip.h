#pragma once
#include "base/Rect.h"
#include "core/ComponentDecl.h"
#include "ship/ShipPieceData.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

// The root of a ship: keeps one record per piece, saves the ship's template when the builder
// changes it, names new parts, knows the ship's box and, after a piece dies, cuts loose every
// piece no longer welded to the victory piece (or to no gun at all).
class CoShip : public Component {
    HV_COMPONENT(CoShip)
public:
    using PieceSet = std::unordered_set<GameObject*>;

    void start(int phase) override;
    void think(float dt) override;

    // Called by every piece at its start.
    void addPiece(GameObject* piece);
    void requestSave() { m_saveRequested = true; }
    // base + "nextId", counting on; the template keeps the counter and the ship saves next think,
    // unless save is false: the counter then goes to the file with the ship's next save.
    std::string makeUniqueName(const std::string& base, bool save = true);
    // The box of the pieces, attached ones and those cut loose in the last 2 seconds; worked
    // out at most once per pass.
    const Rect& getBounds();

    // Cuts loose every attached piece that no chain of welds joins to the victory piece, and,
    // when none of the joined ones is a gun, every piece (a ship left without a gun is beaten)
    // unless keepGunless.
    void checkConnectivity(bool keepGunless = false);
    // Adds o and every piece reached from it over welds; prunes the killed welds on the way.
    void collectConnected(PieceSet& reached, GameObject* o);
    static bool containsGun(const PieceSet& reached);
    // Stores every builder-saved part into its template, then writes the ship's template file.
    void saveTempl();
    // Keeps the ship's file as the ship stands now (every builder-saved part stored first) for as
    // long as `holds` answers true, which each save asks: every save meanwhile writes the ship as
    // it was, and the first save after the hold writes it as it then is. The builder holds it
    // while the player holds pieces of the ship, so that a game that ends meanwhile (killed,
    // crashed) starts again on the ship as it was before the hold.
    void holdFile(std::function<bool()> holds);

    // Reports a part that could not be placed relative to the ship, once per ship.
    void reportUnplaceablePart(GameObject* part);

    // Calls f for the record of every live piece, in order, dropping the records of pieces that
    // are gone on the way.
    template <class F>
    void forEachLivePieceRecord(F f)
    {
        for (size_t i = 0; i < m_pieceRecords.size();) {
            ShipPieceData* rec = m_pieceRecords[i].get();
            GameObject* go = rec ? rec->m_pieceGo.get() : nullptr;
            if (!go || go->isDestroyed()) {
                m_pieceRecords.erase(m_pieceRecords.begin() + std::ptrdiff_t(i));
                continue;
            }
            ++i;
            f(*rec);
        }
    }

    int m_nextId = 2;
    float m_healthMultiplier = 1.0f;

    bool m_connectivityDirty = false;
    bool m_saveRequested = false;
    StrongPtr<GameObject> m_victoryPiece;
    std::vector<StrongPtr<ShipPieceData>> m_pieceRecords;
    Rect m_bounds;
    float m_boundsTime = -1.0f;
    // The think pass the box was made in: the clock alone repeats its values after a reset.
    uint64_t m_boundsPass = UINT64_MAX;

private:
    // Writes every builder-saved part's place and layer into its template.
    void storeParts();
    bool m_unplaceableReported = false;
};
using CoTemplCoShip = CoTemplOf<CoShip>;
