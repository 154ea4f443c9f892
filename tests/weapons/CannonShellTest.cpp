/*
 * Tests a cannon shell's hit choice, range limit, blast, ice widening, repeated hits and trail.
 * ShellLevel loads the kShells templates and a level with two team ships, a rock and one shell.
 * Each test fills the shell's raycast hit lists by hand, m_hits for what the shell passed this
 * step and m_prevHitsAhead for what lay ahead the step before, then calls think once or a few
 * times. It then reads the recorded hit events, hit points, sounds and spawned objects. The
 * templates chain from bare to loner (radius 30, damage 25, range 1000) to shell (team 0, normal
 * damage) and its variants.
 */
#include "core/CoPlacement.h"
#include "effects/CoTrailFx.h"
#include "physical/CoRaycastCollider.h"
#include "ship/CoHealth.h"
#include "ship/CoPiece.h"
#include "ship/ShipLevel.h"
#include "support/ErrorCapture.h"
#include "support/SoundSpy.h"
#include "weapons/CoCannonShell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// Shells of team 0 (and one without a team) with a range of 1000, their trail and impact.
const char* kShells = R"(<gos>
  <go name="bare">
    <placement/>
    <shapeSource><density>1</density><shape><circle><radius>3</radius></circle></shape></shapeSource>
    <body><filterGroup>-7</filterGroup><gravityEffected>false</gravityEffected>
      <collideBelong><entry>bulletPhysical</entry></collideBelong>
      <collideWith><entry>shipPhysical</entry></collideWith></body>
    <raycastCollider/>
    <cannonShell/>
  </go>
  <go name="loner" templs="/templs/sh/bare">
    <cannonShell><radius>30</radius><maxDamage>25</maxDamage><maxRange>1000</maxRange></cannonShell>
  </go>
  <go name="shell" templs="/templs/sh/loner">
    <teamOwned><teamId>0</teamId></teamOwned><cannonShell><damageType>normal</damageType></cannonShell>
  </go>
  <go name="dressed" templs="/templs/sh/shell">
    <cannonShell><trailTempl>/templs/sh/trail</trailTempl><effectTempl>/templs/sh/impact</effectTempl></cannonShell>
  </go>
  <go name="iced" templs="/templs/sh/shell"><cannonShell><damageType>ice</damageType></cannonShell></go>
  <go name="plainTrail" templs="/templs/sh/shell"><cannonShell><trailTempl>/templs/sh/impact</trailTempl></cannonShell></go>
  <go name="lost" templs="/templs/sh/shell">
    <cannonShell><trailTempl>/templs/sh/nothing</trailTempl><effectTempl>/templs/sh/nothing</effectTempl></cannonShell>
  </go>
  <go name="trail"><placement/><tileLineBetween/><trailFx/></go>
  <go name="impact"><placement/></go>
</gos>)";

// A damage scale of 1 for normal damage, given only to the guard and the foe, the pieces whose hit
// points the blast test compares.
const std::string kTakesNormal =
    "<shipMaterial><damageScale><entry><key>normal</key><val>1</val></entry></damageScale></shipMaterial>";

