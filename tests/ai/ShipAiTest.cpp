/*
 * Tests the player ship AI's throttle keeping and its choice of target by flags, the lob
 * targetable component, and the enemy ship AI's state machine and how it hands driving over.
 * aiShip builds each ship as XML. TwoShips loads the player ship p at x = 0 on team 0 and the
 * enemy e at x = d on team 1, then points each gun manager's target at the other ship's core. Each
 * test sets throttles with drive, steps the level with run, and then reads the power manager, the
 * gun manager's target or a LogRecorder's lines.
 */
#include "ai/CoEnemyShipAi.h"
#include "ai/CoLobTargetable.h"
#include "ai/CoPlayerShipAi.h"
#include "builder/CoTargetFlag.h"
#include "core/ComponentOf.h"
#include "ship/CoHealth.h"
#include "ship/CoPowerManager.h"
#include "ship/ShipLevel.h"
#include "support/DirectorPhases.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "weapons/CoGunManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

namespace {

// A ship of a team at x, not mirrored unless asked, with a gun manager, a power manager, more
// components and a core ("core", a victory piece with 400 hit points) plus more children.
std::string aiShip(const std::string& name, int team, float x, const std::string& components,
                   const std::string& children = "", bool mirrored = false)
{
    // The core part is added after the caller's components and before the extra children, so every
    // ship built here has a 400 hp victory piece that lob targetable also marks.
    return "<go name=\"" + name + "\"><placement><transform>" + translate(x, 0) +
           (mirrored ? "<xmirror/>" : "") + "</transform></placement><ship/><gunManager/><powerManager/><teamOwned><teamId>" +
           std::to_string(team) + "</teamId></teamOwned>" + components +
           shipTest::part("core", "solid", 0, 0,
                          "<health><maxHp>400</maxHp></health><victoryPiece/><lobTargetable/>") +
           children + "</go>";
}

// The player's ship "p" at x = 0 and the enemy "e" at x = d, each aiming at the other's core.
struct TwoShips : ShipLevel {
    TwoShips(float d, const std::string& pComponents, const std::string& eComponents,
             const std::string& eChildren = "", const std::string& more = "", bool pMirrored = false)
    {
        // Objects in more sit beside the two ships at top level, so tests can add loose objects,
        // flags and pieces that belong to neither ship.
        load("<gos>" + aiShip("p", 0, 0, pComponents, "", pMirrored) + aiShip("e", 1, d, eComponents, eChildren) +
             more + "</gos>");
        // Aiming comes after load because the cores exist only once the ships are built.
        aim("p", core("e"));
        aim("e", core("p"));
    }
    GameObject* core(const std::string& ship) { return go(ship)->findChild("core"); }
    CoGunManager* manager(const std::string& ship) { return componentOf<CoGunManager>(go(ship)); }
    CoPowerManager* power(const std::string& ship) { return componentOf<CoPowerManager>(go(ship)); }
    void aim(const std::string& ship, GameObject* target) { manager(ship)->m_target = target; }
    // Magnitude and sign are kept apart, so a signed drive of -0.5 is passed as throttle 0.5 with
    // sign -1.
    void drive(const std::string& ship, float throttle, float sign)
    {
        power(ship)->m_throttle = throttle;
        power(ship)->m_throttleSign = sign;
    }
};

// Prints the pointer in hex, which is the form the flaggen log uses to name a flag.
std::string hexAddress(const void* p)
{
    std::ostringstream out;
    out << std::hex << reinterpret_cast<uintptr_t>(p);
    return out.str();
}

} // namespace

