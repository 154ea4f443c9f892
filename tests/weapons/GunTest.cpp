/*
 * Tests the gun component and its ship's gun manager on levels built from the gunTest and shipTest
 * XML helpers. The shots helper loads one armed ship and runs the build and battleIntro phases. It
 * then hooks each gun's fire event and records the clock of every shot over a set number of battle
 * passes, with an optional callback before each pass. expectGaps bounds the spacing between
 * recorded shots. Other tests cover fault reports, the manager's choice of target, the effects of
 * ice and of lost guns, and which pieces the welds keep attached.
 */
#include "GunLevel.h"

#include "core/CoAnimator.h"
#include "flow/CoLevelLogic.h"
#include "physical/CoRevoluteJoint.h"
#include "ship/CoHealth.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "support/SoundSpy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace gunTest;
using namespace shipTest;

namespace {
// The length of one run() pass; shots land on passes, so the gaps are bounded in whole passes.
constexpr float kPass = 1.0f / 60;

// The clock of every shot of the ship's guns by name, over the passes after the battle begins at
// clock 1.0; during is called before each pass with the pass number.
std::map<std::string, std::vector<float>> shots(const std::string& guns, int passes,
                                                const std::function<void(ShipLevel&, int)>& during = {})
{
    DirectorPhases phases;
    ShipLevel level;
    // The watcher object owns the fire-event connections made below.
    level.load("<gos><go name=\"watcher\"/>" + armedShip("ship", 0, 500, 300, guns) + "</gos>");
    DirectorPhases::setPhase(level.env.get(), "build");
    level.run(3);
    DirectorPhases::setPhase(level.env.get(), "battleIntro");
    level.run(60);
    std::map<std::string, std::vector<float>> out;
    // Only direct children with a gun component are hooked, and their shots are keyed by the
    // child's templName.
    for (const StrongPtr<GameObject>& child : level.go("ship")->m_children)
        if (CoGun* gun = gunOf(child.get()))
            gun->m_fireEvent->connect(level.go("watcher"), [&out, &level, name = child->templName()] {
                out[name].push_back(level.env->m_time);
            });
    EXPECT_TRUE(out.empty());
    DirectorPhases::setPhase(level.env.get(), "battle");
    for (int i = 0; i < passes; ++i) {
        // Called before the pass, so a pause, resume or kill at pass n takes effect within that
        // same pass.
        if (during)
            during(level, i);
        level.run(1);
    }
    return out;
}

// Each gap between consecutive shots lies within [lo, hi] seconds.
void expectGaps(const std::vector<float>& times, float lo, float hi, const char* what)
{
    // Needs at least three shots, so that there are two gaps to bound.
    ASSERT_GE(times.size(), 3u) << what;
    for (size_t i = 1; i < times.size(); ++i) {
        float gap = times[i] - times[i - 1];
        EXPECT_GE(gap, lo - 1e-3f) << what << " shot " << i;
        EXPECT_LE(gap, hi + 1e-3f) << what << " shot " << i;
    }
}
} // namespace

TEST(CoGun, ShotsFollowTheFireIntervalTheShipsSpacingAndTheIce)
{
    struct Case {
        const char* name;
        float fireRate;
        std::string pieceInner;
        float interval;
    };
    // Rate 2 gives 0.5 s. Rate 10 would give 0.1 s but is held to the 0.2 s spacing of a one-gun
    // ship. Ice 1 halves rate 2 to one shot a second.
    const Case cases[] = {
        {"rate 2", 2, "", 0.5f},
        {"rate 10 held to the spacing", 10, "", 0.2f},
        {"rate 2 with ice 1", 2, "<freezeLevel>1</freezeLevel>", 1.0f},
    };
    for (const Case& c : cases) {
        auto times = shots(gunPiece("g", 0, 0, c.fireRate, "", c.pieceInner), 240);
        // The first shot falls in the battle's first pass.
        ASSERT_FALSE(times["g"].empty()) << c.name;
        EXPECT_NEAR(times["g"][0], 1.0f, 1e-3) << c.name;
        // Each gap is the interval plus one to two passes; for rate 2 that is 0.5 + 1/60 to 0.5 +
        // 2/60.
        expectGaps(times["g"], c.interval + kPass, c.interval + 2 * kPass, c.name);
    }

    // Ice lengthens the interval, never the damage of a shot.
    ShipLevel level;
    level.load("<gos>" + armedShip("ship", 0, 500, 300, gunPiece("g", 0, 0, 2, "", "<freezeLevel>1</freezeLevel>")) +
               "</gos>");
    CoGun* gun = gunOf(level.part("g"));
    // Freeze 1 halves both the rate and the dps, 2 to 1 and 6 to 3, so one shot still does 3.
    EXPECT_FLOAT_EQ(gun->effectiveFireRate(), 1.0f);
    EXPECT_FLOAT_EQ(gun->effectiveDps(), 3.0f);
    EXPECT_FLOAT_EQ(gun->effectiveDps() / gun->effectiveFireRate(), 6.0f / 2.0f);
    // Negative ice counts as none.
    level.piece("g")->m_freezeLevel = -1;
    EXPECT_FLOAT_EQ(gun->effectiveFireRate(), 2.0f);
}

