/*
 * Tests how a team is resolved for game objects and when a lost victory piece or a lost gun ends
 * the battle. Each case loads its own ShipLevel from XML built by the helpers below. Victory piece
 * deaths come from CoHealth damage, while gun deaths are driven by calling CoLevelLogic directly.
 * Results are read from the logic's battle fields and from the sounds a SoundSpy records.
 */
#include "ShipLevel.h"

#include "core/ComponentOf.h"
#include "flow/CoLevelLogic.h"
#include "ship/CoHealth.h"
#include "ship/CoTeamOwned.h"
#include "support/ErrorCapture.h"
#include "support/SoundSpy.h"

#include <gtest/gtest.h>

using namespace shipTest;

namespace {
// Builds a teamOwned fragment to splice into ship or piece XML; team(1) gives
// "<teamOwned><teamId>1</teamId></teamOwned>".
std::string team(int id)
{
    return "<teamOwned><teamId>" + std::to_string(id) + "</teamId></teamOwned>";
}

// The object at a path of child names below the level.
GameObject* at(ShipLevel& level, std::initializer_list<const char*> path)
{
    // The first name is looked up at the level's top through level.go, and each later name through
    // findChild of the object found before it.
    GameObject* go = nullptr;
    for (const char* name : path)
        go = go ? go->findChild(name) : level.go(name);
    return go;
}

// A ship of a team at (x, 300) with the given pieces and welds.
std::string teamShip(const std::string& name, int id, float x, const std::string& children)
{
    // std::to_string writes the x coordinate with six decimals, so 300 becomes "300.000000, 300".
    return "<go name=\"" + name + "\"><placement><transform><translate>" + std::to_string(x) +
           ", 300</translate></transform></placement><ship/>" + team(id) + children + "</go>";
}

std::string victory(const std::string& name, float x)
{
    // A "solid" part at (x, 0) inside its ship that carries a victoryPiece component.
    return part(name, "solid", x, 0, "<victoryPiece/>");
}

// Holds the level logic that decides battles; the test without it checks that a death still goes
// through.
const char* kLogic = "<go name=\"logic\"><levelLogic/><debrisManager/></go>";
} // namespace

TEST(CoTeamOwned, TeamsComeFromTheNearestTemplateValueOrTheAncestors)
{
    struct Case {
        const char* name;
        std::string xml;
        std::initializer_list<const char*> path;
        int expected;
    };
    // The ship "s" of team 1 is left open so that each case can add its children and close it.
    const std::string ship1 = "<go name=\"s\">" + team(1);
    // Negative ids are never kept: -4 on a parentless ship resolves to -1, and -10 under a team-1
    // ship resolves to 1.
    const Case cases[] = {
        {"unset under team 1", ship1 + "<go name=\"p\"><teamOwned/><go name=\"c\"/></go></go>", {"s", "p"}, 1},
        {"plain child of it", ship1 + "<go name=\"p\"><teamOwned/><go name=\"c\"/></go></go>", {"s", "p", "c"}, 1},
        {"own team kept", ship1 + "<go name=\"p\">" + team(3) + "<go name=\"c\"/></go></go>", {"s", "p", "c"}, 3},
        {"negative without parent", "<go name=\"s\">" + team(-4) + "</go>", {"s"}, -1},
        {"friendly-fire team under team 1", ship1 + "<go name=\"p\"><go name=\"c\">" + team(-10) + "</go></go></go>",
         {"s", "p", "c"}, 1},
        {"no team anywhere", "<go name=\"s\"><go name=\"p\"/></go>", {"s", "p"}, -1},
    };
    for (const Case& c : cases) {
        ShipLevel level;
        level.load("<gos>" + c.xml + "</gos>");
        GameObject* go = at(level, c.path);
        ASSERT_NE(go, nullptr) << c.name;
        EXPECT_EQ(CoTeamOwned::teamOf(go), c.expected) << c.name;
        // Only objects with their own component are checked, and their stored m_teamId must equal
        // the resolved team.
        if (auto* own = componentOf<CoTeamOwned>(go)) {
            EXPECT_EQ(own->m_teamId, c.expected) << c.name;
        }
    }
    // A null object counts as teamless, which is -1.
    EXPECT_EQ(CoTeamOwned::teamOf(nullptr), -1);
}

