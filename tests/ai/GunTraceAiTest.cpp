/*
 * Tests that CoGunTraceAi traces every gun against every enemy target through the guns' score-shot
 * events and spreads that work over several thinks. Once a pass is done it scores each target by a
 * simulated time to kill, and hands the quickest one to the gun manager, on a period or when the
 * manager's target-changed event fires. TraceLevel builds a shooter with guns and a gun trace AI,
 * and an enemy whose targets are victory pieces. It answers every score shot from a script and
 * records each one, so tests can count the shots taken per think. FightSimulation calls the static
 * simulate directly on hand-built hit lists, with no level guns involved.
 */
#include "ai/CoGunTraceAi.h"
#include "ai/CoLobTargetable.h"
#include "core/ComponentOf.h"
#include "ship/ShipLevel.h"
#include "ship/CoHealth.h"
#include "ship/CoPiece.h"
#include "support/DirectorPhases.h"
#include "weapons/CoGun.h"
#include "weapons/CoGunManager.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace {

// The score for a target that is never brought down; cases compare it exactly rather than within a
// tolerance.
constexpr float kMax = std::numeric_limits<float>::max();

// A shooter of team 0 with guns g0.. and a gun trace AI, and an enemy of team 1 whose targets
// t0.. are victory pieces with 100 hit points. Score shots are answered from a script: by
// default each gun hits each target directly at rate 1.
struct TraceLevel : PhysicalLevel {
    // targetInner is spliced into every target's XML, and withManager false leaves the gun manager
    // out of the shooter.
    TraceLevel(int guns, int targets, const std::string& targetInner = "", bool withManager = true)
    {
        std::string shooter = "<go name=\"a\"><placement/>" + std::string(withManager ? "<gunManager/>" : "") +
                              "<gunTraceAi/><teamOwned><teamId>0</teamId></teamOwned>";
        for (int i = 0; i < guns; ++i)
            shooter += "<go name=\"g" + std::to_string(i) + "\"><placement/><gun/></go>";
        shooter += "</go>";
        std::string enemy = "<go name=\"b\"><placement/><teamOwned><teamId>1</teamId></teamOwned>";
        for (int j = 0; j < targets; ++j)
            enemy += "<go name=\"t" + std::to_string(j) +
                     "\"><placement/><lobTargetable/><victoryPiece/><health><maxHp>100</maxHp></health>" +
                     targetInner + "</go>";
        enemy += "</go>";
        load("<gos>" + shooter + enemy + "</gos>");
        for (int i = 0; i < guns; ++i) {
            GameObject* g = gun(i);
            // Each gun gets its own handler: it records (gun, target) in shots, then fills the hit
            // list from script if that pair has an entry, or else with a single direct hit on the
            // target at factor 1.
            componentOf<CoGun>(g)->m_scoreShotEvent->connect(g, [this, g](GameObject* target, ScoreShotInfo& info) {
                shots.emplace_back(g, target);
                auto it = script.find({g, target});
                if (it != script.end())
                    info.m_hits = it->second;
                else
                    info.m_hits.push_back({StrongPtr<GameObject>(target), 1.0f});
            });
        }
    }

    GameObject* gun(int i) { return go("a")->findChild("g" + std::to_string(i)); }
    GameObject* target(int j) { return go("b")->findChild("t" + std::to_string(j)); }
    CoGunTraceAi* ai() { return componentOf<CoGunTraceAi>(go("a")); }
    CoGunManager* manager() { return componentOf<CoGunManager>(go("a")); }
    void setHp(int j, float hp) { componentOf<CoHealth>(target(j))->m_hp = hp; }
    // One think pass at the given environment time.
    size_t thinkAt(float time)
    {
        // The time is set before the run so that the AI's period checks see it; the return is the
        // number of shots taken during that single think.
        env->m_time = time;
        size_t before = shots.size();
        run(1);
        return shots.size() - before;
    }

    DirectorPhases phases;
    std::vector<std::pair<GameObject*, GameObject*>> shots;
    // Keyed by (gun, target); an entry replaces the default direct hit for that pair.
    std::map<std::pair<GameObject*, GameObject*>, std::vector<ScoreShotInfo::Hit>> script;
};

