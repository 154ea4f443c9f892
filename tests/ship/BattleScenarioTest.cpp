/*
 * Plays a level with two ships made from one template until the enemy core dies. It checks that
 * the death decides the battle once, with its sounds, camera shake and end time. It also checks
 * that the debris thrown off the core has the same velocities for the same random seed. fight()
 * loads the level, steps the director into the battle phase and kills the core at a set clock. It
 * then records every debris body's motion and runs one more pass.
 */
#include "ShipLevel.h"

#include "flow/CoCamera.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelLogic.h"
#include "os/Random.h"
#include "physical/CoDebrisManager.h"
#include "ship/CoHealth.h"
#include "ship/CoTeamOwned.h"
#include "support/DirectorPhases.h"
#include "support/SoundSpy.h"

#include <gtest/gtest.h>

#include <array>

namespace {
// A two-piece ship whose core is its victory piece; the core breaks into two bodied shards and
// shows a death effect.
const char* kBattle = R"(<gos>
  <go name="debris">
    <placement/>
    <go name="left"><placement><childOffset><translate>-10, 0</translate></childOffset></placement>
      <shapeSource><density>1</density><shape><circle><radius>4</radius></circle></shape></shapeSource>
      <body><collideBelong><entry>shipPhysical</entry></collideBelong>
        <collideWith><entry>groundPhysical</entry></collideWith></body></go>
    <go name="right"><placement><childOffset><translate>12, 5</translate></childOffset></placement>
      <shapeSource><density>1</density><shape><circle><radius>4</radius></circle></shape></shapeSource>
      <body><collideBelong><entry>shipPhysical</entry></collideBelong>
        <collideWith><entry>groundPhysical</entry></collideWith></body></go>
  </go>
  <go name="death">
    <placement/><renderLayer/><shapeSource/><pieceDeathEffect/>
    <go name="smoke"><placement/><particleEmitter><duration>0.2</duration></particleEmitter>
      <go name="system"><placement/><particleSystem/></go></go>
    <go name="explosions"><placement/><particleEmitter><duration>0.2</duration></particleEmitter>
      <go name="system"><placement/><particleSystem/></go></go>
  </go>
  <go name="root" templs="/templs/ts/solid">
    <health><maxHp>300</maxHp></health>
    <piece><debrisTempl>/templs/battle/debris</debrisTempl><deathEffectTempl>/templs/battle/death</deathEffectTempl></piece>
    <victoryPiece/>
  </go>
  <go name="ship" instance="false">
    <placement/><ship/><teamOwned/>
    <go name="root" templs="/templs/battle/root"><placement/></go>
    <go name="b" templs="/templs/ts/solid"><placement><childOffset><translate>40, 0</translate></childOffset></placement></go>
    <go name="w" templs="/templs/ts/weld"><placement><childOffset><translate>20, 0</translate></childOffset></placement>
      <weld><pieces><entry>parent.root</entry><entry>parent.b</entry></pieces></weld></go>
  </go>
</gos>)";

// One instance of the ship template, standing at x with y 380 and owned by the given team.
std::string shipAt(const std::string& name, int team, float x)
{
    return "<go name=\"" + name + "\" templs=\"/templs/battle/ship\"><placement><transform><translate>" +
           std::to_string(x) + ", 380</translate></transform></placement><teamOwned><teamId>" + std::to_string(team) +
           "</teamId></teamOwned></go>";
}

// The ground sits below the ships at y 450 and collides only with shipPhysical bodies, which the
// debris shards belong to.
const std::string kLevel =
    "<gos><go name=\"ground\"><placement><transform><translate>0, 450</translate></transform></placement>"
    "<shapeSource><density>0</density><shape><convexPoly><vertices><entry>-2000, -50</entry><entry>2000, -50</entry>"
    "<entry>2000, 50</entry><entry>-2000, 50</entry></vertices></convexPoly></shape></shapeSource><body>"
    "<collideBelong><entry>groundPhysical</entry></collideBelong><collideWith><entry>shipPhysical</entry>"
    "</collideWith></body></go>"
    "<go name=\"logic\"><levelLogic/><debrisManager><maxDebris>10</maxDebris></debrisManager></go>"
    "<go name=\"camera\"><camera/></go><go name=\"director\"><director/></go>" +
    shipAt("player", 0, 400) + shipAt("enemy", 1, 900) + "</gos>";

