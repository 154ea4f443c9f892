/*
 * Checks the explosive charge and the cannon that fires it by loading small XML levels built on
 * the kCharges templates and driving them pass by pass or by direct calls. ExplosiveLevel
 * registers those templates and builds ship and charge XML. It keeps the loaded charge in
 * m_charge, so tests can still read its CoExplosive after it has gone off. RadialLevel and
 * CannonLevel add fixed layouts: pieces of two teams and a teamless block around the origin, and a
 * team-1 ship holding one cannon. The radial tests call CoExplosive::radialDamage directly, while
 * the charge tests use run() passes to reach the arming time and the fuse.
 */
#include "core/CoPlacement.h"
#include "ship/CoHealth.h"
#include "ship/CoPiece.h"
#include "ship/CoTeamOwned.h"
#include "ship/ShipLevel.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "support/SoundSpy.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "ai/CoLobChaser.h"
#include "weapons/CoCannon.h"
#include "weapons/CoExplosive.h"
#include "weapons/CoLobTargetSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace shipTest;

namespace {

// A slab 200 wide, charges with and without an effect or a piece, and the effect.
const char* kCharges = R"(<gos>
  <go name="wide" templs="/templs/ts/solid">
    <shipMaterial><damageScale><entry><key>normal</key><val>1</val></entry></damageScale></shipMaterial>
    <shapeSource><density>2</density><shape><convexPoly><vertices>
      <entry>-100, -20</entry><entry>100, -20</entry><entry>100, 20</entry><entry>-100, 20</entry>
    </vertices></convexPoly></shape></shapeSource>
  </go>
  <go name="plainCharge">
    <placement/>
    <shapeSource><density>1</density><shape><convexPoly><vertices>
      <entry>-5, -5</entry><entry>5, -5</entry><entry>5, 5</entry><entry>-5, 5</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body><filterGroup>-7</filterGroup><collideBelong><entry>shipPhysical</entry></collideBelong>
      <collideWith><entry>shipPhysical</entry></collideWith></body>
    <teamOwned><teamId>0</teamId></teamOwned>
    <explosive><radius>50</radius><maxDamage>30</maxDamage></explosive>
  </go>
  <go name="charge" templs="/templs/tx/plainCharge">
    <explosive><effectTempl>/templs/tx/blast</effectTempl></explosive>
  </go>
  <go name="blast"><placement/></go>
  <go name="chasedCharge" templs="/templs/tx/plainCharge"><lobChaser/></go>
  <go name="muzzle"><placement/></go>

</gos>)";

// Registers the kCharges templates under templs/tx on construction, so every /templs/tx/... name
// used by loadWith or the ship helpers resolves.
class ExplosiveLevel : public ShipLevel {
public:
    ExplosiveLevel() { putTemplates("templs/tx/tx.xml", kCharges); }

    // Wraps the children in a ship root that carries the given team id, so the blast's team check
    // treats the pieces inside as that team's.
    static std::string teamShip(const std::string& name, int team, const std::string& children)
    {
        return "<go name=\"" + name + "\"><placement/><ship/><teamOwned><teamId>" + std::to_string(team) +
               "</teamId></teamOwned>" + children + "</go>";
    }
    // Every charge is named c, which loadWith looks up. The inner XML can override the template's
    // explosive fields, such as maxTime, damageType or disconnectArm.
    static std::string chargeAt(const std::string& templ, float x, float y, const std::string& inner = "")
    {
        return "<go name=\"c\" templs=\"/templs/tx/" + templ + "\"><placement><transform>" + translate(x, y) +
               "</transform></placement>" + inner + "</go>";
    }
    // Builds one damageScale entry for one damage type; the weak-sound cases vary this value from
    // piece to piece.
    static std::string material(const std::string& type, float scale)
    {
        return "<shipMaterial><damageScale><entry><key>" + type + "</key><val>" + std::to_string(scale) +
               "</val></entry></damageScale></shipMaterial>";
    }

