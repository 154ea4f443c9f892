// The shipped ships, built as a first start does: every ship's joints are where the builder's
// rivet search puts them.
#include "builder/BuilderOverlapChecks.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/WoThinker.h"
#include "flow/CoCutscene.h"
#include "flow/CoGame.h"
#include "ship/CoShip.h"
#include "ship/CoWeld.h"

#include "support/ShippedGameTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {
// A joint by what it holds: the names of its pieces and whether it is a motor.
struct Joint {
    std::set<std::string> pieces;
    bool motor;
    bool operator<(const Joint& o) const { return pieces != o.pieces ? pieces < o.pieces : motor < o.motor; }
    bool operator==(const Joint& o) const { return pieces == o.pieces && motor == o.motor; }
};

std::string describe(const std::vector<Joint>& joints)
{
    std::string out;
    for (const Joint& j : joints) {
        out += j.motor ? "motor(" : "weld(";
        for (const std::string& p : j.pieces)
            out += p + " ";
        out += ") ";
    }
    return out;
}

class ShippedGrabTest : public ShippedGameTest {
protected:
    static CoGame* game() { return CoGame::find(g_currentEnv.get()); }
    // Starts the level of that index (its cutscene skipped) and returns the player's ship.
    static GameObject* enterLevel(int index)
    {
        game()->startLevel(index, true);
        mainLoop().runFrame();
        if (auto* cutscene = componentOf<CoCutscene>(g_currentEnv->findGo("/levels/cutscenes/base"))) {
            cutscene->onSkipPressed();
            for (int i = 0; i < 9 && game()->m_nextLevel.empty(); ++i)
                g_currentEnv->m_woThinker->think(0.25f);
            mainLoop().runFrame();
        }
        return g_currentEnv->findGo("/activeLevel/ship");
    }
    static std::vector<Joint> joints(GameObject* ship)
    {
        std::vector<GameObject*> found;
        ship->collectWithComponent("weld", found);
        std::vector<Joint> out;
        for (GameObject* w : found) {
            if (w->isDestroyed())
                continue;
            auto* weld = componentOf<CoWeld>(w);
            Joint j{{}, weld->m_isPeg};
            for (const StrongPtr<GameObject>& p : weld->m_pieces)
                j.pieces.insert(p->templName());
            out.push_back(j);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::vector<Joint> rivetSpots(GameObject* ship)
    {
        std::vector<GameObject*> pieces;
        ship->collectWithComponent("piece", pieces);
        std::vector<RivetSpot> spots;
        findRivetSpots(pieces, spots);
        std::vector<Joint> out;
        for (const RivetSpot& s : spots) {
            Joint j{{}, false};
            for (GameObject* p : s.pieces) {
            j.pieces.insert(p->templName());
            for (const std::string& parent : p->templ()->m_templs)
                j.motor = j.motor || parent.find("wheel") != std::string::npos;
        }
            out.push_back(j);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

};

// Every shipped ship, the player's and the enemy's of each level: the rivet search finds exactly
// the joints it is saved with, welds between the blocks and motors for the wheels.
TEST_F(ShippedGrabTest, EachShippedShipsRivetSpotsAreItsJoints)
{
    const struct {
        const char* path;
        std::vector<Joint> joints;
    } ships[] = {
        {"/activeLevel/ship",
         {{{"block2", "root"}, false},
          {{"block2", "wheel4"}, true},
          {{"block3", "root"}, false},
          {{"block3", "wheel5"}, true},
          {{"gun6", "root"}, false}}},
        {"/activeLevel/enemyShip000",
         {{{"block3", "root2"}, false},
          {{"block4", "root2"}, false},
          {{"block5", "root2"}, true},
          {{"block4", "gun9"}, false}}},
    };
    for (int level = 0; level < 3; ++level) {
        ASSERT_NE(enterLevel(level), nullptr) << level;
        for (const auto& s : ships) {
            GameObject* ship = g_currentEnv->findGo(s.path);
            ASSERT_NE(ship, nullptr) << level << " " << s.path;
            std::vector<Joint> expected = s.joints;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(describe(joints(ship)), describe(expected)) << level << " " << s.path;
            EXPECT_EQ(describe(rivetSpots(ship)), describe(expected)) << level << " " << s.path;
        }
    }
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

} // namespace
