// A tuning aid, not a test: fights the battles named in HV_FIGHTS ("level:left:ai" items, left one of
// start, gun, prev; ai one of player, enemy; separated by commas) and prints a row for each, with a
// trace of both ships every few seconds when HV_TRACE is set.
#include "ShippedBattles.h"

#include "ship/CoHealth.h"
#include "ship/CoPiece.h"
#include "weapons/CoGunManager.h"
#include "weapons/CoGun.h"

#include <cstdlib>
#include <sstream>

namespace {

class ShippedBattleTable : public ShippedBattles {
protected:
    // HV_TREE names another tree to take "objects" and "assets" from (a variant of the data).
    static void SetUpTestSuite() { startShippedGameOverTreeOfEnv(); }
    static std::vector<GameObject*> liveShips()
    {
        std::vector<GameObject*> ships;
        for (auto& go : g_currentEnv->gosWithComponent("ship"))
            if (go && !go->isDestroyed())
                ships.push_back(go.get());
        return ships;
    }
    static std::string describe(GameObject* ship)
    {
        char buf[256];
        auto* s = componentOf<CoShip>(ship);
        GameObject* v = s ? s->m_victoryPiece.get() : nullptr;
        auto* h = v ? componentOf<CoHealth>(v) : nullptr;
        auto* p = v ? componentOf<CoPiece>(v) : nullptr;
        std::vector<GameObject*> guns, pieces;
        ship->collectWithComponent("gun", guns);
        ship->collectWithComponent("piece", pieces);
        int liveGuns = 0, attached = 0;
        for (GameObject* g : guns)
            if (auto* gp = componentOf<CoPiece>(g); gp && gp->isAttached())
                ++liveGuns;
        for (GameObject* g : pieces)
            if (auto* gp = componentOf<CoPiece>(g); gp && gp->isAttached())
                ++attached;
        auto* ai = componentOf<CoEnemyShipAi>(ship);
        auto* gm = componentOf<CoGunManager>(ship);
        std::snprintf(buf, sizeof buf, "x=%7.0f y=%5.0f hp=%5.0f%s guns=%d pieces=%d st=%d tgt=%s", v ? goPosition(v).m[0] : 0.f,
                      v ? goPosition(v).m[1] : 0.f, h ? h->m_hp : -1.f, p && !p->isAttached() ? "(off)" : "", liveGuns, attached,
                      ai ? ai->m_state : -9, gm && gm->m_target ? gm->m_target->templName().c_str() : "-");
        return buf;
    }
};

TEST_F(ShippedBattleTable, Fight)
{
    const char* fights = std::getenv("HV_FIGHTS");
    const bool trace = std::getenv("HV_TRACE") != nullptr;
    std::stringstream all(fights ? fights : "");
    std::string item;
    while (std::getline(all, item, ',')) {
        int level = 0;
        char left[16] = {}, ai[16] = {};
        if (std::sscanf(item.c_str(), "%d:%15[^:]:%15s", &level, left, ai) != 3)
            continue;
        Left l = std::string(left) == "start" ? Left::Start : std::string(left) == "gun" ? Left::StartWithGun : Left::EarlierEnemy;
        Ai a = std::string(ai) == "enemy" ? Ai::Enemy : Ai::Player;
        if (!trace) {
            fight(level, l, a);
            for (GameObject* ship : liveShips())
                std::printf("    end %s\n", describe(ship).c_str());
            continue;
        }
        s_trace = [](float t) {
            if (int(t * 60 + 0.5f) % (std::getenv("HV_EVERY") ? std::atoi(std::getenv("HV_EVERY")) : 300) != 0)
                return;
            std::printf("  t=%5.1f", t);
            for (GameObject* s : liveShips())
                std::printf(" | %s", describe(s).c_str());
            std::printf("\n");
        };
        fight(level, l, a);
        s_trace = nullptr;
    }
}

// HV_SPOTS: template paths, separated by commas; prints each ship's rivet spots, as the builder
// finds them, in the ship's own frame.
TEST_F(ShippedBattleTable, Spots)
{
    const char* templPaths = std::getenv("HV_SPOTS");
    if (!templPaths)
        return;
    enterLevel(0);
    std::stringstream all(templPaths);
    std::string path;
    while (std::getline(all, path, ',')) {
        GoTempl* templ = g_currentEnv->findTempl(path);
        ASSERT_NE(templ, nullptr) << path;
        StrongPtr<GameObject> ship = templ->instantiate(g_currentEnv->getEnvDir("/activeLevel"), false);
        ship->getPlacement()->setTransform(makeTranslation(Vec2(0, -3000)));
        ship->init();
        std::vector<GameObject*> pieces;
        ship->collectWithComponent("piece", pieces);
        std::vector<RivetSpot> spots;
        findRivetSpots(pieces, spots);
        for (const RivetSpot& s : spots) {
            std::printf("SPOT %s %g %g", path.c_str(), s.centre.m[0], s.centre.m[1] + 3000);
            for (GameObject* p : s.pieces)
                std::printf(" %s", p->templName().c_str());
            std::printf("\n");
        }
        ship->kill();
    }
}
} // namespace