TEST(CoGun, AGunWithoutAFireRateNeverFiresAndIsReportedOnce)
{
    ErrorCapture errors;
    // Both guns have fire rate 0, and 60 battle passes bring no shot.
    auto times = shots(gunPiece("a", 0, 0, 0) + gunPiece("b", 40, 0, 0), 60);
    EXPECT_TRUE(times.empty());
    // Each gun's template once, not once per try.
    EXPECT_EQ(errors.count(), 2u);
    EXPECT_TRUE(errors.contains("gun a has no fire rate: it never fires"));
    EXPECT_TRUE(errors.contains("gun b has no fire rate: it never fires"));
}

TEST(CoGun, AFaultyGunIsReportedInEachLevelItTurnsUpIn)
{
    DirectorPhases phases;
    ErrorCapture errors;
    for (const char* levelName : {"first", "later"}) {
        ShipLevel level;
        // Loaded twice under different level names, the same faulty guns are reported again in the
        // second level.
        level.load("<gos>" + armedShip("ship", 0, 300, 300, gunPiece("still", 0, 0, 0)) +
                       placedAt("stray", "solid", 700, 300, "<gun/>") + "</gos>",
                   levelName);
        DirectorPhases::setPhase(level.env.get(), "battleIntro");
        DirectorPhases::setPhase(level.env.get(), "battle");
        level.run(60);
    }
    const auto count = [&](const std::string& text) {
        return std::count_if(errors.messages().begin(), errors.messages().end(),
                             [&](const std::string& m) { return m.find(text) != std::string::npos; });
    };
    // The gun placed outside any ship reports a missing gun manager, and the rate-0 gun reports a
    // missing rate; each is reported once per level, four times in all.
    EXPECT_EQ(count("gun stray has no gun manager above it"), 2);
    EXPECT_EQ(count("gun still has no fire rate"), 2);
    EXPECT_EQ(errors.count(), 4u);
}

TEST(CoGun, AGunWithNoShipAboveJoinsNoListAndNeverFires)
{
    DirectorPhases phases;
    ErrorCapture errors;
    ShipLevel level;
    level.load("<gos><go name=\"watcher\"/>" + armedShip("ship", 0, 300, 300, gunPiece("g", 0, 0, 2)) +
               placedAt("a", "solid", 700, 300, "<gun/>") + placedAt("b", "solid", 800, 300, "<gun/>") + "</gos>");
    // Each stray once.
    EXPECT_EQ(errors.count(), 2u);
    int shotsOfStrays = 0;
    for (const char* name : {"a", "b"})
        gunOf(level.go(name))->m_fireEvent->connect(level.go("watcher"), [&] { ++shotsOfStrays; });
    DirectorPhases::setPhase(level.env.get(), "battleIntro");
    DirectorPhases::setPhase(level.env.get(), "battle");
    level.run(60);
    EXPECT_EQ(shotsOfStrays, 0);
    // Only g, the gun inside the ship, joins the manager's list.
    EXPECT_EQ(level.go("ship")->getComponentOrWarn<CoGunManager>()->m_guns.size(), 1u);
}