// Ships of teams 0 and 1 of 40 x 40 pieces, a teamless rock; points lie on the x axis, where the
// shell was fired from (0, 0).
struct ShellLevel : ShipLevel {
    // The shell spawns at shellTransform, and distances in the hit choice count from that spawn
    // point.
    explicit ShellLevel(const std::string& shellTempl = "shell", const std::string& shellTransform = translate(0, 0))
    {
        putTemplates("templs/sh/sh.xml", kShells);
        auto piece = [](const std::string& name, float x, const std::string& inner = "") {
            return shipTest::part(name, "solid", x, 0, inner);
        };
        load("<gos><go name=\"ours\"><placement/><ship/><teamOwned><teamId>0</teamId></teamOwned>" + piece("friend", 2000) + piece("guard", 360, kTakesNormal) +
             "</go><go name=\"theirs\"><placement/><ship/><teamOwned><teamId>1</teamId></teamOwned>" + piece("foe", 400, kTakesNormal) +
             piece("foe2", 3000) + piece("dead", 4000) +
             piece("shielded", 420, "<body><filterGroup>-7</filterGroup></body>") +
             piece("iced", 5000, "<piece><thawRate>0</thawRate></piece>") + "</go>" +
             "<go name=\"rock\"><placement/></go>"
             "<go name=\"s\" templs=\"/templs/sh/" + shellTempl + "\"><placement><transform>" + shellTransform +
             "</transform></placement></go></gos>");
        // Killed after load, so the hit choice can be shown passing over a killed object.
        go("theirs")->findChild("dead")->kill();
        shellGo = go("s");
        // The hit event is recorded with its object and point. The blast test shows that an
        // exploding hit raises no event, so tests that read events turn explosion off first.
        shell()->m_hitEvent->connect(go("rock"), [this](GameObject* hit, Vec2 p) { events.emplace_back(hit, p); });
    }
    CoCannonShell* shell() { return shellGo->getComponentOrWarn<CoCannonShell>(); }
    CoRaycastCollider* rays() { return shellGo->getComponentOrWarn<CoRaycastCollider>(); }
    // The rock is looked up by name; everything else is searched first on our ship, then on
    // theirs.
    GameObject* named(const std::string& name)
    {
        if (name == "rock")
            return go("rock");
        GameObject* g = go("ours")->findChild(name);
        return g ? g : go("theirs")->findChild(name);
    }
    // Replaces the list's contents with one hit per named object and point, in the order given,
    // which is the order the shell sees them in.
    void fill(CoRaycastCollider::Hits& list, const std::vector<std::pair<const char*, Vec2>>& hits)
    {
        list.clear();
        for (const auto& [name, point] : hits)
            list.emplace_back(new RaycastColliderHit(named(name), point));
    }
    float hp(const char* name) { return named(name)->getComponentOrWarn<CoHealth>()->m_hp; }
    // Counts live objects made from templ, so destroyed spawns do not count.
    int count(const std::string& templ)
    {
        int n = 0;
        for (auto& g : env->m_gos)
            n += g->templName() == templ && !g->isDestroyed();
        return n;
    }

    StrongPtr<GameObject> shellGo;
    std::vector<std::pair<GameObject*, Vec2>> events;
};

using Hits = std::vector<std::pair<const char*, Vec2>>;

} // namespace

TEST(CannonShell, ChoosesItsHitFromThePassedAndPreviousAheadLists)
{
    struct Case {
        const char* what;
        Hits passed, ahead;
        // Empty: no hit.
        const char* hit;
        Vec2 point;
        const char* shell = "shell";
    };
    const Vec2 o(0, 0);
    for (const Case& c : {
             Case{"119 units from the spawn point", {{"foe", Vec2(119, 0)}}, {}, "", o},
             Case{"120 units", {{"foe", Vec2(120, 0)}}, {}, "foe", Vec2(120, 0)},
             Case{"too near, the next one taken", {{"foe", Vec2(119, 0)}, {"foe2", Vec2(300, 0)}}, {}, "foe2",
                  Vec2(300, 0)},
             Case{"exactly at the range", {{"foe", Vec2(1000, 0)}}, {}, "foe", Vec2(1000, 0)},
             Case{"beyond the range ends the list", {{"foe", Vec2(1000.1f, 0)}, {"foe2", Vec2(500, 0)}},
                  {{"foe", Vec2(1001, 0)}, {"foe2", Vec2(500, 0)}}, "", o},
             Case{"a friend passed over", {{"friend", Vec2(300, 0)}, {"foe", Vec2(400, 0)}}, {}, "foe", Vec2(400, 0)},
             Case{"a friend ahead is taken", {}, {{"friend", Vec2(300, 0)}, {"foe", Vec2(400, 0)}}, "friend",
                  Vec2(300, 0)},
             Case{"too near ahead", {}, {{"friend", Vec2(100, 0)}, {"foe", Vec2(400, 0)}}, "foe", Vec2(400, 0)},
             Case{"a killed object passed over", {{"dead", Vec2(300, 0)}, {"foe", Vec2(400, 0)}}, {}, "foe",
                  Vec2(400, 0)},
             Case{"ahead strictly nearer wins", {{"foe", Vec2(400, 0)}}, {{"foe2", Vec2(399, 0)}}, "foe2",
                  Vec2(399, 0)},
             Case{"ahead as near loses", {{"foe", Vec2(400, 0)}}, {{"foe2", Vec2(400, 0)}}, "foe", Vec2(400, 0)},
             Case{"one object: the passed hit and its point", {{"foe", Vec2(400, 0)}}, {{"foe", Vec2(300, 0)}}, "foe",
                  Vec2(400, 0)},
             Case{"passed out of range, ahead in", {{"foe", Vec2(1100, 0)}}, {{"foe2", Vec2(500, 0)}}, "foe2",
                  Vec2(500, 0)},
             // Without teams, shell and rock count as one side in the passed list only.
             Case{"teamless passed over teamless", {{"rock", Vec2(300, 0)}}, {}, "", o, "loner"},
             Case{"teamless taken ahead", {}, {{"rock", Vec2(300, 0)}}, "rock", Vec2(300, 0), "loner"},
         }) {
        ShellLevel level(c.shell, translate(0, 0));
        // With explosion off, the shell raises its hit event rather than blasting, and the chosen
        // object and point can be read.
        level.shell()->m_explodeOnHit = false;
        // The shell is moved 50 units along, yet the 119 and 120 cases still split at the spawn
        // point (0, 0). So the minimum of 120 and the range of 1000 are measured from where the
        // shell was fired.
        level.shellGo->getPlacement()->setTransform(makeTranslation(Vec2(50, 0)));
        level.fill(level.rays()->m_hits, c.passed);
        level.fill(level.rays()->m_prevHitsAhead, c.ahead);
        level.shell()->think(1.0f / 60);
        // An empty hit name means the shell must neither raise an event nor be done.
        if (*c.hit == 0) {
            EXPECT_TRUE(level.events.empty()) << c.what;
            EXPECT_FALSE(level.shell()->m_done) << c.what;
            continue;
        }
        ASSERT_EQ(level.events.size(), 1u) << c.what;
        EXPECT_EQ(level.events[0].first, level.named(c.hit)) << c.what;
        EXPECT_EQ(level.events[0].second, c.point) << c.what;
    }
}