// A hit list for the fight simulation: (object, factor) pairs.
StrongPtr<CoGunTraceAi::GunInfo> gunHitting(std::initializer_list<std::pair<GameObject*, float>> hits)
{
    // Built by hand instead of by tracing, so simulate can be fed any hit list, including objects
    // without health or negative factors.
    StrongPtr<CoGunTraceAi::GunInfo> info(new CoGunTraceAi::GunInfo);
    for (const auto& [go, factor] : hits)
        info->m_hits.m_hits.push_back({StrongPtr<GameObject>(go), factor});
    return info;
}

} // namespace

// Thirty thinks outside the battle phase: no shot is traced, a target-changed event picks nothing,
// and the AI stays uninitialised.
TEST(GunTraceAi, DoesNothingBeforeTheBattle)
{
    TraceLevel level(2, 2);
    level.run(30);
    EXPECT_TRUE(level.shots.empty());
    level.manager()->m_targetChangedEvent->fire();
    EXPECT_EQ(level.manager()->m_target, nullptr);
    EXPECT_FALSE(level.ai()->m_initialised);
}

TEST(GunTraceAi, SpreadsAPassOverThinksByItsBudget)
{
    struct Case {
        int guns, targets;
        size_t perThink;
        int thinks;
    };
    // Shots per pass are guns × targets, taken perThink at a time: 3 × 5 = 15 at 1 per think takes
    // 15 thinks; 10 × 10 = 100 at 5 per think takes 20; 3 × 13 = 39 at 1 takes 39.
    for (const Case& c : {Case{3, 5, 1, 15}, Case{10, 10, 5, 20}, Case{3, 13, 1, 39}}) {
        SCOPED_TRACE(std::to_string(c.guns) + " guns, " + std::to_string(c.targets) + " targets");
        TraceLevel level(c.guns, c.targets);
        // The last target falls quickest, so the pick that closes the pass moves to it.
        for (int j = 0; j < c.targets; ++j)
            level.setHp(j, 100.0f - float(j));
        DirectorPhases::setPhase(level.env.get(), "battle");
        for (int t = 0; t < c.thinks; ++t)
            ASSERT_EQ(level.thinkAt(10.0f), c.perThink) << "think " << t;
        // The last think with shots has not yet picked.
        EXPECT_EQ(level.manager()->m_target, nullptr);
        // The think after the final shot sorts and picks without shooting.
        EXPECT_EQ(level.thinkAt(10.0f), 0u);
        EXPECT_EQ(level.manager()->m_target.get(), level.target(c.targets - 1));
        // The front target's score is its hit points over the combined rate: with 5 targets, t4
        // has 96 hp and three guns at rate 1 give 96 / 3 = 32.
        EXPECT_FLOAT_EQ(level.ai()->m_targets.front()->m_score, float(100 - c.targets + 1) / float(c.guns));
        // Target by target, gun by gun.
        EXPECT_EQ(level.shots[0], std::make_pair(level.gun(0), level.target(0)));
        EXPECT_EQ(level.shots[1], std::make_pair(level.gun(1), level.target(0)));
        // The next pass starts at once.
        EXPECT_EQ(level.thinkAt(10.0f), c.perThink);
    }
}

TEST(GunTraceAi, WithoutTargetsTheManagersOwnChoiceStands)
{
    // No targets at all, so each pass has nothing to trace, and a pick must leave the target the
    // manager already had.
    TraceLevel level(2, 0);
    StrongPtr<GameObject> own(level.go("b"));
    level.manager()->m_target = own;
    DirectorPhases::setPhase(level.env.get(), "battle");
    for (int t = 0; t < 5; ++t)
        level.thinkAt(10.0f + float(t) * 3);
    EXPECT_TRUE(level.shots.empty());
    EXPECT_EQ(level.manager()->m_target, own);
}