TEST(CoGun, TwoGunsReadyTogetherFireInTurnAndAResumedGunWaitsAFullInterval)
{
    auto times = shots(gunPiece("a", 0, 0, 2) + gunPiece("b", 40, 0, 2), 120);
    ASSERT_FALSE(times["a"].empty());
    ASSERT_FALSE(times["b"].empty());
    // Both guns are ready when the battle starts. b fires 0.2 s to 0.2 s plus two passes after a,
    // and no two shots share a clock value.
    float gap = times["b"][0] - times["a"][0];
    EXPECT_GE(gap, 0.2f - 1e-3f);
    EXPECT_LE(gap, 0.2f + 2 * kPass + 1e-3f);
    for (float ta : times["a"])
        for (float tb : times["b"])
            EXPECT_NE(ta, tb);

    // Paused right after its first shot and resumed a second later: a whole interval passes first.
    float resumedAt = 0;
    // Paused at pass 2, after the first shot, and restarted at pass 60, about a second later.
    auto paused = shots(gunPiece("g", 0, 0, 2), 200, [&](ShipLevel& level, int pass) {
        CoGun* gun = gunOf(level.part("g"));
        if (pass == 2)
            gun->pause();
        if (pass == 60) {
            resumedAt = level.env->m_time;
            gun->startFiring();
            // Starting twice does not make it fire twice as often.
            gun->startFiring();
        }
    });
    ASSERT_GE(paused["g"].size(), 4u);
    // The first shot after resuming comes a full 0.5 s interval after resumedAt, up to two passes
    // late, not at once.
    EXPECT_GE(paused["g"][1] - resumedAt, 0.5f - 1e-3f);
    EXPECT_LE(paused["g"][1] - resumedAt, 0.5f + 2 * kPass + 1e-3f);
    expectGaps({paused["g"].begin() + 1, paused["g"].end()}, 0.5f + kPass, 0.5f + 2 * kPass, "after resume");
}

TEST(CoGun, AShotPlaysItsSoundMarksTheShipAndQueuesTheBarrelAnimation)
{
    for (bool noAnim : {false, true}) {
        DirectorPhases phases;
        ShipLevel level;
        // The barrel's animator receives fire and idle requests unless noAnim is true.
        std::string gunXml = "<gun><soundFire>boom</soundFire><noAnim>" + std::string(noAnim ? "true" : "false") +
                             "</noAnim></gun><go name=\"barrel\"><placement/><animator/></go>";
        level.load("<gos><go name=\"watcher\"/>" + armedShip("ship", 0, 500, 300, part("g", "solid", 0, 0, gunXml)) +
                   "</gos>");
        std::vector<std::string> queued;
        auto* animator = level.part("g")->findChild("barrel")->getComponentOrWarn<CoAnimator>();
        // Replaces the animator's play hook so each request is recorded as text; a trailing ?
        // would mark a request with no loopOverride set.
        animator->m_play = [&](AnimPlayParams* p) {
            queued.push_back(p->name + (p->interrupt ? " replace" : " queue") + (p->loop ? " loop" : " once") +
                             (p->loopOverride ? "" : " ?"));
        };
        auto* manager = level.go("ship")->getComponentOrWarn<CoGunManager>();
        SoundSpy sounds({"boom"});
        float seenLastFire = -1;
        // Inside the fire event, the sound has already played once and m_lastFireTime already
        // holds this shot's clock.
        gunOf(level.part("g"))->m_fireEvent->connect(level.go("watcher"), [&] {
            seenLastFire = manager->m_lastFireTime;
            EXPECT_EQ(sounds.count("boom"), 1);
        });
        DirectorPhases::setPhase(level.env.get(), "battleIntro");
        level.env->m_time = 3.0f;
        DirectorPhases::setPhase(level.env.get(), "battle");
        // The clock is pinned at 3.0 right before the pass, so the expected m_lastFireTime is
        // exact.
        level.env->m_time = 3.0f;
        level.run(1);
        EXPECT_EQ(sounds.count("boom"), 1);
        EXPECT_FLOAT_EQ(seenLastFire, 3.0f);
        if (noAnim) {
            EXPECT_TRUE(queued.empty());
        } else {
            // fire interrupts whatever is playing and runs once; idle is queued after it and
            // loops.
            EXPECT_EQ(queued, (std::vector<std::string>{"fire replace once", "idle queue loop"}));
        }
    }
}

