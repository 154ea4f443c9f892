// Every shipped level, read from the level list, is won by the player's starting ship with one
// more gun from the tray, the gun the tutorials point at, put where a player puts it: both ships
// fight under their own battle AI, the enemy fights back, and the battle is over within the bound.
// Each battle prints a row of the table it fills. And newcomers' ships that the builder accepts
// set off as built when the battle starts: neither thrown into the air nor flipped over, and not
// broken. And each level's valley holds the ships that back away: the bank at either end stops
// them on their wheels, the enemy within reach of the player's guns. And a flag the player puts
// on the enemy's core turns the player's guns alone on it.
#include "ShippedBattles.h"

#include "builder/CoBuilderToolGrab.h"
#include "builder/CoShipBuilder.h"
#include "platform/Sound.h"
#include "render/WoGraphical.h"
#include "ship/CoPiece.h"
#include "ship/CoPowerManager.h"
#include "weapons/CoGun.h"
#include "weapons/CoGunManager.h"
#include "weapons/ScoreShotInfo.h"

namespace {

class ShippedBattleTest : public ShippedBattles {
protected:
    // The player's ship of the level, in the builder.
    static GameObject* buildShip(int index)
    {
        GameObject* ship = enterLevel(index);
        CoDirector* director = CoDirector::find(g_currentEnv.get());
        EXPECT_TRUE(ship && director && director->setStateByName("build")) << index;
        for (int i = 0; i < 3; ++i)
            g_currentEnv->m_woThinker->think(kDt);
        return ship;
    }

    static GameObject* core(GameObject* ship) { return ship->findDescendantWithComponent("victoryPiece"); }

    // Puts a piece of the template on the ship with its origin at offset from the core's; true
    // when the builder keeps it there: no overlap it refuses, and riveted to the ship.
    static bool put(GameObject* ship, const std::string& templ, const Vec2& offset)
    {
        GoTempl* t = g_currentEnv->findTempl(templ);
        GameObject* c = core(ship);
        if (!t || !c)
            return false;
        std::vector<GameObject*> pieces;
        ship->collectWithComponent("piece", pieces);
        StrongPtr<GameObject> piece = t->instantiateChild(ship, false);
        piece->getPlacement()->setTransform(makeTranslation(goPosition(c) + offset));
        piece->init();
        std::vector<OverlapViolation> violations;
        findOverlapViolations({piece.get()}, violations);
        pieces.push_back(piece.get());
        std::vector<RivetSpot> spots;
        findRivetSpots(pieces, spots);
        bool riveted = false;
        for (const RivetSpot& s : spots)
            riveted = riveted || std::count(s.pieces.begin(), s.pieces.end(), piece.get());
        if (!violations.empty() || !riveted) {
            piece->kill();
            return false;
        }
        return BuilderPlacement::rebuildJoints(ship);
    }

    // How the core fared from Go through the first seconds of the battle: its largest tilt
    // (radians either way) and rise (design units above where it stood at Go), and whether
    // every piece stayed attached.
    struct Start {
        float tilt = 0;
        float rise = 0;
        bool allAttached = true;
    };
    static Start go(GameObject* ship, float seconds)
    {
        Start s;
        GameObject* c = core(ship);
        if (!c)
            return s;
        os::srand(1234);
        const float y0 = goPosition(c).m[1];
        CoDirector::changeState(g_currentEnv.get(), "battleIntro");
        int passes = 0;
        for (int i = 0; i < 60 * 20 && passes < int(seconds / kDt); ++i) {
            simulationPass(*g_currentEnv, kDt);
            passes += CoDirector::isBattleRunning(g_currentEnv.get());
            const Mat3 m = c->getPlacement()->parallaxedTransform();
            s.tilt = std::max(s.tilt, std::abs(std::atan2(m.m[1], m.m[0])));
            s.rise = std::max(s.rise, y0 - m.m[7]);
        }
        EXPECT_EQ(passes, int(seconds / kDt)) << "the battle did not start";
        std::vector<GameObject*> pieces;
        ship->collectWithComponent("piece", pieces);
        for (GameObject* p : pieces)
            if (auto* piece = componentOf<CoPiece>(p))
                s.allAttached = s.allAttached && piece->isAttached();
        std::printf("  tilt %.2f rad, rise %.1f units\n", s.tilt, s.rise);
        return s;
    }