TEST(PlayerShipAi, KeepsItsStandOffDistance)
{
    struct Case {
        const char* name;
        float d;
        float ownThrottle, ownSign;
        float enemyDrive;
        float throttle, sign;
    };
    // Each row gives p's own drive and e's signed drive, then the throttle and sign expected after
    // one think. Standing still, p stops at 2500, closes at 0.25 from 2700 and backs off at 0.25
    // from 1900. An enemy drive of +0.5 lifts that 0.25 to 0.75, but -0.5 leaves it at 0.25. A
    // ship closing in keeps 0.2 above 2300 and stops below it, a ship backing off does the
    // reverse, and at 5000 the throttle is full.
    const Case cases[] = {
        {"standing at 2500", 2500, 0, 1, 0, 0, 1},
        {"standing at 2700", 2700, 0, 1, 0, 0.25f, 1},
        {"standing at 2700, enemy driving the same way", 2700, 0, 1, 0.5f, 0.75f, 1},
        {"standing at 2700, enemy driving the other way", 2700, 0, 1, -0.5f, 0.25f, 1},
        {"standing at 1900", 1900, 0, 1, 0, 0.25f, -1},
        {"closing in below 2300", 2299, 0.5f, 1, 0, 0, 1},
        {"closing in above 2300", 2301, 0.5f, 1, 0, 0.2f, 1},
        {"backing off above 2300", 2301, 0.5f, -1, 0, 0, 1},
        {"backing off below 2300", 2299, 0.5f, -1, 0, 0.2f, -1},
        {"in the dead zone", 2450, 0.5f, 1, 0, 0.2f, 1},
        {"in the dead zone, enemy driving the same way", 2450, 0.5f, 1, 0.5f, 0.5000625f, 1},
        {"far out, full drive", 5000, 0.5f, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoShips level(c.d, "<playerShipAi/>", "");
        level.drive("p", c.ownThrottle, c.ownSign);
        level.drive("e", std::fabs(c.enemyDrive), c.enemyDrive < 0 ? -1.0f : 1.0f);
        level.run(1);
        // The check is near rather than exact because the expected throttles are float sums such
        // as 0.25 + 0.5.
        EXPECT_NEAR(level.power("p")->m_throttle, c.throttle, 1e-5f);
        EXPECT_EQ(level.power("p")->m_throttleSign, c.sign);
    }
}

TEST(PlayerShipAi, MirroredShipUsesItsBackwardScale)
{
    // For a mirrored ship with backwardThrottle 0.4, a requested 0.5 comes out as sign -1 and
    // throttle 0.5 × 0.4 = 0.2.
    TwoShips level(2500, "<playerShipAi><forwardThrottle>1</forwardThrottle><backwardThrottle>0.4</backwardThrottle>"
                         "</playerShipAi>",
                   "", "", "", true);
    auto* ai = componentOf<CoPlayerShipAi>(level.go("p"));
    ai->setThrottle(0.5f);
    EXPECT_EQ(level.power("p")->m_throttleSign, -1.0f);
    EXPECT_NEAR(level.power("p")->m_throttle, 0.2f, 1e-6f);
    // The current drive of a mirrored ship counts against its sign.
    EXPECT_NEAR(CoPlayerShipAi::currentDrive(level.go("p")->getPlacement(), level.power("p")), 0.2f, 1e-6f);
}

// Three cases run in a row: a target on no ship, no target at all, and a killed core. Only the end
// state is checked, so a change of throttle in any of the three thinks fails the test.
TEST(PlayerShipAi, LeavesTheThrottleWithoutATargetShipOrVictoryPiece)
{
    TwoShips level(2700, "<playerShipAi/>", "", "", "<go name=\"loose\"><placement/></go>");
    level.drive("p", 0.7f, -1);
    level.aim("p", level.go("loose"));
    level.run(1);
    level.aim("p", nullptr);
    level.run(1);
    level.core("e")->kill();
    level.aim("p", level.core("e"));
    level.run(1);
    EXPECT_EQ(level.power("p")->m_throttle, 0.7f);
    EXPECT_EQ(level.power("p")->m_throttleSign, -1.0f);
}

TEST(PlayerShipAi, PicksThePieceOfTheLowestFlag)
{
    // The flags have ids 3, 1 and 1. f1b shares f1's id but is never attached, and x3 and x1 are
    // the pieces that f3 and f1 mark.
    const std::string flagsAndPieces =
        "<go name=\"f3\"><targetFlag><id>3</id></targetFlag></go><go name=\"f1\"><targetFlag><id>1</id></targetFlag></go>"
        "<go name=\"f1b\"><targetFlag><id>1</id></targetFlag></go>"
        "<go name=\"x3\"><lobTargetable/></go><go name=\"x1\"><lobTargetable/></go>";
    TwoShips level(2500, "<playerShipAi/>", "", "", flagsAndPieces);
    componentOf<CoTargetFlag>(level.go("f3"))->attach(level.go("x3"));
    componentOf<CoTargetFlag>(level.go("f1"))->attach(level.go("x1"));
    LogRecorder log("flaggen");
    // Firing the target-changed event makes the AI choose. The lowest id wins, and of the two
    // flags with id 1 it takes f1 and logs that flag's address and id.
    level.manager("p")->m_targetChangedEvent->fire();
    EXPECT_EQ(level.manager("p")->m_target.get(), level.go("x1"));
    EXPECT_EQ(log.texts(), std::vector<std::string>{hexAddress(level.go("f1")) + " 1"});

    // An unattached flag first in line clears the target, so the gun manager chooses itself.
    level.go("f1")->kill();
    log.clear();
    level.manager("p")->m_targetChangedEvent->fire();
    EXPECT_EQ(level.manager("p")->m_target, nullptr);
    EXPECT_EQ(log.texts(), std::vector<std::string>{hexAddress(level.go("f1b")) + " 1"});
}

TEST(PlayerShipAi, WithoutFlagsOrWhenDrivingOnlyTheTargetStays)
{
    {
        // With no flags at all the gun manager's target stays as it was, and "0 -5" is the one
        // line logged.
        TwoShips level(2500, "<playerShipAi/>", "");
        LogRecorder log("flaggen");
        level.manager("p")->m_targetChangedEvent->fire();
        EXPECT_EQ(level.manager("p")->m_target.get(), level.core("e"));
        EXPECT_EQ(log.texts(), std::vector<std::string>{"0 -5"});
    }
    {
        // With drivingOnly set, flags are not consulted even though one is attached. Nothing is
        // logged and the target stays, but the throttle is still set, to 0.25 at 2700 as in the
        // standing case.
        TwoShips level(2700, "<playerShipAi><drivingOnly>true</drivingOnly></playerShipAi>", "",
                       "", "<go name=\"f0\"><targetFlag><id>0</id></targetFlag></go><go name=\"x\"><lobTargetable/></go>");
        componentOf<CoTargetFlag>(level.go("f0"))->attach(level.go("x"));
        LogRecorder log("flaggen");
        level.manager("p")->m_targetChangedEvent->fire();
        EXPECT_EQ(level.manager("p")->m_target.get(), level.core("e"));
        EXPECT_TRUE(log.texts().empty());
        level.run(1);
        EXPECT_NEAR(level.power("p")->m_throttle, 0.25f, 1e-6f);
    }
}

TEST(LobTargetable, ValuesAndListing)
{
    ShipLevel level;
    level.load(R"(<gos>
      <go name="plain"><lobTargetable/></go>
      <go name="five"><lobTargetable><priority>5</priority></lobTargetable></go>
      <go name="capital"><lobTargetable><disabled>True</disabled></lobTargetable></go>
      <go name="one"><lobTargetable><disabled>1</disabled></lobTargetable></go>
      <go name="off"><lobTargetable><disabled>true</disabled></lobTargetable></go>
      <go name="gone"><lobTargetable/></go>
      <go name="flag"><targetFlag><id>0</id></targetFlag></go>
      <go name="flagOnNothing"><targetFlag><id>2</id></targetFlag></go>
      <go name="bare"/>
    </gos>)");
    auto lob = [&](const char* name) { return componentOf<CoLobTargetable>(level.go(name)); };
    EXPECT_EQ(lob("plain")->m_priority, 100.0f);
    EXPECT_EQ(lob("five")->m_priority, 5.0f);
    // disabled reads true only from the lowercase true: both True and 1 leave it false.
    EXPECT_FALSE(lob("capital")->m_disabled);
    EXPECT_FALSE(lob("one")->m_disabled);
    EXPECT_TRUE(lob("off")->m_disabled);

    level.go("gone")->kill();
    std::vector<GameObject*> listed;
    // The listing leaves out the killed object and every object without a lob targetable, and
    // keeps the load order.
    for (const auto& go : level.env->gosWithComponent("lobTargetable"))
        listed.push_back(go.get());
    EXPECT_EQ(listed, (std::vector<GameObject*>{level.go("plain"), level.go("five"), level.go("capital"),
                                                 level.go("one"), level.go("off")}));

    // A flag lends the piece a priority from its id and gives the old one back when it dies.
    auto* flag = componentOf<CoTargetFlag>(level.go("flag"));
    flag->attach(level.go("five"));
    // For id 0 the lent priority is -200.
    EXPECT_EQ(lob("five")->m_priority, -200.0f);
    EXPECT_EQ(flag->m_targetPiece.get(), level.go("five"));
    level.go("flag")->kill();
    EXPECT_EQ(lob("five")->m_priority, 5.0f);

    // A piece without a lob targetable is reported and marked all the same.
    ErrorCapture errors;
    auto* other = componentOf<CoTargetFlag>(level.go("flagOnNothing"));
    other->attach(level.go("bare"));
    EXPECT_TRUE(errors.contains("Requested missing component lobTargetable"));
    EXPECT_EQ(other->m_targetPiece.get(), level.go("bare"));
    level.go("flagOnNothing")->kill();
}

namespace {

// The enemy carries both AIs, so the enemy ship AI can switch the player ship AI's driving off and
// on.
const std::string kEnemyAis = "<playerShipAi/><enemyShipAi/>";

// The guns are named g0, g1 and so on, so HurtByItsCoreOrItsGuns can find them and kill them in
// order.
std::string guns(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "<go name=\"g" + std::to_string(i) + "\"><placement/><gun/></go>";
    return out;
}

struct EnemyBattle : TwoShips {
    // The player ship gets no AI, so only e acts. The guns are children of e, and loose is an
    // object on no ship for tests to aim at. The phase is set to battle after loading.
    EnemyBattle(float x, const std::string& eComponents = kEnemyAis, int gunCount = 4)
        : TwoShips(x, "", eComponents, guns(gunCount), "<go name=\"loose\"><placement/></go>")
    {
        DirectorPhases::setPhase(env.get(), "battle");
    }
    CoEnemyShipAi* ai() { return componentOf<CoEnemyShipAi>(go("e")); }
    CoPlayerShipAi* driver() { return componentOf<CoPlayerShipAi>(go("e")); }
    CoHealth* coreHealth() { return componentOf<CoHealth>(core("e")); }
    DirectorPhases phases;
};

} // namespace

TEST(EnemyShipAi, HandsDrivingToThePlayerShipAiWhileNotAimedAt)
{
    // While p aims at e's core, driving is held by the enemy ship AI. Once p's target is cleared,
    // the player ship AI drives and the state stays NotBegun. Aiming again starts the machine at
    // state 0, moving forward at 0.5.
    EnemyBattle level(1000);
    EXPECT_FALSE(level.driver()->m_enabled);
    level.aim("p", nullptr);
    level.run(1);
    EXPECT_TRUE(level.driver()->m_enabled);
    EXPECT_EQ(level.ai()->m_state, CoEnemyShipAi::NotBegun);

    LogRecorder log("enemyShipAi");
    level.aim("p", level.core("e"));
    level.run(1);
    EXPECT_FALSE(level.driver()->m_enabled);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"state 0"});
    EXPECT_EQ(level.power("e")->m_throttle, 0.5f);
    EXPECT_EQ(level.power("e")->m_throttleSign, 1.0f);

    // A target outside any ship changes nothing.
    level.aim("e", level.go("loose"));
    level.aim("p", nullptr);
    level.run(1);
    EXPECT_FALSE(level.driver()->m_enabled);
}