TEST(CoGun, ALostGunStopsTellsTheLevelLogicAndLetsItsBarrelHang)
{
    ShipLevel level;
    std::string joint = "<go name=\"joint\"><placement/><revoluteJoint><enableMotor>true</enableMotor>"
                        "</revoluteJoint></go>";
    // Victory piece v is welded to g, and g to h, inside a team-1 ship, with a level logic to
    // decide the battle.
    level.load("<gos><go name=\"logic\"><levelLogic/><debrisManager/></go>" +
               armedShip("ship", 1, 500, 300,
                         gunPiece("g", 0, 0, 2, joint) + gunPiece("h", 40, 0, 2) + part("v", "solid", -40, 0, "<victoryPiece/>") +
                         weldOf("w1", "weld", -20, 0, {"v", "g"}) + weldOf("w2", "weld", 20, 0, {"g", "h"})) +
               "</gos>");
    CoLevelLogic* logic = CoLevelLogic::find(level.env.get());
    LogRecorder log("WTFWTF");
    SoundSpy sounds({"killingBlow", "pieceBreak"});

    // g cut loose: disabled, reported, its motor off; h still works, so nothing is decided.
    level.piece("g")->disconnect();
    CoGun* g = gunOf(level.part("g"));
    EXPECT_TRUE(g->m_disabled);
    EXPECT_FALSE(logic->m_battleOver);
    // Once cut loose, the gun's joint motor is switched off.
    EXPECT_FALSE(level.part("g")->findChild("joint")->getComponentOrWarn<CoRevoluteJoint>()->m_enableMotor);
    EXPECT_TRUE(log.texts().empty());

    // h, without a joint, disconnected and then destroyed: logged twice; the first decides.
    StrongPtr<GameObject> h(level.part("h"));
    level.piece("h")->disconnect();
    // Its disconnect ends the battle against team 1 at once.
    EXPECT_TRUE(logic->m_battleOver);
    EXPECT_EQ(logic->m_loserTeam, 1);
    h->getComponentOrWarn<CoHealth>()->takeDamage(1000, "normal");
    // Both the disconnect and the later destruction log the jointless gun with its team, but only
    // the first is decisive, so the killing blow plays once.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"jointless gun h 1", "jointless gun h 1"}));
    EXPECT_EQ(sounds.count("killingBlow"), 1);
}

TEST(CoGunManager, PicksTheFirstAttachedEnemyVictoryPieceAndStartsTheGunsOnce)
{
    DirectorPhases phases;
    ShipLevel level;
    level.load("<gos><go name=\"watcher\"/>" +
               armedShip("ship", 0, 300, 300, gunPiece("g1", 0, 0, 2) + gunPiece("g2", 40, 0, 2)) +
               armedShip("e", 1, 900, 300,
                         part("v1", "solid", 0, 0, "<victoryPiece/>") + part("v2", "solid", 40, 0, "<victoryPiece/>") +
                         part("v3", "solid", 80, 0, "<victoryPiece/>")) +
               "</gos>");
    auto* manager = level.go("ship")->getComponentOrWarn<CoGunManager>();
    int events = 0;
    // Counts the manager's target-changed events; each one below follows a new search.
    manager->m_targetChangedEvent->connect(level.go("watcher"), [&] { ++events; });
    GameObject* e = level.go("e");

    // Building: idle.
    DirectorPhases::setPhase(level.env.get(), "build");
    level.run(2);
    EXPECT_EQ(manager->m_target.get(), nullptr);
    EXPECT_EQ(manager->m_gunCount, 0);
    EXPECT_EQ(events, 0);

    // The intro counts the guns and picks the first attached enemy victory piece.
    e->findChild("v1")->getComponentOrWarn<CoPiece>()->m_attached = false;
    DirectorPhases::setPhase(level.env.get(), "battleIntro");
    level.run(1);
    EXPECT_EQ(manager->m_gunCount, 2);
    EXPECT_EQ(manager->m_target.get(), e->findChild("v2"));
    // The intro picks a target but leaves starting the guns to the battle phase.
    EXPECT_FALSE(manager->m_gunsStarted);
    EXPECT_EQ(events, 1);

    DirectorPhases::setPhase(level.env.get(), "battle");
    level.run(1);
    EXPECT_TRUE(manager->m_gunsStarted);

    // The target cut loose: chosen again at the next pass, one event.
    e->findChild("v2")->getComponentOrWarn<CoPiece>()->m_attached = false;
    // The detached v2 is replaced by v3 on the very next pass, raising one event.
    level.run(1);
    EXPECT_EQ(manager->m_target.get(), e->findChild("v3"));
    EXPECT_EQ(events, 2);
    // Killed: none left; no search after that until the target changes.
    e->findChild("v3")->kill();
    // The killed v3 is cleared on the next pass with event 3, and two further passes add none.
    level.run(1);
    EXPECT_EQ(manager->m_target.get(), nullptr);
    level.run(2);
    EXPECT_EQ(events, 3);

    // A target the AI sets without a piece is kept; a killed gun leaves the list.
    manager->m_target = level.go("watcher");
    // A target that is no victory piece is kept, while the killed g2 leaves both m_guns and the
    // count in the same pass.
    level.part("g2")->kill();
    level.run(1);
    EXPECT_EQ(manager->m_target.get(), level.go("watcher"));
    EXPECT_EQ(manager->m_guns.size(), 1u);
    EXPECT_EQ(manager->m_gunCount, 1);
}