struct Outcome {
    // One entry per debris body, in the debris manager's order.
    std::vector<std::array<float, 3>> debris; // vx, vy, spin
};

// The battle up to the enemy core's death, and one pass after it.
Outcome fight(unsigned seed)
{
    DirectorPhases phases;
    ShipLevel level;
    level.putTemplates("templs/battle/battle.xml", kBattle);
    level.load(kLevel);
    level.run(90);
    DirectorPhases::setPhase(level.env.get(), "battleIntro");
    // Entering battleIntro is expected to leave the clock at 0.
    EXPECT_EQ(level.env->m_time, 0.0f);
    DirectorPhases::setPhase(level.env.get(), "battle");
    EXPECT_TRUE(CoDirector::isBattleRunning(level.env.get()));
    // End times fall on a whole second: a death at 35.7 is expected to give 37.
    level.env->m_time = 35.7f;

    GameObject* enemy = level.go("enemy");
    StrongPtr<GameObject> root(enemy->findChild("root"));
    EXPECT_EQ(CoTeamOwned::teamOf(root.get()), 1);
    SoundSpy sounds({"pieceBreak", "killingBlow"});
    // The seed is set just before the killing damage, so the shards are thrown from the same
    // random draws on every run.
    os::srand(seed);
    // Far beyond the core's maxHp of 300, so a single hit kills it.
    root->getComponentOrWarn<CoHealth>()->takeDamage(1e6f, "normal");

    EXPECT_TRUE(root->isDestroyed());
    // The break sound plays before the killing blow.
    EXPECT_EQ(sounds.m_played, (std::vector<std::string>{"pieceBreak", "killingBlow"}));
    auto* logic = CoLevelLogic::find(level.env.get());
    EXPECT_TRUE(logic->m_battleOver);
    EXPECT_EQ(logic->m_loserTeam, 1);
    EXPECT_EQ(logic->m_endTime, 37);
    EXPECT_TRUE(level.go("camera")->getComponentOrWarn<CoCamera>()->isShaking());

    Outcome out;
    // The debris manager holds the shards made from the core's debris template.
    for (const StrongPtr<GameObject>& bit : level.go("logic")->getComponentOrWarn<CoDebrisManager>()->m_debris) {
        auto* body = bit->getComponentOrWarn<CoBody>();
        out.debris.push_back({body->getLinearVelocity().m[0], body->getLinearVelocity().m[1], body->getAngularVelocity()});
    }
    // Two shards, from the left and right children of the debris template.
    EXPECT_EQ(out.debris.size(), 2u);

    // The enemy's last piece falls away at the ship's next think; the player's ship stays whole,
    // and the decided battle is not decided again.
    level.run(1);
    EXPECT_FALSE(enemy->findChild("b")->getComponentOrWarn<CoPiece>()->m_attached);
    for (const char* name : {"root", "b"}) {
        EXPECT_TRUE(level.go("player")->findChild(name)->getComponentOrWarn<CoPiece>()->m_attached) << name;
    }
    // The second pass must not decide the battle again.
    EXPECT_EQ(sounds.count("killingBlow"), 1);
    return out;
}
} // namespace

TEST(BattleScenario, TheEnemyCoresDeathDecidesTheBattleAndItsDebrisRepeatsForASeed)
{
    Outcome first = fight(1234);
    ASSERT_EQ(first.debris.size(), 2u);
    // Thrown apart from the core and upward.
    EXPECT_LT(first.debris[0][0], first.debris[1][0]);
    EXPECT_LT(first.debris[0][1], -150.0f);
    Outcome again = fight(1234);
    // Exact equality: the same seed must give bit-identical motion.
    EXPECT_EQ(again.debris, first.debris);
}