TEST(GunTraceAi, FightSimulation)
{
    // No guns: simulate is static, and the level is needed only for target objects with health.
    TraceLevel level(0, 4, "", true);
    GameObject* x = level.target(0);
    GameObject* t = level.target(1);
    GameObject* y = level.target(2);
    GameObject* bare = level.go("b"); // no "health"
    auto hp = [&](GameObject* go, float v) { componentOf<CoHealth>(go)->m_hp = v; };
    struct Case {
        const char* name;
        float hx, ht;
        std::vector<StrongPtr<CoGunTraceAi::GunInfo>> guns;
        float score;
    };
    // "a gun moves on": in the first 10 s gun 2 takes 20 off t while gun 1 brings x down, then
    // rates 1 + 2 = 3 remove the last 80, so 10 + 80/3 ≈ 36.67. "hand-over chains": x and y both
    // fall at 10 s, gun 1 passes the fallen y straight to t, and two guns at rate 1 finish 100 hp
    // in 50 s, so 60.
    std::vector<Case> cases = {
        {"no gun hits the target", 10, 100, {gunHitting({{x, 1}})}, kMax},
        {"no hit points", 10, 0, {gunHitting({{t, 1}})}, 0.0f},
        {"a gun moves on to the target", 10, 100, {gunHitting({{x, 1}, {t, 1}}), gunHitting({{t, 2}})},
         10.0f + (100.0f - 20.0f) / 3.0f},
        // The target keeps being worn down while another gun's first object falls.
        {"a survivor keeps its time to kill", 10, 100, {gunHitting({{x, 1}}), gunHitting({{t, 2}})}, 50.0f},
        {"an object without health adds next to nothing", 10, 100,
         {gunHitting({{bare, 0.000001f}, {t, 0.000001f}}), gunHitting({{t, 2}})}, 50.0f},
        // Two objects in a row that take long enough to overflow the total.
        {"an endless total", 2e38f, 3e38f, {gunHitting({{x, 1}, {t, 1}})}, kMax},
        // A rate no gun gives (a falling object gaining hit points) must not keep the simulation going.
        {"a state that never falls", -5, 100, {gunHitting({{x, -1}})}, kMax},
        {"hand-over chains in one step", 10, 100,
         {gunHitting({{x, 1}, {y, 1}, {t, 1}}), gunHitting({{y, 1}, {t, 1}})}, 10.0f + 100.0f / 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hp(x, c.hx);
        hp(t, c.ht);
        // y is reset every case because only the hand-over case hits it and simulate reads its
        // current hit points.
        hp(y, 10);
        float score = CoGunTraceAi::simulate(c.guns, t);
        if (c.score == kMax)
            EXPECT_EQ(score, kMax);
        else
            EXPECT_NEAR(score, c.score, 1e-3f);
    }
}

TEST(GunTraceAi, PeriodicAndEventPicks)
{
    // One gun and two targets, so a pass is two single-shot thinks and one sorting think; t1 has
    // 50 hp against t0's 100.
    TraceLevel level(1, 2);
    level.setHp(1, 50); // t1 is the quicker target
    DirectorPhases::setPhase(level.env.get(), "battle");
    CoGunTraceAi* ai = level.ai();
    CoGunManager* manager = level.manager();
    // A pass is two thinks of shots and one that sorts.
    auto pass = [&](float time) {
        level.thinkAt(time);
        level.thinkAt(time);
        level.thinkAt(time);
    };
    // Picks need strictly more than the period since the last pick: the passes at 1.5 and 2.0
    // leave the target unset, and the one at 2.5 picks.
    pass(1.5f);
    EXPECT_EQ(manager->m_target, nullptr);
    pass(2.0f); // not strictly more than the period
    EXPECT_EQ(manager->m_target, nullptr);
    pass(2.5f);
    EXPECT_EQ(manager->m_target.get(), level.target(1));
    EXPECT_EQ(ai->m_lastPickTime, 2.5f);
    pass(5.0f); // the same pick still moves the time
    EXPECT_EQ(ai->m_lastPickTime, 5.0f);

    level.env->m_time = 6.0f;
    // The event re-picks at once; when the pick matches the current target, the last pick time is
    // left alone.
    manager->m_targetChangedEvent->fire(); // finds the current target again
    EXPECT_EQ(ai->m_lastPickTime, 5.0f);
    manager->m_target = level.target(0);
    // With the target moved to the slower t0, the event restores t1 and stamps the event's time,
    // 6.
    manager->m_targetChangedEvent->fire();
    EXPECT_EQ(manager->m_target.get(), level.target(1));
    EXPECT_EQ(ai->m_lastPickTime, 6.0f);
}

TEST(GunTraceAi, PicksNoDetachedPieceAndAnyLiveObjectWithoutOne)
{
    DirectorPhases phases;
    // p0 is a ship part with a CoPiece whose attachment can be switched; p1 is a plain object with
    // health.
    ShipLevel level;
    level.load(R"(<gos>
      <go name="a"><placement/><gunManager/><gunTraceAi/><teamOwned><teamId>0</teamId></teamOwned></go>
      <go name="b"><placement/><teamOwned><teamId>1</teamId></teamOwned>)" +
               shipTest::part("p0", "solid", 0, 0, "<lobTargetable/><victoryPiece/>") + R"(
        <go name="p1"><placement/><lobTargetable/><victoryPiece/><health/></go></go>
    </gos>)");
    DirectorPhases::setPhase(level.env.get(), "battle");
    level.run(1);
    auto* ai = componentOf<CoGunTraceAi>(level.go("a"));
    auto* manager = componentOf<CoGunManager>(level.go("a"));
    GameObject* p0 = level.go("b")->findChild("p0");
    GameObject* p1 = level.go("b")->findChild("p1");
    ASSERT_EQ(ai->m_targets.size(), 2u);
    struct Case {
        bool attached;
        bool killP0;
        GameObject* pick;
    };
    // A detached p0 gives way to p1, an attached one is picked, and a killed p0 is skipped again.
    for (const Case& c : {Case{false, false, p1}, Case{true, false, p0}, Case{true, true, p1}}) {
        componentOf<CoPiece>(p0)->m_attached = c.attached;
        if (c.killP0)
            p0->kill();
        manager->m_target = nullptr;
        ai->pickTarget();
        EXPECT_EQ(manager->m_target.get(), c.pick);
    }
    // Nothing eligible: the target stays as it is.
    p1->kill();
    // The current target is set to a non-target so the test can see that a pick with no live
    // candidates leaves it as it is.
    manager->m_target = level.go("b");
    ai->pickTarget();
    EXPECT_EQ(manager->m_target.get(), level.go("b"));
}

