/*
 * Tests CoMine's cycle: it rises one unit per battle think to the surface, primes on a timer, arms
 * a collision callback, and blows up on contact. It then drops back down and rests before rising
 * again. MineLevel loads the shipped mine template with a placeholder explosion and a rock
 * template that can set an armed mine off. Its helpers read the mine's state, height and the hit
 * points of ship pieces. DirectorPhases must be set to "battle" before the mine advances, and
 * toggling the director's m_battleRunning pauses rising and priming but not an armed mine.
 */
#include "ai/CoMine.h"
#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "physical/CollisionCallback.h"
#include "ship/CoHealth.h"
#include "ship/ShipLevel.h"
#include "support/ShippedFile.h"
#include "support/DirectorPhases.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace shipTest;

namespace {

// The game's mine template, a stand-in explosion, and a falling rock that sets a mine off.
class MineLevel : public ShipLevel {
public:
    MineLevel()
    {
        // The real mine template under test; the explosion template is an empty placed object, so
        // explosions can only be counted.
        putTemplates("templs/hazards/mine.xml", shippedFile("templs/hazards/mine.xml"));
        putTemplates("templs/vfx/simpleExplosion.xml", "<gos><go name=\"simpleExplosion\"><placement/></go></gos>");
        // A 40 by 40 square in the shipPhysical collision group, so it collides with the mine.
        putTemplates("templs/ts/rock.xml", R"(<gos><go name="rock"><placement/>
          <shapeSource><density>2</density><shape><convexPoly><vertices>
            <entry>-20, -20</entry><entry>20, -20</entry><entry>20, 20</entry><entry>-20, 20</entry>
          </vertices></convexPoly></shape></shapeSource>
          <body><collideBelong><entry>shipPhysical</entry></collideBelong>
            <collideWith><entry>shipPhysical</entry></collideWith></body></go></gos>)");
    }

    // A ship of one team holding one piece of 1000 hit points, at (x, y).
    static std::string teamShip(const std::string& name, int team, float x, float y)
    {
        // Ship at (x, y) with one solid part "p" of 1000 hp and damage scale 1, so hit point loss
        // equals blast damage.
        return "<go name=\"" + name + "\"><placement><transform>" + translate(x, y) +
               "</transform></placement><ship/><teamOwned><teamId>" + std::to_string(team) + "</teamId></teamOwned>" +
               shipTest::part("p", "solid", 0, 0,
                    "<health><maxHp>1000</maxHp></health><shipMaterial><damageScale><entry><key>normal</key>"
                    "<val>1</val></entry></damageScale></shipMaterial>") + "</go>";
    }
    static std::string mineAt(float x, float y)
    {
        return "<go name=\"mine\" templs=\"/templs/hazards/mine\"><placement><transform>" + translate(x, y) +
               "</transform></placement></go>";
    }

    // The level always names the mine object "mine".
    CoMine* mine() { return go("mine")->getComponentOrWarn<CoMine>(); }
    float mineY() { return goPosition(go("mine")).m[1]; }
    float hp(const std::string& ship) { return go(ship)->findChild("p")->getComponentOrWarn<CoHealth>()->m_hp; }
    // Thinks (at most limit) until the mine is in the state; the number taken.
    int runUntil(int state, int limit = 400)
    {
        // Returns the number of thinks taken, or limit if the state never came.
        int n = 0;
        while (mine()->m_state != state && n < limit) {
            run(1);
            ++n;
        }
        return n;
    }
    GameObject* dropRockOnMine()
    {
        // The rock is created under the mine's own directory, so it belongs to the same level.
        StrongPtr<GameObject> rock = env->findTempl("/templs/ts/rock")->instantiate(go("mine")->m_envDir, false);
        Vec2 p = goPosition(go("mine"));
        // Placed 60 units at lower y, which is above the mine, since rising lowers y.
        rock->getPlacement()->setTransform(makeTranslation(Vec2(p.m[0], p.m[1] - 60)));
        rock->init();
        // New bodies sleep until something moves them.
        rock->getComponentOrWarn<CoBody>()->setLinearVelocity(0, 100);
        return rock.get();
    }
    int explosions()
    {
        int n = 0;
        // Explosions are counted by template name among all live objects.
        for (auto& g : env->m_gos)
            n += g->templName() == "simpleExplosion";
        return n;
    }

    DirectorPhases phases;
};

} // namespace