TEST(EnemyShipAi, HurtByItsCoreOrItsGuns)
{
    EnemyBattle level(1000);
    level.run(1); // takes the victory piece
    CoEnemyShipAi* ai = level.ai();
    struct Case {
        float hp;
        int killedGuns;
        bool hurt;
    };
    // Guns are killed cumulatively, in order.
    for (const Case& c : {Case{360, 0, false}, Case{359.99f, 0, true}, Case{400, 1, false}, Case{400, 2, true}}) {
        // hp is set on every row, so the gun rows run at the full 400. Hurt begins below 360 of
        // 400 hp, or when two of the four guns are dead, but not after one.
        level.coreHealth()->m_hp = c.hp;
        for (int i = 0; i < c.killedGuns; ++i)
            if (GameObject* g = level.go("e")->findChild("g" + std::to_string(i)); !g->isDestroyed())
                g->kill();
        EXPECT_EQ(ai->isHurt(), c.hurt) << c.hp << " hp, " << c.killedGuns << " guns killed";
    }

    // A ship with no guns at full core hp counts as not hurt.
    EnemyBattle unarmed(1000, kEnemyAis, 0);
    unarmed.run(1);
    EXPECT_FALSE(unarmed.ai()->isHurt());
}

TEST(EnemyShipAi, AHurtShipSkipsToHoldAndThenRetreat)
{
    // A hurt ship moves one state per think and logs each one: state 0 on the first think, then
    // Hold at throttle 0, then Retreat at 0.5 backwards.
    EnemyBattle level(1000);
    LogRecorder log("enemyShipAi");
    level.run(1);
    level.coreHealth()->m_hp = 359;
    level.run(1);
    EXPECT_EQ(level.ai()->m_state, CoEnemyShipAi::Hold);
    EXPECT_EQ(level.power("e")->m_throttle, 0.0f);
    level.run(1);
    EXPECT_EQ(level.ai()->m_state, CoEnemyShipAi::Retreat);
    EXPECT_EQ(level.power("e")->m_throttle, 0.5f);
    EXPECT_EQ(level.power("e")->m_throttleSign, -1.0f);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"state 0", "state 1", "state 2"}));
}