TEST(CannonShell, StopsOnItsRangeCircle)
{
    // Turned, so that keeping rotation and scale shows.
    ShellLevel level("shell", "<rotate>0.5</rotate>" + translate(0, 0));
    // Distance 1030 along (0.6, 0.8) from the spawn: 618 = 0.6 * 1030 and 824 = 0.8 * 1030. Cut
    // back to 1000, the shell must end at (600, 800).
    const Mat3 before = level.shellGo->getPlacement()->parallaxedTransform();
    // 30 units past the range within one step, nothing hit.
    Mat3 moved = before;
    moved.setTranslation(Vec2(618, 824));
    level.shellGo->getPlacement()->setTransform(moved);
    level.shell()->think(1.0f / 60);
    const Mat3 after = level.shellGo->getPlacement()->parallaxedTransform();
    EXPECT_NEAR(after.translation().m[0], 600, 1e-3);
    EXPECT_NEAR(after.translation().m[1], 800, 1e-3);
    // Entries 0, 1, 3 and 4 must be unchanged, so only the translation is cut back.
    for (int i : {0, 1, 3, 4})
        EXPECT_EQ(after.m[i], before.m[i]) << i;
    EXPECT_TRUE(level.shellGo->isDestroyed());

    // The think that reaches the range still looks for a hit.
    SoundSpy sounds({"bulletHit"});
    ShellLevel reaching;
    // The shell is at 1010, past the range, but the foe at 990 is within it. One hit sound and
    // destruction show the hit is still taken.
    reaching.shellGo->getPlacement()->setTransform(makeTranslation(Vec2(1010, 0)));
    reaching.fill(reaching.rays()->m_hits, {{"foe", Vec2(990, 0)}});
    reaching.shell()->think(1.0f / 60);
    EXPECT_EQ(sounds.count("bulletHit"), 1);
    EXPECT_TRUE(reaching.shellGo->isDestroyed());

    // Without a range of its own it is done at its first think.
    ShellLevel bare("bare");
    bare.shell()->think(1.0f / 60);
    EXPECT_TRUE(bare.shell()->m_done);
    EXPECT_TRUE(bare.shellGo->isDestroyed());
}