// Walks one full cycle and checks the think counts of each stage.
TEST(CoMine, Cycle)
{
    MineLevel level;
    level.load("<gos>" + MineLevel::mineAt(500, 10.5f) + "</gos>");
    level.run(10);
    EXPECT_NEAR(level.mineY(), 10.5f, 1e-4f);
    CoDirector* director = DirectorPhases::setPhase(level.env.get(), "battle");

    // One unit per think, up to y = -0.5; priming at the next.
    level.run(11);
    // 10.5 minus one unit for each of 11 thinks is -0.5; the mine keeps rising while its y is
    // above 0.
    EXPECT_NEAR(level.mineY(), -0.5f, 1e-4f);
    EXPECT_EQ(level.mine()->m_state, CoMine::Rising);
    level.run(1);
    EXPECT_EQ(level.mine()->m_state, CoMine::Priming);
    // Priming loads a 1.5 s timer.
    EXPECT_EQ(level.mine()->m_timer, 1.5f);

    // 1.5 s of battle thinks, with a pause outside the battle in the middle.
    level.run(40);
    director->m_battleRunning = false;
    // 200 thinks with the battle paused leave the priming timer untouched.
    level.run(200);
    EXPECT_EQ(level.mine()->m_state, CoMine::Priming);
    director->m_battleRunning = true;
    // The 40 earlier thinks plus about 51 more make the roughly 91 battle thinks that priming
    // takes.
    EXPECT_NEAR(40 + level.runUntil(CoMine::Armed), 91, 1);
    ASSERT_TRUE(level.mine()->m_collisionCallback);
    EXPECT_EQ(level.mine()->m_collisionCallback->m_owner.get(), level.go("mine"));

    // An armed mine goes off outside the battle too.
    director->m_battleRunning = false;
    GameObject* rock = level.dropRockOnMine();
    const int toBlast = level.runUntil(CoMine::Resting, 60);
    EXPECT_LT(toBlast, 60) << "rock at " << goPosition(rock) << ", mine at " << goPosition(level.go("mine"));
    EXPECT_EQ(level.explosions(), 1);
    EXPECT_EQ(level.mine()->m_collisionCallback->m_owner.get(), nullptr);
    // The blast sends the mine 100 units down, from -0.5 to 99.5, and starts a 2 s rest.
    EXPECT_NEAR(level.mineY(), 99.5f, 1e-3f);
    EXPECT_EQ(level.mine()->m_timer, 2.0f);
    level.run(50);
    EXPECT_EQ(level.mine()->m_state, CoMine::Resting);

    // 2 s of rest, 100 thinks of rising, then priming again.
    director->m_battleRunning = true;
    // About 121 thinks of rest, then 101 to rise 100 units from 99.5 to -0.5 and prime on the next
    // think.
    EXPECT_NEAR(level.runUntil(CoMine::Rising), 121, 1);
    EXPECT_NEAR(level.runUntil(CoMine::Priming), 101, 1);
    EXPECT_EQ(level.explosions(), 1);
}

TEST(CoMine, AMineAtOrAboveTheSurfacePrimesAtItsFirstBattleThink)
{
    // y = 0 and y = -30 are both at or above the surface, so the first battle think primes without
    // moving; before the battle the mine stays Rising.
    for (float y : {0.0f, -30.0f}) {
        MineLevel level;
        level.load("<gos>" + MineLevel::mineAt(500, y) + "</gos>");
        level.run(5);
        EXPECT_EQ(level.mine()->m_state, CoMine::Rising) << y;
        DirectorPhases::setPhase(level.env.get(), "battle");
        level.run(1);
        EXPECT_EQ(level.mine()->m_state, CoMine::Priming) << y;
        EXPECT_NEAR(level.mineY(), y, 1e-4f) << y;
    }
}

TEST(CoMine, BlastHurtsEveryTeamWithinRange)
{
    MineLevel level;
    // Mine at x 500: "near" is 100 away on team 0, "mid" 200 away on team 1, "far" 400 away on
    // team 1.
    level.load("<gos>" + MineLevel::mineAt(500, 300) + MineLevel::teamShip("near", 0, 600, 300) +
               MineLevel::teamShip("mid", 1, 300, 300) + MineLevel::teamShip("far", 1, 900, 300) + "</gos>");
    // Null arguments set the mine off directly, without a real collision.
    level.mine()->onContact(nullptr, nullptr);
    // Both teams lose the same 500 whether 100 or 200 away; the ship 400 away is out of range.
    EXPECT_EQ(level.hp("near"), 500);
    EXPECT_EQ(level.hp("mid"), 500);
    EXPECT_EQ(level.hp("far"), 1000);
    EXPECT_EQ(level.explosions(), 1);
    EXPECT_EQ(level.mine()->m_state, CoMine::Resting);
}

TEST(CoMine, WithoutBodyOrExplosionTemplateReportsAndGoesOn)
{
    ErrorCapture errors;
    MineLevel level;
    // Emptying the explosion template makes it missing when the blast tries to spawn it.
    level.putTemplates("templs/vfx/simpleExplosion.xml", "<gos/>");
    // A mine object with no body, so arming has nothing to attach its collision callback to.
    level.load("<gos><go name=\"mine\"><placement><transform>" + translate(0, -5) +
               "</transform></placement><shapeSource/><shapeRender/><mine/></go></gos>");
    DirectorPhases::setPhase(level.env.get(), "battle");
    level.runUntil(CoMine::Armed);
    EXPECT_TRUE(errors.contains("Requested missing component body"));
    level.mine()->onContact(nullptr, nullptr);
    EXPECT_TRUE(errors.contains("simpleExplosion"));
    EXPECT_EQ(level.mine()->m_state, CoMine::Resting);
}

// An armed mine's subscription holds the mine: a mine killed while armed lets go of it, or the two
// would keep each other alive after the level is gone.
TEST(CoMine, AMineKilledWhileArmedLetsGoOfItsSubscription)
{
    MineLevel level;
    level.load("<gos>" + MineLevel::mineAt(500, -0.5f) + "</gos>");
    DirectorPhases::setPhase(level.env.get(), "battle");
    level.runUntil(CoMine::Armed);
    ASSERT_EQ(level.mine()->m_state, CoMine::Armed);
    // A second reference keeps the subscription alive so its owner can be checked after the kill.
    StrongPtr<CollisionCallback> subscription = level.mine()->m_collisionCallback;
    ASSERT_TRUE(subscription);

    CoMine* mine = level.mine();
    level.go("mine")->kill();
    EXPECT_EQ(subscription->m_owner.get(), nullptr);
    EXPECT_FALSE(mine->m_collisionCallback);
}