TEST(CoVictoryPiece, OnlyTheLastVictoryPieceOfATeamDecidesTheBattleOnce)
{
    ShipLevel level;
    level.load("<gos>" + std::string(kLogic) + teamShip("a", 1, 300, victory("v1", 0) + victory("v2", 40)) +
               teamShip("b", 0, 800, victory("v", 0)) + "</gos>");
    // The clock is set so that the battle's end time can be checked; it is expected to be 37
    // below.
    level.env->m_time = 35.7f;
    CoLevelLogic* logic = CoLevelLogic::find(level.env.get());
    ASSERT_NE(logic, nullptr);
    // Strong references keep both pieces inspectable after they are destroyed.
    StrongPtr<GameObject> v1(at(level, {"a", "v1"})), v2(at(level, {"a", "v2"}));

    SoundSpy sounds({"killingBlow", "pieceBreak"});
    bool aliveAtBlow = false, listedAtBlow = false;
    // At the killing blow, this records whether v2 is still alive and still listed with the
    // victoryPiece objects, so the blow must come before the last piece is removed.
    sounds.m_onPlay = [&](const std::string& name) {
        if (name != "killingBlow")
            return;
        aliveAtBlow = !v2->isDestroyed();
        for (const StrongPtr<GameObject>& go : level.env->gosWithComponent("victoryPiece"))
            listedAtBlow = listedAtBlow || go == v2;
    };

    // Team 1 still has v2.
    v1->getComponentOrWarn<CoHealth>()->takeDamage(1000, "normal");
    EXPECT_TRUE(v1->isDestroyed());
    EXPECT_FALSE(logic->m_battleOver);
    EXPECT_EQ(sounds.count("killingBlow"), 0);

    // v2 is team 1's last victory piece, so this kill decides the battle.
    v2->getComponentOrWarn<CoHealth>()->takeDamage(1000, "normal");
    EXPECT_TRUE(v2->isDestroyed());
    EXPECT_EQ(sounds.count("killingBlow"), 1);
    EXPECT_TRUE(aliveAtBlow);
    EXPECT_TRUE(listedAtBlow);
    EXPECT_TRUE(logic->m_battleOver);
    EXPECT_EQ(logic->m_loserTeam, 1);
    EXPECT_EQ(logic->m_endTime, 37);

    // The decided battle stays decided: a further kill or the other side's loss changes nothing.
    v2->kill();
    // Team 0's loss is reported directly, which shows that a second loser is ignored.
    logic->onVictoryPieceDeath(at(level, {"b", "v"}));
    EXPECT_EQ(sounds.count("killingBlow"), 1);
    EXPECT_EQ(logic->m_loserTeam, 1);
    EXPECT_EQ(logic->m_endTime, 37);
}

TEST(CoVictoryPiece, WithoutALevelLogicTheDeathGoesOn)
{
    ShipLevel level;
    level.load("<gos>" + teamShip("a", 1, 300, victory("v", 0)) + "</gos>");
    SoundSpy sounds({"pieceBreak", "killingBlow"});
    StrongPtr<GameObject> v(at(level, {"a", "v"}));
    v->getComponentOrWarn<CoHealth>()->takeDamage(1000, "normal");
    EXPECT_TRUE(v->isDestroyed());
    // Without level logic only the break sound plays, and no killing blow.
    EXPECT_EQ(sounds.m_played, std::vector<std::string>{"pieceBreak"});
}

TEST(CoLevelLogic, ATeamLosesWithItsLastGunStillOnItsShip)
{
    struct Case {
        const char* name;
        // The other guns beside the dying "g" (team 1): team, attached.
        std::vector<std::pair<int, bool>> others;
        bool decided;
    };
    // Only a team-1 gun that is still attached keeps team 1 in the battle.
    const Case cases[] = {
        {"another attached gun", {{1, true}}, false},
        {"the other gun cut loose", {{1, false}}, true},
        {"only the enemy's gun", {{0, true}}, true},
        {"a loose one and an attached one", {{1, false}, {1, true}}, false},
    };
    for (const Case& c : cases) {
        ShipLevel level;
        std::string own = part("g", "block", 0, 0, "<gun/>"), enemy;
        for (size_t i = 0; i < c.others.size(); ++i) {
            // The extra guns sit 40 apart (40, 80, and so on), clear of "g" at 0.
            std::string gun = part("o" + std::to_string(i), "block", 40.0f * float(i + 1), 0, "<gun/>");
            (c.others[i].first == 1 ? own : enemy) += gun;
        }
        level.load("<gos>" + std::string(kLogic) + teamShip("a", 1, 300, own) + teamShip("b", 0, 800, enemy) + "</gos>");
        for (size_t i = 0; i < c.others.size(); ++i) {
            GameObject* ship = level.go(c.others[i].first == 1 ? "a" : "b");
            // m_attached is overwritten after loading, so each case sets its own attachment.
            ship->findChild("o" + std::to_string(i))->getComponentOrWarn<CoPiece>()->m_attached = c.others[i].second;
        }
        SoundSpy sounds({"killingBlow"});
        CoLevelLogic* logic = CoLevelLogic::find(level.env.get());
        logic->onGunDeath(at(level, {"a", "g"}));
        EXPECT_EQ(logic->m_battleOver, c.decided) << c.name;
        EXPECT_EQ(sounds.count("killingBlow"), c.decided ? 1 : 0) << c.name;
        if (c.decided) {
            EXPECT_EQ(logic->m_loserTeam, 1) << c.name;
        }
    }

    // A gun without a piece is on no ship: the lookup reports it, and it keeps no team in the battle.
    ShipLevel level;
    level.load("<gos>" + std::string(kLogic) +
               teamShip("a", 1, 300, part("g", "block", 0, 0, "<gun/>") + "<go name=\"bare\"><placement/><gun/></go>") +
               "</gos>");
    CoLevelLogic* logic = CoLevelLogic::find(level.env.get());
    // Collects the warning that getComponentOrWarn raises for the bare gun, which has no piece.
    ErrorCapture errors;
    logic->onGunDeath(at(level, {"a", "g"}));
    EXPECT_TRUE(logic->m_battleOver);
    EXPECT_EQ(logic->m_loserTeam, 1);
    EXPECT_TRUE(errors.contains("Requested missing component piece"));
}