    GameObject* in(const std::string& ship, const std::string& name) { return go(ship)->findChild(name); }
    float hp(GameObject* g) { return g->getComponentOrWarn<CoHealth>()->m_hp; }
    float hp(const std::string& ship, const std::string& name) { return hp(in(ship, name)); }
    CoExplosive* explosive() { return m_charge->getComponentOrWarn<CoExplosive>(); }
    // Counts the blast effects still alive anywhere in the environment; a destroyed one left in
    // m_gos does not count.
    int blasts()
    {
        int n = 0;
        for (auto& g : env->m_gos)
            n += g->templName() == "blast" && !g->isDestroyed();
        return n;
    }
    // Wraps the XML in a gos root and then looks up the object named c, the name chargeAt always
    // gives.
    void loadWith(const std::string& xml)
    {
        load("<gos>" + xml + "</gos>");
        m_charge = go("c");
    }

    // Held strongly so that tests can still call isDestroyed and read the explosive's fields after
    // the charge has gone off.
    StrongPtr<GameObject> m_charge;
};

// Foe pieces around the centre (0, 0), a friendly ship beside them, and a teamless block.
struct RadialLevel : ExplosiveLevel {
    // The wide slab's origin sits at x 150, outside the radius 100 used below, but its 200-wide
    // shape reaches in to x 50. A single weld joins spread, both and outside, and spread is a
    // damage spreader, so outside at y 200 can be hit through it.
    RadialLevel()
    {
        const std::string N = material("normal", 1);
        loadWith(teamShip("foe", 1,
                          "<go name=\"wide\" templs=\"/templs/tx/wide\"><placement><childOffset>" + translate(150, 0) +
                                  "</childOffset></placement></go>" + shipTest::part("far", "solid", 300, 0, N) +
                              shipTest::part("spread", "solid", 0, 60, "<health><damageSpreader>true</damageSpreader></health>" + N) +
                              shipTest::part("both", "solid", -60, 0, N) + shipTest::part("outside", "solid", 0, 200, N) +
                              weldOf("w", "weld", 0, 30, {"spread", "both", "outside"})) +
                 teamShip("friend", 0, shipTest::part("fa", "solid", 0, -60, N) + shipTest::part("fb", "solid", 60, -60, N)) +
                 placedAt("loose", "solid", -60, -60, N));
        // Counts spread's damaged events; the first test expects exactly one, even though spread's
        // hp stays at 100.
        go("foe")->findChild("spread")->getComponentOrWarn<CoHealth>()->m_damagedEvent->connect(
            go("foe"), [this] { ++spreaderEvents; });
    }
    int spreaderEvents = 0;
};

} // namespace

TEST(RadialDamage, ChoosesByShapeTeamAndSpreader)
{
    RadialLevel level;
    // Once detached, fb is hurt like a foe, while fa, still attached to the team-0 ship, is
    // spared.
    level.in("friend", "fb")->getComponentOrWarn<CoPiece>()->m_attached = false;
    // Group -7 is the charges' filter group and team 0 is spared. The blast is centred on the
    // origin with radius 100 and damage 10; at scale 1, each piece hit drops from 100 to 90.
    CoExplosive::radialDamage(level.env.get(), -7, 0, Vec2(0, 0), 100, 10, "normal");
    EXPECT_EQ(level.hp("foe", "wide"), 90) << "reached by its shape, not its origin";
    // far lies 300 away, beyond the radius. spread, the spreader, keeps its full 100 while the
    // pieces welded to it are hit.
    EXPECT_EQ(level.hp("foe", "far"), 100);
    EXPECT_EQ(level.hp("foe", "spread"), 100);
    EXPECT_EQ(level.spreaderEvents, 1);
    EXPECT_EQ(level.hp("foe", "both"), 90) << "found directly and through the spreader, hit once";
    EXPECT_EQ(level.hp("foe", "outside"), 90);
    EXPECT_EQ(level.hp("friend", "fa"), 100);
    EXPECT_EQ(level.hp("friend", "fb"), 90);
    EXPECT_EQ(level.hp(level.go("loose")), 90);

    // A blast that spares no team hurts the attached friend too; ice freezes the spreader itself.
    CoExplosive::radialDamage(level.env.get(), -7, -10, Vec2(0, 0), 100, 10, "normal");
    // With team -10, the attached friend fa loses 10 as well.
    EXPECT_EQ(level.hp("friend", "fa"), 90);
    // Damage 3 of type ice on a spreader sets that spreader's own freeze level to 3.
    CoExplosive::radialDamage(level.env.get(), -7, 0, Vec2(0, 0), 100, 3, "ice");
    EXPECT_EQ(level.in("foe", "spread")->getComponentOrWarn<CoPiece>()->m_freezeLevel, 3);
    // outside is 200 from the centre, so without the spreader passing the ice on it stays
    // unfrozen.
    EXPECT_EQ(level.in("foe", "outside")->getComponentOrWarn<CoPiece>()->m_freezeLevel, 0);
}