TEST(CoGunManager, WithNoEnemyVictoryPieceItSearchesEveryPassUntilTheGunsStart)
{
    DirectorPhases phases;
    ShipLevel level;
    level.load("<gos><go name=\"watcher\"/>" + armedShip("ship", 0, 300, 300, gunPiece("g", 0, 0, 2)) +
               armedShip("e", 1, 900, 300, part("b", "solid", 0, 0)) + "</gos>");
    auto* manager = level.go("ship")->getComponentOrWarn<CoGunManager>();
    int events = 0;
    manager->m_targetChangedEvent->connect(level.go("watcher"), [&] { ++events; });
    DirectorPhases::setPhase(level.env.get(), "battleIntro");
    level.run(3);
    // Each of the three intro passes searches and finds nothing, yet every search raises the
    // event.
    EXPECT_EQ(events, 3);
    EXPECT_EQ(manager->m_target.get(), nullptr);
    // The pass that starts the guns searches once more before starting them; then the search stops.
    DirectorPhases::setPhase(level.env.get(), "battle");
    level.run(1);
    EXPECT_TRUE(manager->m_gunsStarted);
    // The starting pass takes the count from 3 to 5, and the three passes after it add none.
    EXPECT_EQ(events, 5);
    level.run(3);
    EXPECT_EQ(events, 5);
    EXPECT_EQ(manager->m_target.get(), nullptr);
}

TEST(CoGunManager, KilledGunsLeaveTheCountAndTheSpacingGrows)
{
    // Six quick guns are held to 1/6 s apart; with four left, to 0.2 s.
    std::string guns;
    for (int i = 0; i < 6; ++i)
        guns += gunPiece("g" + std::to_string(i), 40.0f * float(i), 0, 10);
    std::vector<float> all;
    for (auto& [name, times] : shots(guns, 360, [](ShipLevel& level, int pass) {
             if (pass == 180) {
                 // Pass 180 after the battle starts at clock 1.0 falls at 4.0; gaps touching the
                 // span from 3.9 to 4.1 are left out below.
                 level.part("g4")->kill();
                 level.part("g5")->kill();
             }
         }))
        all.insert(all.end(), times.begin(), times.end());
    std::sort(all.begin(), all.end());
    // Both start at 1 s, above any gap seen, so std::min settles on the smallest real gap.
    float minBefore = 1, minAfter = 1;
    for (size_t i = 1; i < all.size(); ++i) {
        float gap = all[i] - all[i - 1];
        // The clock starts at 1.0 for the battle; the kill falls at 4.0.
        if (all[i] < 3.9f)
            minBefore = std::min(minBefore, gap);
        else if (all[i - 1] > 4.1f)
            minAfter = std::min(minAfter, gap);
    }
    // Six guns allow gaps down to 1/6 s, below 0.2, while the four left are held to 0.2.
    EXPECT_GE(minBefore, 1.0f / 6 - 1e-3f);
    EXPECT_LT(minBefore, 0.2f - 1e-3f);
    EXPECT_GE(minAfter, 0.2f - 1e-3f);
}