TEST(CannonShell, BlastsAtTheHitPointWithItsTeamAndGroup)
{
    SoundSpy sounds({"bulletHit"});
    ShellLevel level("dressed", "<rotate>0.5</rotate>" + translate(0, 0));
    // The shell sits at the origin while the hit is at (385, 0).
    level.fill(level.rays()->m_hits, {{"foe", Vec2(385, 0)}});
    const float foe = level.hp("foe"), shielded = level.hp("shielded"), guard = level.hp("guard");
    level.shell()->think(1.0f / 60);
    EXPECT_EQ(sounds.count("bulletHit"), 1);
    // The blast reaches the foe from the hit point, not from the shell 385 units away; the piece
    // that shares the shell's group is not found, and the shell's own side is spared.
    EXPECT_FLOAT_EQ(level.hp("foe"), foe - 25);
    EXPECT_EQ(level.hp("shielded"), shielded);
    EXPECT_EQ(level.hp("guard"), guard);
    EXPECT_TRUE(level.shellGo->isDestroyed());
    EXPECT_TRUE(level.events.empty());
    GameObject* impact = nullptr;
    for (auto& g : level.env->m_gos)
        if (g->templName() == "impact")
            impact = g.get();
    ASSERT_NE(impact, nullptr);
    // The impact spawns at the hit point without the shell's 0.5 rotation.
    EXPECT_EQ(impact->getPlacement()->parallaxedTransform(), makeTranslation(Vec2(385, 0)));
}

TEST(CannonShell, IceWidensTheBlastByThePiecesIce)
{
    ShellLevel level("iced");
    // Freeze level 9 on the iced piece.
    level.named("iced")->getComponentOrWarn<CoPiece>()->m_freezeLevel = 9;
    level.fill(level.rays()->m_hits, {{"iced", Vec2(4980, 0)}});
    // The piece is at 4980, far past the template range of 1000, so the range is raised to let the
    // hit count.
    level.shell()->m_maxRange = 6000;
    level.shell()->think(1.0f / 60);
    // A radius of 30 widened by a factor of 2.2 for freeze level 9, to 66.
    EXPECT_FLOAT_EQ(level.shell()->m_radius, 30 * 2.2f);
}

TEST(CannonShell, TakenOverItRaisesItsHitOnceAndLivesOn)
{
    SoundSpy sounds({"bulletHit"});
    ShellLevel level;
    level.shell()->m_explodeOnHit = false;
    const float foe = level.hp("foe");
    // The same hit is passed on three thinks in a row.
    for (int i = 0; i < 3; ++i) {
        level.fill(level.rays()->m_hits, {{"foe", Vec2(385, 0)}});
        level.shell()->think(1.0f / 60);
    }
    // With explosion off, the shell raises its event once, deals no damage, plays one hit sound
    // and is not destroyed.
    ASSERT_EQ(level.events.size(), 1u);
    EXPECT_EQ(level.events[0], std::make_pair(level.named("foe"), Vec2(385, 0)));
    EXPECT_EQ(level.hp("foe"), foe);
    EXPECT_EQ(sounds.count("bulletHit"), 1);
    EXPECT_FALSE(level.shellGo->isDestroyed());
}

TEST(CannonShell, TrailFollowsTheShellInGrey)
{
    ShellLevel level("dressed", translate(70, 20));
    GameObject* trail = nullptr;
    for (auto& g : level.env->m_gos)
        if (g->templName() == "trail")
            trail = g.get();
    ASSERT_NE(trail, nullptr);
    auto* fx = trail->getComponentOrWarn<CoTrailFx>();
    // The trail spawns at the shell's position (70, 20), follows the shell, fades from grey alpha
    // 0 to 0.5 and is already initialised after load.
    EXPECT_EQ(fx->m_target.get(), level.shellGo.get());
    EXPECT_EQ(fx->m_color0, Vec4(0.7f, 0.7f, 0.7f, 0.0f));
    EXPECT_EQ(fx->m_color1, Vec4(0.7f, 0.7f, 0.7f, 0.5f));
    EXPECT_EQ(trail->getPlacement()->parallaxedTransform(), makeTranslation(Vec2(70, 20)));
    EXPECT_EQ(trail->m_state, GameObject::Initialised);
}

TEST(CannonShell, MissingTrailOrEffectMakesNothing)
{
    ErrorCapture errors;
    // shell has no trail or effect template; plainTrail's trail template is the impact object,
    // which has no trail effect; lost names a template that does not exist. In every case the
    // shell must still be destroyed and no trail or impact object may be left.
    for (const char* templ : {"shell", "plainTrail", "lost"}) {
        ShellLevel level(templ);
        level.fill(level.rays()->m_hits, {{"foe", Vec2(385, 0)}});
        level.shell()->think(1.0f / 60);
        EXPECT_TRUE(level.shellGo->isDestroyed()) << templ;
        EXPECT_EQ(level.count("trail") + level.count("impact"), 0) << templ;
    }
}
