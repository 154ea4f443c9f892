/*
 * Exercises the ship battle AI on pieces built from the shipped template files. One test builds
 * two mirrored ships and fights twice with the same seed. Each run must end the battle and log a
 * state 0 line, and both runs must tell byte-identical stories. The other test loads the shipped
 * player and enemy ships and checks, for each enemy, the throttle direction and size each AI state
 * sets. It also checks the held-back driver that shares the AI's scales, and which pieces can be
 * aimed at.
 */
#include "ai/CoEnemyShipAi.h"
#include "ai/CoPlayerShipAi.h"
#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "flow/CoLevelLogic.h"
#include "os/Random.h"
#include "ship/ShipLevel.h"
#include "ship/CoHealth.h"
#include "support/ShippedFile.h"
#include "support/DirectorPhases.h"
#include "support/LogRecorder.h"
#include "ship/CoPowerManager.h"
#include "weapons/CoGunManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Two ships of the game's own pieces on wide flat ground, each a core, a block, a wheel on a
// motor and two cannons, driven and aimed by the battle AI: the player's ship "blue" on the
// left, the enemy "red" mirrored on the right, close enough for the cannons to find each other.
struct AiBattle : ShipLevel {
    // Templates are registered before load because every piece below is created from them by its
    // templs path; the ground is a density-0 box 18000 wide and 40 tall centred at y 400.
    AiBattle()
    {
        for (const char* file : {"templs/ship/pieces/base/base.xml", "templs/ship/pieces/guns/guns.xml",
                                 "templs/ship/pieces/blocks/blocks.xml", "templs/ship/pieces/wheels/wheels.xml",
                                 "templs/ship/weld.xml", "templs/weapons/charges.xml", "templs/vfx/cannon.xml",
                                 "templs/vfx/simpleExplosion.xml", "templs/game/game.xml"})
            putTemplates(file, shippedFile(file));
        // Blue sits at x 0 as team 0, red at x 600 as team 1, mirrored and given an enemyShipAi
        // with start direction -1; both also carry gunTraceAi and playerShipAi.
        load("<gos><go name=\"logic\"><levelLogic/><debrisManager/></go>"
             "<go name=\"ground\"><placement><transform>" + translate(0, 400) + "</transform></placement>"
             "<shapeSource><density>0</density><shape><convexPoly><vertices><entry>-9000, -20</entry>"
             "<entry>9000, -20</entry><entry>9000, 20</entry><entry>-9000, 20</entry></vertices></convexPoly>"
             "</shape></shapeSource><body><collideBelong><entry>groundPhysical</entry></collideBelong>"
             "<collideWith><entry>shipPhysical</entry><entry>bulletPhysical</entry></collideWith></body></go>" +
             ship("blue", 0, 0, "", "<gunTraceAi/><playerShipAi/>") +
             ship("red", 1, 600, "<xmirror/>",
                  "<gunTraceAi/><playerShipAi/><enemyShipAi><startDirection>-1</startDirection></enemyShipAi>") +
             "</gos>");
    }

    // Rooted at (x, 225) with the optional mirror inside its transform; pieces are children placed
    // by offset: core at (0, 0), block left of it at (-100, 0), wheel under it at (0, 100),
    // cannons above core and block.
    static std::string ship(const std::string& name, int team, float x, const std::string& mirror,
                            const std::string& ais)
    {
        auto child = [](const std::string& n, const std::string& templ, float dx, float dy,
                        const std::string& inner = "") {
            return "<go name=\"" + n + "\" templs=\"/templs/ship/" + templ + "\"><placement><childOffset>" +
                   translate(dx, dy) + "</childOffset></placement>" + inner + "</go>";
        };
        // Serves the welds and the motor alike, each placed between the two siblings it joins,
        // named through the parent. prefix: w1 at (0, -50) lies midway between core (0, 0) and
        // left (0, -100).
        auto joint = [&](const std::string& n, const char* templ, float dx, float dy, const char* a, const char* b) {
            return child(n, templ, dx, dy,
                         std::string("<weld><pieces><entry>parent.") + a + "</entry><entry>parent." + b +
                             "</entry></pieces></weld>");
        };
        return "<go name=\"" + name + "\"><placement><transform>" + translate(x, 225) + mirror +
               "</transform></placement><ship/><gunManager/><powerManager/><teamOwned><teamId>" +
               std::to_string(team) + "</teamId></teamOwned>" + ais + child("core", "pieces/base/root", 0, 0) +
               child("below", "pieces/blocks/woodBlock", -100, 0) + child("wheel", "pieces/wheels/wheel", 0, 100) +
               child("left", "pieces/guns/cannon", 0, -100) + child("right", "pieces/guns/cannon", -100, -100) +
               joint("w1", "weld", 0, -50, "core", "left") + joint("w2", "weld", -100, -50, "below", "right") +
               joint("w3", "weld", -50, 0, "core", "below") + joint("m1", "motor", 0, 100, "core", "wheel") + "</go>";
    }

