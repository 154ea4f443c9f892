// A battle of two small ships decided by deaths through hit points and cut welds, up to the
// closing sounds and the menu.
#include "ShipLevel.h"

#include "core/CoAnimator.h"
#include "core/ComponentOf.h"
#include "flow/CoLevelLogic.h"
#include "platform/Sound.h"
#include "ship/CoCrewMan.h"
#include "render/CoTextRender.h"
#include "ship/CoHealth.h"
#include "support/ErrorCapture.h"
#include "support/SoundSpy.h"

#include <gtest/gtest.h>

using namespace shipTest;

namespace {

// Team 0 ("player"): a victory piece with two guns welded to it and a crew man. Team 1
// ("enemy"): a victory piece with one gun. A HUD object and the two menus.
std::string battleXml()
{
    auto ship = [](const std::string& name, int team, float x, const std::string& children) {
        return "<go name=\"" + name + "\"><placement><transform><translate>" + std::to_string(x) +
               ", 300</translate></transform></placement><ship/><teamOwned><teamId>" + std::to_string(team) +
               "</teamId></teamOwned>" + children + "</go>";
    };
    const std::string gun = "<gun/>";
    return "<gos><go name=\"logic\"><levelLogic/><debrisManager/></go><go name=\"hud\"><placement/></go>" +
           ship("player", 0, 300,
                part("v", "solid", 0, 0, "<victoryPiece/>") + part("g1", "solid", -40, 0, gun) +
                    part("g2", "solid", 40, 0, gun) + weldOf("w1", "weld", -20, 0, {"v", "g1"}) +
                    weldOf("w2", "weld", 20, 0, {"v", "g2"}) + "<go name=\"man\"><placement/><animator/><crewMan/></go>") +
           ship("enemy", 1, 800,
                part("v", "solid", 0, 0, "<victoryPiece/>") + part("g", "solid", 40, 0, gun) +
                    weldOf("w", "weld", 20, 0, {"v", "g"})) +
           "</gos>";
}

// The menus, each marked by a child and with the line that says how the battle ended; the fail
// menu with its two buttons.
const char* kVictoryMenu = R"(<gos><go name="menu"><placement/><go name="won"><placement/></go>
  <go name="labelReason"><placement/><textRender/></go></go></gos>)";
const char* kFailMenu = R"(<gos><go name="menu"><placement/><go name="lost"><placement/></go>
  <go name="labelReason"><placement/><textRender/></go>
  <go name="buttonRetry"><placement/><shapeSource><shape><circle><radius>9</radius></circle></shape></shapeSource>
    <uiTarget/><uiButton/></go>
  <go name="buttonQuit"><placement/><shapeSource><shape><circle><radius>9</radius></circle></shape></shapeSource>
    <uiTarget/><uiButton/></go>
</go></gos>)";

struct Step {
    const char* ship;
    const char* piece;
    bool cut; // cut off from its ship rather than killed
    float clock;
};

} // namespace