TEST(RadialDamage, MineBlastPassesOverItsGroupAndTheTeamless)
{
    ExplosiveLevel level;
    level.loadWith(ExplosiveLevel::teamShip("foe", 1, shipTest::part("a", "solid", 100, 0, "<health><maxHp>1000</maxHp></health>" + ExplosiveLevel::material("normal", 1))) +
                   placedAt("loose", "solid", -100, 0) +
                   placedAt("grouped", "solid", 0, 100, "<body><filterGroup>-1</filterGroup></body>") +
                   ExplosiveLevel::teamShip("deep", 2, shipTest::part("b", "solid", 0, -250, "<health><maxHp>1000</maxHp></health>" + ExplosiveLevel::material("normal", 1))));
    // The blast uses group -1 and team -1. grouped shares the group and loose has no team, so both
    // keep 100. Pieces of teams 1 and 2, at distances 100 and 250, each lose the full 500 of their
    // 1000.
    CoExplosive::radialDamage(level.env.get(), -1, -1, Vec2(0, 0), 300, 500, "normal");
    EXPECT_EQ(level.hp("foe", "a"), 500);
    EXPECT_EQ(level.hp(level.go("loose")), 100);
    EXPECT_EQ(level.hp(level.go("grouped")), 100);
    EXPECT_EQ(level.hp("deep", "b"), 500);
}

TEST(RadialDamage, WeakSoundFollowsTheMeanFactor)
{
    struct Case {
        float a, b;
        bool inBlast;
        int weak;
    };
    // Pieces a at x 0 and b at x 50 both lie within radius 60 of x 25. Mean scales of 0.45 and 0.5
    // decide whether damageWeak plays once or not at all. With the centre at x 1000 no piece is
    // hit and nothing plays.
    for (const Case& c : {Case{0.3f, 0.6f, true, 1}, Case{0.5f, 0.5f, true, 0}, Case{0.1f, 0.1f, false, 0}}) {
        ExplosiveLevel level;
        level.loadWith(ExplosiveLevel::teamShip(
            "foe", 1, shipTest::part("a", "solid", 0, 0, ExplosiveLevel::material("explosive", c.a)) +
                          shipTest::part("b", "solid", 50, 0, ExplosiveLevel::material("explosive", c.b))));
        // Counts only the damageWeak sound, played at most once per blast in these cases.
        SoundSpy spy({"damageWeak"});
        CoExplosive::radialDamage(level.env.get(), -7, 0, Vec2(c.inBlast ? 25.0f : 1000.0f, 0), 60, 10, "explosive");
        EXPECT_EQ(spy.count("damageWeak"), c.weak) << c.a << " " << c.b;
    }
}