    // Fights the battle out; the story of it: every second the cores' x and hit points and each
    // ship's target,
    // then the enemy AI's states and the end.
    std::string fight(int maxSeconds)
    {
        CoLevelLogic* logic = CoLevelLogic::find(env.get());
        LogRecorder states("enemyShipAi");
        DirectorPhases::setPhase(env.get(), "battleIntro");
        run(60);
        DirectorPhases::setPhase(env.get(), "battle");
        std::ostringstream story;
        int pass = 0;
        // Each pass runs one frame and 60 make a second; the loop stops at the limit or once the
        // level logic marks the battle over, leaving pass as the frames fought.
        for (; pass < maxSeconds * 60 && !logic->m_battleOver; ++pass) {
            run(1);
            // Snapshots fall on passes 0, 60, 120 and so on, so the first comes right after the
            // first battle frame.
            if (pass % 60 != 0)
                continue;
            for (const char* side : {"blue", "red"}) {
                GameObject* s = go(side);
                GameObject* target = componentOf<CoGunManager>(s)->m_target.get();
                GameObject* core = s->findChild("core");
                auto* health = componentOf<CoHealth>(core);
                // A missing target prints as a dash and a core without health as hp 0, so every
                // second still gives a line for both ships.
                story << side << " " << goPosition(core).m[0] << " hp " << (health ? health->m_hp : 0) << " "
                      << (target ? target->templName() : "-") << "; ";
            }
            story << "\n";
        }
        // The recorded enemy AI texts follow the per-second lines, so a changed state sequence
        // also changes the story.
        for (const std::string& t : states.texts())
            story << t << "\n";
        story << "over " << logic->m_battleOver << " after " << pass << " loser " << logic->m_loserTeam << "\n";
        return story.str();
    }
};

} // namespace

TEST(BattleAi, TwoShipsFightItOutTheSameWayEveryRun)
{
    DirectorPhases phases;
    std::string first;
    for (int run = 0; run < 2; ++run) {
        // The same seed and a fresh level before each run make both fights draw the same random
        // numbers, so the whole story, log lines included, must repeat exactly.
        os::srand(1234);
        AiBattle level;
        std::string story = level.fight(240);
        EXPECT_NE(story.find("over 1"), std::string::npos) << story;
        EXPECT_NE(story.find("state 0"), std::string::npos) << story;
        if (run == 0)
            first = story;
        else
            EXPECT_EQ(story, first);
    }
}

TEST(BattleAi, ShippedShipsCarryTheirAis)
{
    ShipLevel level;
    // Beyond the battle's files this loads the rifle, the sample player ship and the enemy ships.
    for (const char* file : {"templs/ship/pieces/base/base.xml", "templs/ship/pieces/guns/guns.xml",
                             "templs/ship/pieces/guns/rifle.xml", "templs/ship/pieces/blocks/blocks.xml", "templs/ship/pieces/wheels/wheels.xml",
                             "templs/ship/weld.xml", "templs/weapons/charges.xml", "templs/vfx/cannon.xml",
                             "templs/vfx/simpleExplosion.xml", "templs/game/game.xml",
                             "templs/ship/sample/sample.xml", "templs/ship/enemies/enemies.xml"})
        level.putTemplates(file, shippedFile(file));
    // Only the raft is placed, at x 2400 and mirrored; the others keep their template placement.
    level.load("<gos><go name=\"player\" templs=\"/templs/ship/sample/ship\"/>"
               "<go name=\"raft\" templs=\"/templs/ship/enemies/raft\"><placement><transform>" + translate(2400, 0) +
               "<xmirror/></transform></placement></go>"
               "<go name=\"bigFish\" templs=\"/templs/ship/enemies/bigFish\"/>"
               "<go name=\"canopy\" templs=\"/templs/ship/enemies/canopy\"/></gos>");
    GameObject* player = level.go("player");
    EXPECT_TRUE(player->hasComponent("gunTraceAi"));
    EXPECT_TRUE(componentOf<CoPlayerShipAi>(player)->m_enabled);
    for (const char* name : {"raft", "bigFish", "canopy"}) {
        SCOPED_TRACE(name);
        GameObject* enemy = level.go(name);
        EXPECT_TRUE(enemy->hasComponent("gunTraceAi"));
        auto* ai = componentOf<CoEnemyShipAi>(enemy);
        ASSERT_NE(ai, nullptr);
        // Each comes on toward the player, who stands on its left in every level, and then falls
        // back, both slower than it can drive: a ship that backs off stays within reach.
        auto* power = componentOf<CoPowerManager>(enemy);
        // Mirroring flips what the throttle sign means on the ground: for the mirrored raft,
        // Advance needs sign +1, since +1 times -1 gives the expected -1.
        const float mirror = enemy->getPlacement()->parallaxedTransform().isMirrored() ? -1.0f : 1.0f;
        for (int state : {CoEnemyShipAi::Advance, CoEnemyShipAi::Retreat}) {
            SCOPED_TRACE(state);
            ai->enterState(state);
            const float towardGrowingX = power->m_throttleSign * mirror;
            EXPECT_EQ(towardGrowingX, state == CoEnemyShipAi::Advance ? -1.0f : 1.0f);
            // The limit follows the sign: backward throttle in reverse, forward otherwise, and the
            // set throttle must lie strictly between 0 and it.
            const float full = power->m_throttleSign < 0 ? ai->m_backwardThrottle : ai->m_forwardThrottle;
            EXPECT_GT(power->m_throttle, 0.0f);
            EXPECT_LT(power->m_throttle, full);
        }
        // The enemy AI lends its scales to the stand-off driver and holds it back until battle.
        auto* driver = componentOf<CoPlayerShipAi>(enemy);
        EXPECT_FALSE(driver->m_enabled);
        // Equal forward throttles show the scales are shared; the gun list must be non-empty
        // before its first gun is read.
        EXPECT_EQ(driver->m_forwardThrottle, ai->m_forwardThrottle);
        ASSERT_FALSE(ai->m_guns.empty());
        // Its core and its gun may be aimed at.
        EXPECT_TRUE(componentOf<CoShip>(enemy)->m_victoryPiece->hasComponent("lobTargetable"));
        EXPECT_TRUE(ai->m_guns[0]->hasComponent("lobTargetable"));
    }
    // An exact float comparison: the raft's template must yield a forward throttle of exactly
    // 0.16.
    EXPECT_EQ(componentOf<CoEnemyShipAi>(level.go("raft"))->m_forwardThrottle, 0.16f);
}