TEST(GunTraceAi, TheLastGunRemoved)
{
    // One gun, three targets: each target takes one think of tracing followed by its simulation.
    TraceLevel level(1, 3);
    DirectorPhases::setPhase(level.env.get(), "battle");
    EXPECT_EQ(level.thinkAt(0.1f), 1u); // t0 traced and simulated
    level.gun(0)->kill();
    // The think after the kill drops the dead gun first, so t1 is simulated against no guns and
    // scores kMax.
    EXPECT_EQ(level.thinkAt(0.2f), 0u); // the gun goes; t1 is simulated without guns
    CoGunTraceAi* ai = level.ai();
    EXPECT_TRUE(ai->m_guns.empty());
    EXPECT_EQ(ai->m_targets[1]->m_score, kMax);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(level.thinkAt(10.0f), 0u);
    // t2 is never simulated, so the pass never completes.
    EXPECT_EQ(ai->m_targetIndex, 2u);
}

// Only enemy gun pieces and victory pieces become targets: "own" shares the AI's team, and "plain"
// has neither a gun nor a victory piece.
TEST(GunTraceAi, OnlyEnemyGunsAndVictoryPiecesAreTargets)
{
    DirectorPhases phases;
    PhysicalLevel level;
    level.load(R"(<gos>
      <go name="a"><placement/><gunManager/><gunTraceAi/><teamOwned><teamId>0</teamId></teamOwned>
        <go name="own"><placement/><lobTargetable/><victoryPiece/><health/></go></go>
      <go name="b"><placement/><teamOwned><teamId>1</teamId></teamOwned>
        <go name="plain"><placement/><lobTargetable/></go>
        <go name="gunPiece"><placement/><lobTargetable><disabled>true</disabled></lobTargetable><gun/></go>
        <go name="core"><placement/><lobTargetable/><victoryPiece/><health/></go></go>
      <go name="loose"><placement/><lobTargetable/><victoryPiece/><health/></go>
      <go name="bare"><placement/><gunTraceAi/></go>
    </gos>)");
    DirectorPhases::setPhase(level.env.get(), "battle");
    level.run(1);
    auto* ai = componentOf<CoGunTraceAi>(level.go("a"));
    std::vector<std::string> names;
    for (const auto& t : ai->m_targets)
        names.push_back(t->m_target->m_templ ? t->m_target->templName() : "");
    // gunPiece counts though its lobTargetable is disabled, and loose counts though it has no
    // team.
    EXPECT_EQ(names, (std::vector<std::string>{"gunPiece", "core", "loose"}));

    // Without a gun manager nothing is asked and nothing is picked.
    auto* bare = componentOf<CoGunTraceAi>(level.go("bare"));
    // An AI with no gun manager on its object must still initialise and survive thinks and
    // pickTarget calls.
    EXPECT_EQ(bare->m_gunManager, nullptr);
    level.run(5);
    bare->pickTarget();
    EXPECT_TRUE(bare->m_initialised);
}