TEST(Explosive, ArmsThenGoesOffByFuseOrTouch)
{
    {
        // Untouched, in empty space: armed after 0.1 s, off at 10 s, without an effect.
        ExplosiveLevel level;
        level.loadWith(ExplosiveLevel::chargeAt("plainCharge", 0, 0));
        // Five passes fall short of the 0.1 s arming time, and two more cross it.
        level.run(5);
        EXPECT_FALSE(level.explosive()->m_armed);
        level.run(2);
        EXPECT_TRUE(level.explosive()->m_armed);
        // 597 passes in all stay short of the 10 s fuse; five more go past it.
        level.run(590);
        EXPECT_FALSE(level.m_charge->isDestroyed());
        level.run(5);
        EXPECT_TRUE(level.m_charge->isDestroyed());
    }
    {
        // A fuse shorter than the arming time goes off unarmed.
        ExplosiveLevel level;
        // A maxTime of 0.05 s lets four passes set the charge off, well before the 0.1 s arming.
        level.loadWith(ExplosiveLevel::chargeAt("plainCharge", 0, 0, "<explosive><maxTime>0.05</maxTime></explosive>"));
        level.run(4);
        EXPECT_TRUE(level.m_charge->isDestroyed());
        EXPECT_FALSE(level.explosive()->m_armed);
    }
    {
        // Touching a foe piece from the start: nothing until armed, then the touch sets it off.
        ExplosiveLevel level;
        // The charge at x 24 touches piece a from the start. The first five passes, before arming,
        // leave both untouched. Once armed, the touch sets it off: a loses the template's
        // maxDamage of 30, and effectTempl spawns one blast.
        level.loadWith(ExplosiveLevel::teamShip("foe", 1, shipTest::part("a", "solid", 0, 0, ExplosiveLevel::material("normal", 1))) +
                       ExplosiveLevel::chargeAt("charge", 24, 0));
        level.run(5);
        EXPECT_FALSE(level.m_charge->isDestroyed());
        EXPECT_EQ(level.hp("foe", "a"), 100);
        level.run(10);
        EXPECT_TRUE(level.m_charge->isDestroyed());
        EXPECT_EQ(level.hp("foe", "a"), 70);
        EXPECT_EQ(level.blasts(), 1);
    }
}

TEST(Explosive, IceWidensTheBlastByTheIceOfWhatItHits)
{
    ExplosiveLevel level;
    LogRecorder log("explosive");
    // A thawRate of 0 keeps the freeze level of 4, set below, from wearing off before the blast.
    level.loadWith(ExplosiveLevel::teamShip("foe", 1, shipTest::part("a", "solid", 0, 0, "<piece><thawRate>0</thawRate></piece>")) +
                   ExplosiveLevel::chargeAt("charge", 24, 0, "<explosive><damageType>ice</damageType></explosive>"));
    level.in("foe", "a")->getComponentOrWarn<CoPiece>()->m_freezeLevel = 4;
    level.run(15);
    ASSERT_TRUE(level.m_charge->isDestroyed());
    // The logged factor of 1.80 for freeze 4 turns the template's radius of 50 into 90.
    EXPECT_FLOAT_EQ(level.explosive()->m_radius, 90);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"ice rad x1.80"});
}

TEST(Explosive, DisconnectionArmsAtOnce)
{
    ExplosiveLevel level;
    // With a piece component, firing its disconnected event arms the charge at once, without
    // waiting the 0.1 s.
    level.loadWith(ExplosiveLevel::chargeAt("plainCharge", 0, 0, "<piece/><explosive><disconnectArm>true</disconnectArm></explosive>"));
    ASSERT_TRUE(level.explosive()->m_piece);
    level.explosive()->m_piece->m_disconnectedEvent->fire();
    EXPECT_TRUE(level.explosive()->m_armed);

    // Asking for disconnectArm on a charge with no piece component is reported while the level
    // loads.
    ErrorCapture errors;
    ExplosiveLevel bare;
    bare.loadWith(ExplosiveLevel::chargeAt("plainCharge", 0, 0, "<explosive><disconnectArm>true</disconnectArm></explosive>"));
    EXPECT_TRUE(errors.contains("has no piece"));
}

TEST(Explosive, SoundThenDamageThenUnrotatedEffectThenDeath)
{
    ExplosiveLevel level;
    level.loadWith(ExplosiveLevel::teamShip("foe", 1, shipTest::part("a", "solid", 0, 0, ExplosiveLevel::material("normal", 1))) +
                   ExplosiveLevel::chargeAt("charge", 200, 100));
    // Moved to (30, 0) and turned by 1 radian after load, so the effect's position and its
    // unturned axes below can only come from this transform.
    level.m_charge->getPlacement()->setTransform(makeTranslation(Vec2(30, 0)) * makeRotation(1.0f));
    SoundSpy spy({"explosiveExplode"});
    // Runs while the explode sound plays. Seeing a still at 100 and no blast yet shows that the
    // sound comes before the damage and the effect.
    spy.m_onPlay = [&](const std::string&) {
        EXPECT_EQ(level.hp("foe", "a"), 100);
        EXPECT_EQ(level.blasts(), 0);
    };
    level.explosive()->explode();
    // The second explode does nothing: the sound count stays 1 and a loses 30 only once.
    level.explosive()->explode();
    EXPECT_EQ(spy.count("explosiveExplode"), 1);
    EXPECT_EQ(level.hp("foe", "a"), 70);
    EXPECT_TRUE(level.m_charge->isDestroyed());
    ASSERT_EQ(level.blasts(), 1);
    for (auto& g : level.env->m_gos)
        if (g->templName() == "blast") {
            const Mat3& t = g->getPlacement()->parallaxedTransform();
            // Column 0 of the effect's transform stays (1, 0) despite the charge's turn of 1
            // radian.
            EXPECT_NEAR(t(0, 0), 1, 1e-6);
            EXPECT_NEAR(t(1, 0), 0, 1e-6);
            EXPECT_NEAR(goPosition(g.get()).m[0], 30, 1e-4);
            EXPECT_NEAR(goPosition(g.get()).m[1], 0, 1e-4);
        }
}

