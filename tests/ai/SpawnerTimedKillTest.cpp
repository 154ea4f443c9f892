/*
 * Tests the spawner's timing and placement and the timed kill's drawn lifetime. SpawnerLevel
 * registers an egg template and loads one spawner whose spawnees become its children, so counting
 * children counts spawns. seedFor seeds the random generator so its next draw is a chosen value,
 * which fixes each timed kill's lifetime.
 */
#include "ai/CoSpawner.h"
#include "ai/CoTimedKill.h"
#include "core/CoPlacement.h"
#include "os/Random.h"
#include "physical/PhysicalLevel.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class SpawnerLevel : public PhysicalLevel {
public:
    SpawnerLevel() { putTemplates("templs/ts/spawnees.xml", R"(<gos><go name="egg"><placement/></go></gos>)"); }

    // A level with one spawner at (30, 40) with these values.
    void loadSpawner(const std::string& values)
    {
        load("<gos><go name=\"nest\"><placement><transform>" + translate(30, 40) +
             "</transform></placement><spawner>" + values + "</spawner></go></gos>");
    }
    // Spawnees are the spawner's children, so the child count is the number spawned.
    int spawned() { return int(go("nest")->m_children.size()); }
};

// Seeds the generator so that its next draw is r.
void seedFor(int r)
{
    // Tries seeds from 0 upward until the first draw equals r.
    for (unsigned seed = 0;; ++seed) {
        os::srand(seed);
        if (os::rand() == r) {
            // The check used up that draw, so the generator is seeded again to give r once more.
            os::srand(seed);
            return;
        }
    }
}

} // namespace

TEST(CoSpawner, Schedule)
{
    struct Row {
        const char* values;
        int atStart;
        // The thinks (of 1/60 s) in which one more object appears, within one think of rounding.
        std::vector<int> spawnThinks;
    };
    const std::string templ = "<spawneeTempl>/templs/ts/egg</spawneeTempl>";
    // A count with no delay spawns everything at load. A delay of 1.0 and a period of 0.5 give
    // thinks 60, 90 and 120. A count of zero or below spawns nothing. A delay of -0.5 spawns one
    // at load and the next at -0.5 + 1 = 0.5 s, which is think 30.
    const Row rows[] = {
        {"<count>3</count>", 3, {}},
        {"<count>3</count><initialDelay>1.0</initialDelay><period>0.5</period>", 0, {60, 90, 120}},
        {"<count>0</count>", 0, {}},
        {"<count>-2</count>", 0, {}},
        {"<count>2</count><initialDelay>-0.5</initialDelay><period>1</period>", 1, {30}},
        {"<count>3</count><noBuilder>true</noBuilder>", 3, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.values);
        SpawnerLevel level;
        level.loadSpawner(templ + r.values);
        EXPECT_EQ(level.spawned(), r.atStart);
        std::vector<int> spawnThinks;
        for (int think = 1; think <= 150; ++think) {
            const int before = level.spawned();
            level.run(1);
            // Each spawn in a think is recorded on its own, so two in one think count twice.
            for (int i = before; i < level.spawned(); ++i)
                spawnThinks.push_back(think);
        }
        // Sizes are checked first so the loop below never reads past either vector.
        ASSERT_EQ(spawnThinks.size(), r.spawnThinks.size());
        for (size_t i = 0; i < spawnThinks.size(); ++i)
            EXPECT_NEAR(spawnThinks[i], r.spawnThinks[i], 1);
    }
}

TEST(CoSpawner, SpawneesStandAtTheSpawnerAndLiveWithIt)
{
    SpawnerLevel level;
    level.loadSpawner("<spawneeTempl>/templs/ts/egg</spawneeTempl><count>2</count>");
    GameObject* nest = level.go("nest");
    ASSERT_EQ(nest->m_children.size(), 2u);
    for (auto& egg : nest->m_children) {
        EXPECT_EQ(goPosition(egg.get()), Vec2(30, 40));
        EXPECT_EQ(egg->m_state, GameObject::Initialised);
    }
    nest->kill();
    EXPECT_TRUE(nest->m_children[0]->isDestroyed());
}

TEST(CoSpawner, WithoutTemplateReportsOnceAndMakesNothing)
{
    ErrorCapture errors;
    SpawnerLevel level;
    // Over 30 thinks at a period of 0.1 the spawner tries several times, yet only one error is
    // expected.
    level.loadSpawner("<count>3</count><period>0.1</period>");
    level.run(30);
    EXPECT_EQ(level.spawned(), 0);
    EXPECT_EQ(errors.count(), 1u);
}

TEST(CoTimedKill, DrawnLifetime)
{
    // Draw 0 gives time minus variance, 32767 gives time plus variance, and 16384 gives about the
    // middle.
    EXPECT_FLOAT_EQ(CoTimedKill::drawLifetime(2.0f, 0.5f, 0), 1.5f);
    EXPECT_FLOAT_EQ(CoTimedKill::drawLifetime(2.0f, 0.5f, 32767), 2.5f);
    EXPECT_NEAR(CoTimedKill::drawLifetime(2.0f, 0.5f, 16384), 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(CoTimedKill::drawLifetime(0, 0, 12345), 0.0f);
}

TEST(CoTimedKill, KillsAtTheFirstThinkPastItsLifetime)
{
    struct Row {
        const char* values;
        int draw;
        // The think (of 1/60 s) at which the object is killed.
        int killedAt;
    };
    // 1.5 s, 2.5 s and 2.0 s end at thinks 90, 150 and 120. A lifetime of zero or below, such as
    // -0.5 + 0.2, ends at the first think.
    const Row rows[] = {
        {"<time>0</time><variance>0</variance>", 5, 1},
        {"<time>2.0</time><variance>0.5</variance>", 0, 90},
        {"<time>2.0</time><variance>0.5</variance>", 32767, 150},
        {"<time>2.0</time><variance>0.5</variance>", 16384, 120},
        {"<time>-0.5</time><variance>0.2</variance>", 32767, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.values) + " draw " + std::to_string(r.draw));
        PhysicalLevel level;
        seedFor(r.draw);
        level.load(std::string("<gos><go name=\"fly\"><placement/><timedKill>") + r.values + "</timedKill></go></gos>");
        GameObject* fly = level.go("fly");
        // The strong pointer keeps the object alive, so isDestroyed can still be read after the
        // kill. The loop is bounded at 400 thinks.
        StrongPtr<GameObject> hold(fly);
        int think = 0;
        while (!hold->isDestroyed() && think < 400) {
            level.run(1);
            ++think;
        }
        // A lifetime that is a whole number of thinks may end one think either side of it by
        // rounding of the summed steps.
        EXPECT_NEAR(think, r.killedAt, 1);
    }
}