    // Whether any gun of the shooter, aimed as in battle, reaches some piece of the target ship.
    static bool inReach(GameObject* shooter, GameObject* target)
    {
        std::vector<GameObject*> guns, pieces;
        shooter->collectWithComponent("gun", guns);
        target->collectWithComponent("piece", pieces);
        for (GameObject* g : guns)
            for (GameObject* p : pieces) {
                ScoreShotInfo shot;
                componentOf<CoGun>(g)->requestScoreShot(p, shot);
                if (!shot.m_hits.empty() && shot.m_hits.back().m_go.get() == p)
                    return true;
            }
        return false;
    }

    // Where a ship that backs away down the valley ends: its core's place and tilt (degrees from
    // upright), how far it went in its last second, and whether the other ship's guns reach it.
    struct Backed {
        float x = 0;
        float tilt = 0;
        float lastSecond = 0;
        bool reached = false;
    };
    // Drives the ship back at the full throttle its battle AI ever gives it, for the given time,
    // then stops it; the other ship's guns aim at it as in battle.
    static Backed backAway(GameObject* ship, GameObject* other, float seconds)
    {
        Backed b;
        auto* power = componentOf<CoPowerManager>(ship);
        power->m_throttle = componentOf<CoPlayerShipAi>(ship)->m_backwardThrottle;
        power->m_throttleSign = -1;
        GameObject* core = componentOf<CoShip>(ship)->m_victoryPiece.get();
        const int passes = int(seconds / kDt);
        float x = 0;
        for (int i = 0; i < passes; ++i) {
            simulationPass(*g_currentEnv, kDt);
            if (i == passes - 61)
                x = goPosition(core).m[0];
        }
        power->m_throttle = 0;
        const Mat3& m = core->getPlacement()->parallaxedTransform();
        b.x = goPosition(core).m[0];
        b.tilt = std::abs(std::atan2(-m.m[3], m.m[4])) * 180.0f / 3.14159265f;
        b.lastSecond = std::abs(b.x - x);
        b.reached = inReach(other, ship);
        std::printf("  %s backed away to x %.0f, tilted %.0f degrees, %.1f units in its last second, %s\n",
                    CoTeamOwned::teamOf(ship) == 0 ? "the player's ship" : "the enemy", b.x, b.tilt, b.lastSecond,
                    b.reached ? "within reach of the other's guns" : "out of reach of the other's guns");
        return b;
    }
    // In the level's battle, with both ships where the level puts them, no gun firing and no
    // battle AI driving: first the enemy retreats while the player's starting ship (with the
    // tray's gun) stands, then the player's ship backs off while the enemy stands where it
    // stopped. The enemy's end, then the player's.
    static std::pair<Backed, Backed> backAwayInTurn(int index, float seconds)
    {
        const QuietShips ships = quietBattle(index, Vec2(0, 0), true);
        if (!ships[0] || !ships[1])
            return {};
        const Backed enemyEnd = backAway(ships[1].get(), ships[0].get(), seconds);
        const Backed playerEnd = backAway(ships[0].get(), ships[1].get(), seconds);
        return {enemyEnd, playerEnd};
    }
};

TEST_F(ShippedBattleTest, EachLevelIsWonByItsStartingShipWithOneMoreGun)
{
    ASSERT_GT(levelCount(), 0);
    for (int level = 0; level < levelCount(); ++level) {
        const Result r = fight(level, Left::StartWithGun, Ai::Player);
        SCOPED_TRACE(r.level);
        ASSERT_TRUE(r.over) << "no winner after " << kBattleLimit << " s";
        EXPECT_EQ(r.loserTeam, 1) << "after " << r.seconds << " s";
    }
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

TEST_F(ShippedBattleTest, ALevelsBattleEndsTheSameAfterOtherLevelsBattles)
{
    // A battle hangs on its level, its ships and its seed alone: the last level's battle ends the
    // same, to the bits of every body, whatever the game's generator stood at when the level
    // loaded: fought with no sound played lately and the generator as a fresh program has it,
    // then with the generator one draw on (the level's first draws, such as its mines' lamps'
    // blinking, then fall otherwise), and again after another level's battle. The test sets each
    // state itself: what tests before it left is no state of its own.
    const int last = levelCount() - 1;
    ASSERT_GT(last, 0);
    soundClock += 1000;
    // Each battle with what came before it.
    std::vector<std::pair<const char*, Result>> fought;
    for (const char* before : {"a fresh program's generator", "the generator a draw on"}) {
        os::srand(1);
        if (fought.size() == 1)
            os::rand();
        fought.emplace_back(before, fight(last, Left::StartWithGun, Ai::Player));
    }
    fight(0, Left::StartWithGun, Ai::Player);
    fought.emplace_back("another level's battle", fight(last, Left::StartWithGun, Ai::Player));
    const Result& first = fought.front().second;
    for (const auto& [before, r] : fought) {
        SCOPED_TRACE(before);
        EXPECT_EQ(r.loserTeam, first.loserTeam);
        EXPECT_EQ(r.seconds, first.seconds);
        EXPECT_EQ(r.bodies, first.bodies);
    }
}

TEST_F(ShippedBattleTest, ANewcomersShipSetsOffUprightAndWhole)
{
    struct Piece {
        const char* templ;
        Vec2 at;
    };
    struct Case {
        const char* ship;
        int level;
        std::vector<Piece> pieces;
    };
    const char* block = "/templs/ship/pieces/blocks/woodBlock";
    const Case cases[] = {
        // Three high: two guns stacked on the rear block, a block ahead, and a wheel under the
        // core whose disc lies over both blocks.
        {"a tall ship with a wheel under its core",
         0,
         {{kTrayGun, Vec2(-88.87f, -84.38f)},
          {kTrayGun, Vec2(-67.95f, -182.67f)},
          {block, Vec2(114.57f, -83.79f)},
          {"/templs/ship/pieces/wheels/wheel", Vec2(-10.72f, 36.06f)}}},
        // A gun ahead of the cannon, a rocket launcher on the front block whose side lies over the
        // front wheel's disc, and a block on top of both: of a wheel the builder keeps only the
        // tread and the hub clear.
        {"a rocket launcher over the front wheel",
         1,
         {{kTrayGun, Vec2(102.08f, -118.21f)},
          {"/templs/ship/pieces/guns/rocketLauncher", Vec2(189.59f, -27.31f)},
          {block, Vec2(216.01f, -122.91f)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ship);
        GameObject* ship = buildShip(c.level);
        ASSERT_NE(ship, nullptr);
        for (const Piece& p : c.pieces)
            ASSERT_TRUE(put(ship, p.templ, p.at)) << p.templ << " refused";
        const Start s = go(ship, 4);
        EXPECT_LT(s.tilt, 0.5f);
        EXPECT_LT(s.rise, 50.0f);
        EXPECT_TRUE(s.allAttached);
    }
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// Once a battle is decided, won (1-1, the starting ship with one more gun) or lost (2-2, the
// starting ship alone), the view frames both ships whole with room around them and the ground
// under them, through the closing menu while the winner drives on. A ship whose pieces have all
// come loose is framed where it last stood together.
TEST_F(ShippedBattleTest, TheEndOfABattleFramesBothShipsWholeWonOrLost)
{
    const struct {
        const char* what;
        int level;
        Left left;
        int loser;
    } cases[] = {
        {"1-1 won", 0, Left::StartWithGun, 1},
        {"2-2 lost", 4, Left::Start, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = fight(c.level, c.left, Ai::Player);
        ASSERT_TRUE(r.over);
        ASSERT_EQ(r.loserTeam, c.loser);
        Env* env = g_currentEnv.get();
        WoGraphical* world = env->getWoGraphical("default");
        std::vector<std::pair<GameObject*, Rect>> ships;
        for (const StrongPtr<GameObject>& go : env->gosWithComponent("ship"))
            ships.emplace_back(go.get(), Rect::empty());
        ASSERT_EQ(ships.size(), 2u);
        for (int pass = 1; pass <= 6 * 60; ++pass) {
            simulationPass(*env, kDt);
            for (auto& [ship, box] : ships)
                if (const Rect now = componentOf<CoShip>(ship)->getBounds(); !now.isEmpty())
                    box = now;
            if (pass % 30 != 0 || pass < 2 * 60)
                continue;
            const Rect view = world->visibleRect();
            for (const auto& [ship, box] : ships) {
                ASSERT_FALSE(box.isEmpty());
                const Rect roomy(box.x0 - 100, box.y0 - 100, box.x1 + 100, box.y1 + 100);
                EXPECT_TRUE(roomy.x0 >= view.x0 && roomy.x1 <= view.x1 && roomy.y0 >= view.y0 && roomy.y1 <= view.y1)
                    << pass * kDt << " s after the decision: team " << CoTeamOwned::teamOf(ship) << "'s ship " << box
                    << " not whole in the view " << view;
                const float ground = groundTopAt(box.center().m[0]);
                EXPECT_GT(view.y1, ground + 50) << pass * kDt << " s: the ground at " << ground << " under the view " << view;
            }
        }
    }
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

TEST_F(ShippedBattleTest, AFlagOnTheEnemysCoreTurnsThePlayersGunsAloneOnIt)
{
    // The target flags are the player's. A flag put on the enemy's core with the grab tool points
    // the player's guns at it; the enemy's guns open on the player's ship all the same, from the
    // first pass of the battle, in every level.
    ASSERT_GT(levelCount(), 0);
    for (int level = 0; level < levelCount(); ++level) {
        SCOPED_TRACE(levelInfo(level)->key());
        GameObject* ship = buildShip(level);
        GameObject* enemy = g_currentEnv->findGo("/activeLevel/enemyShip000");
        CoShipBuilder* builder = CoShipBuilder::find(g_currentEnv.get());
        auto* grab = builder ? componentOf<CoBuilderToolGrab>(builder->getTool()) : nullptr;
        ASSERT_TRUE(ship && enemy && grab);
        GameObject* enemyCore = core(enemy);
        grab->toggleTargetFlag(enemyCore);
        g_currentEnv->m_woThinker->think(kDt);
        os::srand(1234);
        CoDirector::changeState(g_currentEnv.get(), "battleIntro");
        for (int i = 0; i < 60 * 10 && !CoDirector::isBattleRunning(g_currentEnv.get()); ++i)
            simulationPass(*g_currentEnv, kDt);
        ASSERT_TRUE(CoDirector::isBattleRunning(g_currentEnv.get())) << "the battle did not start";
        simulationPass(*g_currentEnv, kDt);
        EXPECT_EQ(componentOf<CoGunManager>(ship)->m_target.get(), enemyCore) << "the player's guns are not on the flag";
        GameObject* aimed = componentOf<CoGunManager>(enemy)->m_target.get();
        EXPECT_TRUE(aimed && aimed->findAncestorWithComponent("ship") == ship)
            << "the enemy's guns aim at " << (aimed ? aimed->templName() : std::string("nothing"));
        // The flag stays with the player's ship of the level: the next test finds it as shipped.
        restoreStartingShip(level);
    }
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

TEST_F(ShippedBattleTest, EachLevelsBanksStopAShipThatBacksAwayOnItsWheelsAndTheEnemyWithinReach)
{
    // Every battlefield is a valley. The enemy retreating for good, and the player's starting
    // ship backing off for good, each at the full throttle its battle AI ever gives it, come to a
    // stop against the bank at their end of it, still on their wheels; the enemy stops where the
    // guns of the player's ship, still where it started, reach it.
    ASSERT_GT(levelCount(), 0);
    for (int level = 0; level < levelCount(); ++level) {
        SCOPED_TRACE(levelInfo(level)->key());
        const auto [enemy, player] = backAwayInTurn(level, 15);
        for (const Backed* b : {&enemy, &player}) {
            SCOPED_TRACE(b == &enemy ? "the enemy" : "the player's ship");
            EXPECT_LT(b->lastSecond, 5.0f) << "still going at x " << b->x;
            EXPECT_LT(b->tilt, 30.0f) << "at x " << b->x;
        }
        EXPECT_TRUE(enemy.reached) << "the enemy out of reach at x " << enemy.x;
    }
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

} // namespace