TEST(CoGunManager, WithoutADirectorTheGunsNeverStart)
{
    ShipLevel level;
    level.load("<gos>" + armedShip("ship", 0, 300, 300, gunPiece("g", 0, 0, 2)) + "</gos>");
    // No phase is ever set, so 30 passes leave the guns unstarted.
    level.run(30);
    EXPECT_FALSE(level.go("ship")->getComponentOrWarn<CoGunManager>()->m_gunsStarted);
}

TEST(CoShip, ConnectivityKeepsWhatTheWeldsJoinToTheVictoryPieceAndAGun)
{
    struct Case {
        const char* name;
        const char* dies;
        bool victory;
        std::vector<std::string> loose;
    };
    // V-G1 and V-A-B-G2, with a lone piece L welded to V.
    const Case cases[] = {
        {"A cut", "a", true, {"b", "g2"}},
        {"the only gun left dies", nullptr, true, {}},
        {"no victory piece", "l", false, {"a", "b", "g1", "g2", "v"}},
        {"nothing cut off", "l", true, {}},
    };
    for (const Case& c : cases) {
        ShipLevel level;
        level.load("<gos><go name=\"logic\"><levelLogic/><debrisManager/></go>" +
                   armedShip("ship", 1, 500, 300,
                             part("v", "solid", 0, 0, c.victory ? "<victoryPiece/>" : "") + gunPiece("g1", 0, -40, 2) +
                                 part("a", "solid", 40, 0) + part("b", "solid", 80, 0) + gunPiece("g2", 120, 0, 2) +
                                 part("l", "solid", -40, 0) + weldOf("w1", "weld", 0, -20, {"v", "g1"}) +
                                 weldOf("w2", "weld", 20, 0, {"v", "a"}) + weldOf("w3", "weld", 60, 0, {"a", "b"}) +
                                 weldOf("w4", "weld", 100, 0, {"b", "g2"}) + weldOf("w5", "weld", -20, 0, {"v", "l"})) +
                   "</gos>");
        CoLevelLogic* logic = CoLevelLogic::find(level.env.get());
        SoundSpy sounds({"pieceBreak", "killingBlow"});
        // Cases with dies destroy that one piece; the case without one goes through the longer
        // path below.
        if (c.dies) {
            level.part(c.dies)->getComponentOrWarn<CoHealth>()->takeDamage(1000, "normal");
        } else {
            // Only g1 is left as a gun: g2 goes first, then g1 dies.
            level.part("w3")->kill();
            level.part("g2")->getComponentOrWarn<CoHealth>()->takeDamage(1000, "normal");
            level.run(1);
            level.part("g1")->getComponentOrWarn<CoHealth>()->takeDamage(1000, "normal");
        }
        level.run(1);
        std::vector<std::string> loose;
        for (const char* name : {"a", "b", "g1", "g2", "l", "v"}) {
            GameObject* go = level.part(name);
            // Null and destroyed pieces are skipped, so only living, detached pieces count as
            // loose.
            if (go && !go->isDestroyed() && !level.piece(name)->m_attached)
                loose.push_back(name);
        }
        if (!c.dies) {
            // With no gun left, even v, l and a lose their attachment, and the battle is over.
            EXPECT_EQ(loose, (std::vector<std::string>{"a", "b", "l", "v"})) << c.name;
            EXPECT_TRUE(logic->m_battleOver) << c.name;
        } else {
            // Cutting a leaves b and g2 with no path to v. Without a victory piece, everything but
            // the destroyed l comes loose.
            EXPECT_EQ(loose, c.loose) << c.name;
        }
        if (std::string(c.name) == "A cut") {
            // g2, cut off, is disabled while g1 keeps working, so the battle goes on.
            EXPECT_TRUE(gunOf(level.part("g2"))->m_disabled);
            EXPECT_FALSE(gunOf(level.part("g1"))->m_disabled);
            EXPECT_FALSE(logic->m_battleOver);
        }
    }
}