TEST(EnemyShipAi, StartDirectionZero)
{
    EnemyBattle level(1000, "<playerShipAi/><enemyShipAi><startDirection>0</startDirection></enemyShipAi>");
    level.run(5);
    CoEnemyShipAi* ai = level.ai();
    EXPECT_EQ(ai->m_state, CoEnemyShipAi::Advance);
    EXPECT_EQ(ai->m_direction, -1.0f);
    EXPECT_EQ(ai->m_limitX, -5000.0f);
    EXPECT_EQ(level.power("e")->m_throttle, 0.0f);
    EXPECT_EQ(level.power("e")->m_throttleSign, 1.0f);
}

TEST(EnemyShipAi, AdvancesPastItsLimitHoldsEightSecondsAndRetreats)
{
    {
        // At 6999 the enemy is still advancing after ten thinks, while at 7001 it reaches Hold
        // within two.
        EnemyBattle short_(6999);
        short_.run(10);
        EXPECT_EQ(short_.ai()->m_state, CoEnemyShipAi::Advance);
    }
    EnemyBattle level(7001);
    LogRecorder log("enemyShipAi");
    level.run(2);
    ASSERT_EQ(level.ai()->m_state, CoEnemyShipAi::Hold);

    // The hold counts only the thinks in which the state machine runs.
    level.aim("p", nullptr);
    // After 120 thinks without p's aim, the timer still reads 8 and the player ship AI is driving.
    level.run(120);
    EXPECT_EQ(level.ai()->m_timer, 8.0f);
    EXPECT_TRUE(level.driver()->m_enabled);
    level.aim("p", level.core("e"));

    // Eight seconds is 480 thinks, and ±1 allows for rounding. The bound of 1000 ends the loop if
    // Hold never ends.
    int thinks = 0;
    while (level.ai()->m_state == CoEnemyShipAi::Hold && thinks < 1000) {
        level.run(1);
        ++thinks;
    }
    EXPECT_GE(thinks, 479);
    EXPECT_LE(thinks, 481);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"state 0", "state 1", "state 2"}));
}