namespace {

// A ship of team 1 holding one cannon (dps 10 every 2 s); its fire spot is turned against the barrel.
struct CannonLevel : ExplosiveLevel {
    // A fire rate of 0.5 and dps of 10 give 20 damage per shot, which the shot test expects as
    // maxDamage. thawRate 0 keeps any freeze level a test sets. The fire spot sits at (30, 0)
    // inside the barrel, turned by 0.5.
    explicit CannonLevel(const std::string& cannonTransform = "", const std::string& barrelTransform = "",
                         const std::string& bullet = "charge", bool effect = true)
    {
        const std::string cannon =
            "<go name=\"cannon\" templs=\"/templs/ts/solid\"><placement><childOffset>" + cannonTransform +
            "</childOffset></placement><gun><fireRate>0.5</fireRate><dps>10</dps><noAnim>true</noAnim></gun>"
            "<piece><thawRate>0</thawRate></piece><lobTargetSource/><teamOwned><teamId>1</teamId></teamOwned>"
            "<cannon><bulletTempl>/templs/tx/" + bullet + "</bulletTempl>" +
            (effect ? "<fireEffectTempl>/templs/tx/muzzle</fireEffectTempl>" : "") + "</cannon>"
            "<go name=\"barrel\"><placement><childOffset>" + barrelTransform + "</childOffset></placement>"
            "<go name=\"fireSpot\"><placement><childOffset><translate>30, 0</translate><rotate>0.5</rotate>"
            "</childOffset></placement></go></go>"
            "<go name=\"joint\" templs=\"/templs/ts/pegJoint\"/></go>";
        loadWith("<go name=\"s\"><placement><transform>" + translate(0, 0) +
                 "</transform></placement><ship/><teamOwned><teamId>1</teamId></teamOwned>" + cannon + "</go>");
    }
    GameObject* cannonGo() { return in("s", "cannon"); }
    CoCannon* cannon() { return cannonGo()->getComponentOrWarn<CoCannon>(); }
    CoRevoluteJoint* joint() { return cannonGo()->findChild("joint")->getComponentOrWarn<CoRevoluteJoint>(); }
    // Returns the single live object of the template, or null when there are none or several.
    GameObject* only(const std::string& templ)
    {
        GameObject* found = nullptr;
        int n = 0;
        for (auto& g : env->m_gos)
            if (g->templName() == templ && !g->isDestroyed()) {
                found = g.get();
                ++n;
            }
        return n == 1 ? found : nullptr;
    }
};

} // namespace

TEST(Cannon, BarrelRestsByMirroring)
{
    struct Case {
        const char* transform;
        float angle;
    };
    // The cannon's own transform decides the sign of the barrel's rest angle: plain gives -0.05,
    // x-mirrored gives +0.05, and a scale of 0, 1 still gives -0.05.
    for (const Case& c : {Case{"", -0.05f}, Case{"<xmirror/>", 0.05f}, Case{"<scale>0, 1</scale>", -0.05f}}) {
        CannonLevel level(c.transform);
        EXPECT_FLOAT_EQ(level.joint()->targetAngle(), c.angle) << c.transform;
        EXPECT_FLOAT_EQ(level.joint()->targetAngleGain(), 30);
        EXPECT_TRUE(level.joint()->enableTargetAngle());
        EXPECT_FALSE(level.joint()->enableLimit());
        EXPECT_EQ(level.cannonGo()->getComponentOrWarn<CoLobTargetSource>()->m_launchSpeed, 700);
    }
}