TEST(BattleEnd, DeathsDecideTheBattleOnceAndTheEndFollowsOnTheWholeSecond)
{
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool decided;
        int loser;
        int endTime;
        // What the menu says of how the battle ended.
        const char* reason;
    } cases[] = {
        {"the enemy's last victory piece", {{"enemy", "v", false, 10.4f}}, true, 1, 12, "$(winCore)"},
        {"a killing blow late in the second", {{"enemy", "v", false, 35.7f}}, true, 1, 37, "$(winCore)"},
        {"the enemy's last gun", {{"enemy", "g", false, 10.4f}}, true, 1, 12, "$(winGuns)"},
        {"the player's victory piece", {{"player", "v", false, 10.4f}}, true, 0, 12, "$(failCore)"},
        {"a gun while another is attached", {{"player", "g2", false, 10.4f}}, false, -1, 0, ""},
        {"the last attached gun", {{"player", "g2", false, 10.4f}, {"player", "g1", false, 10.6f}}, true, 0, 12,
         "$(failGuns)"},
        {"the other gun already cut off", {{"player", "g2", true, 10.4f}, {"player", "g1", false, 10.4f}}, true, 0,
         12, "$(failGuns)"},
        {"a second death after the decision",
         {{"enemy", "v", false, 10.4f}, {"player", "v", false, 11.5f}, {"player", "g1", false, 11.5f}},
         true, 1, 12, "$(winCore)"},
    };
    initSound();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stopMusic();
        // The menus' lines have no font here: their reports are not this test's.
        ErrorCapture errors;
        ShipLevel level;
        level.putTemplates("templs/pauseMenus/victory/menu.xml", kVictoryMenu);
        level.putTemplates("templs/pauseMenus/fail/menu.xml", kFailMenu);
        level.load(battleXml());
        CoLevelLogic* logic = CoLevelLogic::find(level.env.get());
        ASSERT_NE(logic, nullptr);
        StrongPtr<GameObject> hud(level.go("hud"));
        logic->m_battleHud = hud;
        GameObject* man = level.go("player")->findChild("man");
        std::vector<std::string> manAnims;
        componentOf<CoAnimator>(man)->m_play = [&manAnims](AnimPlayParams* p) { manAnims.push_back(p->name); };

        SoundSpy sounds({"killingBlow", "battleWon", "battleLost", "pieceBreak"});
        bool decided = false;
        for (const Step& s : c.steps) {
            level.env->m_time = s.clock;
            StrongPtr<GameObject> piece(level.go(s.ship)->findChild(s.piece));
            if (s.cut)
                piece->getComponentOrWarn<CoPiece>()->disconnect();
            else
                piece->getComponentOrWarn<CoHealth>()->takeDamage(1000, "normal");
            if (logic->m_battleOver && !decided) {
                decided = true;
                // The deciding blow: at once, and the HUD goes with it.
                EXPECT_EQ(sounds.count("killingBlow"), 1);
                EXPECT_TRUE(hud->isDestroyed());
                EXPECT_EQ(logic->m_battleHud, nullptr);
            }
        }
        EXPECT_EQ(logic->m_battleOver, c.decided);
        EXPECT_EQ(logic->m_loserTeam, c.loser);
        EXPECT_EQ(logic->m_endTime, c.endTime);
        EXPECT_EQ(sounds.count("killingBlow"), c.decided ? 1 : 0);
        // A side beaten by the loss of its guns gives up.
        const bool gaveUp = std::string(c.reason) == "$(failGuns)";
        EXPECT_EQ(componentOf<CoCrewMan>(man)->m_surrendered, gaveUp);
        EXPECT_EQ(manAnims, gaveUp ? std::vector<std::string>{"surrender"} : std::vector<std::string>{});
        if (!c.decided) {
            EXPECT_FALSE(hud->isDestroyed());
            continue;
        }

        // Nothing before the end time, then the closing sounds, music and menu at once.
        level.env->m_time = float(c.endTime) - 0.05f;
        logic->think(0.0f);
        EXPECT_EQ(sounds.count("battleWon") + sounds.count("battleLost"), 0);
        level.env->m_time = float(c.endTime);
        logic->think(0.0f);
        EXPECT_EQ(logic->m_endTime, 0);
        const bool won = c.loser != 0;
        EXPECT_EQ(sounds.count(won ? "battleWon" : "battleLost"), 1);
        EXPECT_EQ(sounds.count(won ? "battleLost" : "battleWon"), 0);
        EXPECT_EQ(currentMusicName(), won ? "mBattleWon" : "mBattleLost");
        GameObject* menu = level.go("menu");
        ASSERT_NE(menu, nullptr);
        EXPECT_NE(menu->findChild(won ? "won" : "lost"), nullptr);
        EXPECT_EQ(menu->m_state, GameObject::Initialised);
        auto* reason = componentOf<CoTextRender>(menu->findChild("labelReason"));
        ASSERT_NE(reason, nullptr);
        EXPECT_EQ(reason->m_text, c.reason);
        // Only once.
        logic->think(0.0f);
        EXPECT_EQ(sounds.count(won ? "battleWon" : "battleLost"), 1);
    }
    stopMusic();
}