TEST(Cannon, ShotTakesMuzzleVelocityTeamAndDamage)
{
    struct Case {
        const char* barrel;
        float speed;
    };
    // The expected speeds fit 700 times the barrel's x scale plus the cannon's own 100. That gives
    // 800 plain, 1500 with scale 2, and 800 again with scale 1, 3, where only the y scale changes.
    for (const Case& c : {Case{"", 800}, Case{"<scale>2</scale>", 1500}, Case{"<scale>1, 3</scale>", 800}}) {
        CannonLevel level("", c.barrel, "chasedCharge");
        level.cannonGo()->getComponentOrWarn<CoBody>()->setLinearVelocity(100, 0);
        // Ice slows the gun but leaves the damage of one shot alone.
        level.cannonGo()->getComponentOrWarn<CoPiece>()->m_freezeLevel = 3;
        level.cannon()->onFire();
        GameObject* shot = level.only("chasedCharge");
        ASSERT_TRUE(shot) << c.barrel;
        Vec2 v = shot->getComponentOrWarn<CoBody>()->getLinearVelocity();
        EXPECT_NEAR(v.m[0], c.speed, 1e-2) << c.barrel;
        EXPECT_NEAR(v.m[1], 0, 1e-2);
        EXPECT_EQ(CoTeamOwned::teamOf(shot), 1);
        // Freeze 3 on the gun leaves maxDamage at dps 10 over fire rate 0.5, which is 20.
        EXPECT_FLOAT_EQ(shot->getComponentOrWarn<CoExplosive>()->m_maxDamage, 20);
        EXPECT_EQ(shot->getComponentOrWarn<CoLobChaser>()->m_ship.get(), level.go("s"));
        // Both the shot and the muzzle effect take the fire spot's full world transform, rotation
        // included, compared entry by entry.
        const Mat3 spot = level.cannonGo()->findChild("barrel")->findChild("fireSpot")->getPlacement()->parallaxedTransform();
        GameObject* muzzle = level.only("muzzle");
        ASSERT_TRUE(muzzle);
        for (int i = 0; i < 9; ++i) {
            EXPECT_NEAR(shot->getPlacement()->parallaxedTransform().m[i], spot.m[i], 1e-4) << i;
            EXPECT_NEAR(muzzle->getPlacement()->parallaxedTransform().m[i], spot.m[i], 1e-4) << i;
        }
    }
}

TEST(Cannon, MissingPartsSkipTheShotOrTheEffect)
{
    {
        // Without a fire effect template, the shot is still fired.
        CannonLevel level("", "", "charge", false);
        level.cannon()->onFire();
        EXPECT_TRUE(level.only("charge"));
    }
    {
        ErrorCapture errors;
        // Using the muzzle template as the bullet is reported as firing nothing, once over two
        // shots. Since only() returns null for none or several, this checks that there is not
        // exactly one muzzle object.
        CannonLevel level("", "", "muzzle");
        level.cannon()->onFire();
        level.cannon()->onFire();
        EXPECT_EQ(level.only("muzzle"), nullptr);
        EXPECT_EQ(std::count_if(errors.messages().begin(), errors.messages().end(),
                                [](const std::string& m) { return m.find("fires nothing") != std::string::npos; }),
                  1) << "reported once";
    }
    {
        ErrorCapture errors;
        CannonLevel level;
        // With the fire spot killed, no charge is spawned and the cannon reports the missing spot.
        level.cannonGo()->findChild("barrel")->findChild("fireSpot")->kill();
        level.cannon()->onFire();
        EXPECT_EQ(level.only("charge"), nullptr);
        EXPECT_TRUE(errors.contains("has no fireSpot"));
    }
    {
        // The joint only turns the barrel: without it the cannon still fires where the barrel points.
        ErrorCapture errors;
        CannonLevel level;
        level.cannonGo()->findChild("joint")->kill();
        level.cannon()->onFire();
        EXPECT_TRUE(level.only("charge"));
        EXPECT_EQ(errors.count(), 0u);
    }
}
