/*
 * Tests the particle emitter through whole effects built by EffectTest's effectGo helper. The
 * tests cover birth timing over periods, pauses and repeats, launch direction, speed and offset,
 * the order of random draws within one birth, shape objects as birth areas, and broken rates and
 * lifetimes. The fixture's pass runs one step and draw renders it, and newborn picks the particles
 * still flagged isNew, so births are read after a pass and before its draw. Each table-driven test
 * calls TearDown at the end of every case so that the next case builds a fresh effect.
 */
#include "EffectTestSupport.h"

#include "core/CoPlacement.h"
#include "os/Random.h"
#include "support/ErrorCapture.h"

#include <algorithm>
#include <cmath>

namespace {

class ParticleEmitterTest : public EffectTest {
protected:
    // Particles born in the last pass (not yet drawn).
    static std::vector<Particle*> newborn(CoParticleSystem* sys)
    {
        std::vector<Particle*> out;
        // Slots whose life is 0 or less are free or dead and are skipped, even if still flagged
        // new.
        for (Particle& p : sys->m_particles)
            if (p.life > 0 && p.isNew)
                out.push_back(&p);
        return out;
    }
    // Runs passes (drawn) and returns the births of each.
    std::vector<int> birthsPerPass(CoParticleSystem* sys, int passes)
    {
        std::vector<int> out;
        for (int i = 0; i < passes; ++i) {
            // Counting between pass and draw, and drawing every pass, keeps any particle from
            // being counted in two passes.
            pass();
            out.push_back(int(newborn(sys).size()));
            draw();
        }
        return out;
    }
    static int sum(const std::vector<int>& v, size_t from, size_t to)
    {
        int n = 0;
        // Stops at the vector's end, so a window reaching past the last pass sums only the passes
        // that exist.
        for (size_t i = from; i < to && i < v.size(); ++i)
            n += v[i];
        return n;
    }
};

TEST_F(ParticleEmitterTest, DefaultsEmitTenASecondForEverFromThePlacement)
{
    objects(effectGo("fx", "", "", "", "<translate>300, 200</translate>"));
    GameObject* effect = go("fx");
    CoParticleSystem* sys = systemOf(effect);
    std::vector<Particle> born;
    float minAngle = 10, maxAngle = -10;
    // 600 passes at 60 a second is 10 s, so the default rate of ten a second gives about 100
    // births.
    for (int i = 0; i < 600; ++i) {
        pass();
        for (Particle* p : newborn(sys)) {
            born.push_back(*p);
            float a = std::atan2(p->vel.m[1], p->vel.m[0]);
            minAngle = std::min(minAngle, a);
            maxAngle = std::max(maxAngle, a);
        }
        draw();
    }
    EXPECT_NEAR(double(born.size()), 100.0, 1.0);
    EXPECT_FALSE(effect->isDestroyed());
    for (const Particle& p : born) {
        EXPECT_NEAR(std::hypot(p.vel.m[0], p.vel.m[1]), 100, 1e-3);
        EXPECT_EQ(p.color, Vec4(1, 1, 1, 1));
        EXPECT_EQ(p.scale, 1.0f);
        EXPECT_EQ(p.angle, 0.0f);
        EXPECT_EQ(p.angleVel, 0.0f);
        // Born at the emitter, then moved by the pass's update.
        EXPECT_NEAR(p.pos.m[0], 300 + p.vel.m[0] * p.pendingTime, 1e-3);
        EXPECT_NEAR(p.pos.m[1], 200 + p.vel.m[1] * p.pendingTime, 1e-3);
        EXPECT_NEAR(p.life + p.pendingTime, 1.0f, 1e-5);
    }
    // Angles near both ends of atan2's range show that default launches cover the whole circle.
    EXPECT_LT(minAngle, -2.8f);
    EXPECT_GT(maxAngle, 2.8f);
}

TEST_F(ParticleEmitterTest, PeriodsPausesAndRepeats)
{
    const struct {
        const char* emitter;
        // Seconds that must see births, seconds that must not, and whether the emitter's
        // object is gone after 6 s.
        std::vector<float> emitting, pausing;
        bool endsBy6;
    } cases[] = {
        {"<duration>1</duration><repeatCount>2</repeatCount><repeatDelay>0.5</repeatDelay>",
         {0.5f, 2, 3.5f}, {1.25f, 2.75f, 4.5f, 5.5f}, true},
        {"<duration>1</duration><repeatCount>2</repeatCount>", {0.5f}, {1.25f, 2, 3.5f}, true},
        {"<duration>1</duration><repeatDelay>0.5</repeatDelay>", {0.5f, 2, 3.5f, 5}, {1.25f, 2.75f, 4.25f}, false},
    };
    // The first case emits for three one-second periods with half-second gaps and then ends.
    // Without repeatDelay only the first second emits, even with repeatCount 2. With repeatDelay
    // and no repeatCount, the one-on, half-off cycle is still running at 6 s.
    for (const auto& c : cases) {
        objects(effectGo("fx", c.emitter + std::string("<spawnRate>20</spawnRate>")));
        GameObject* effect = go("fx");
        GameObject* systemGo = effect->findChild("system");
        CoParticleSystem* sys = systemOf(effect);
        std::vector<int> births = birthsPerPass(sys, 360);
        // Each window spans a quarter of a second (15 passes) around its time.
        auto window = [&](float t) { return sum(births, size_t(t * 60) - 7, size_t(t * 60) + 8); };
        for (float t : c.emitting)
            EXPECT_GE(window(t), 4) << c.emitter << " at " << t;
        for (float t : c.pausing)
            EXPECT_EQ(window(t), 0) << c.emitter << " at " << t;
        EXPECT_EQ(effect->isDestroyed(), c.endsBy6) << c.emitter;
        // The system has finished its particles by then as well.
        EXPECT_EQ(systemGo->isDestroyed(), c.endsBy6) << c.emitter;
        TearDown();
    }
}

TEST_F(ParticleEmitterTest, AShortPeriodCountsItsBirthsOverItsOwnLength)
{
    // At 250 a second: 3 births in 0.01 s, against 5 in a whole pass.
    const struct {
        const char* duration;
        int births;
        bool ends;
    } cases[] = {{"<duration>0.01</duration>", 3, true}, {"", 5, false}};
    for (const auto& c : cases) {
        objects(effectGo("fx", c.duration + std::string("<spawnRate>250</spawnRate>")));
        GameObject* effect = go("fx");
        CoParticleSystem* sys = systemOf(effect);
        pass();
        // With no duration the emitter keeps going and the effect stays; the 0.01 s period is over
        // within this first pass, and the effect object goes in that same pass.
        EXPECT_EQ(int(newborn(sys).size()), c.births) << c.duration;
        EXPECT_EQ(effect->isDestroyed(), c.ends) << c.duration;
        TearDown();
    }
}

TEST_F(ParticleEmitterTest, LaunchDirectionsFollowClampSkewAndPlacement)
{
    const struct {
        const char* emitter;
        const char* transform;
        // Checked on every particle: velocity and birth offset from the emitter.
        std::function<void(const Vec2& vel, const Vec2& offset)> check;
    } cases[] = {
        {"<launchDirClamp>0</launchDirClamp>", "<translate>0, 0</translate>",
         [](const Vec2& vel, const Vec2&) {
             // Clamp 0 collapses every launch onto +x at the default speed of 100.
             EXPECT_NEAR(vel.m[0], 100, 1e-3);
             EXPECT_EQ(vel.m[1], 0.0f);
         }},
        {"<launchDirSkew>1, 0</launchDirSkew>", "<translate>0, 0</translate>",
         [](const Vec2& vel, const Vec2&) {
             // Skew 1, 0 flattens the directions onto the x axis, so only the x component varies,
             // within ±100.
             EXPECT_EQ(vel.m[1], 0.0f);
             EXPECT_LE(std::fabs(vel.m[0]), 100.0f);
         }},
        {"<launchDirClamp>0</launchDirClamp>", "<translate>0, 0</translate><rotate>1.5707964</rotate>",
         [](const Vec2& vel, const Vec2&) {
             // The placement's quarter turn carries the clamped direction onto the y axis.
             EXPECT_NEAR(vel.m[0], 0, 1e-3);
             EXPECT_NEAR(std::fabs(vel.m[1]), 100, 1e-3);
         }},
        {"<launchDirPosOffset>10</launchDirPosOffset>", "<translate>0, 0</translate><scale>2, 2</scale>",
         [](const Vec2& vel, const Vec2& offset) {
             // The placement's scale of 2 doubles both the speed (100 to 200) and the offset (10
             // to 20), and the cross product checks that the offset lies along the velocity.
             EXPECT_NEAR(std::hypot(vel.m[0], vel.m[1]), 200, 1e-2);
             EXPECT_NEAR(std::hypot(offset.m[0], offset.m[1]), 20, 1e-3);
             EXPECT_NEAR(vel.m[0] * offset.m[1] - vel.m[1] * offset.m[0], 0, 1e-2); // along the launch
         }},
    };
    for (const auto& c : cases) {
        objects(effectGo("fx", c.emitter + std::string("<spawnRate>600</spawnRate>"), "", "", c.transform));
        CoParticleEmitter* em = emitter("fx");
        CoParticleSystem* sys = systemOf(go("fx"));
        SCOPED_TRACE(std::string(c.emitter) + " " + c.transform);
        // The emitter's think alone, so that the particles are as born.
        em->think(kDt);
        std::vector<Particle*> born = newborn(sys);
        ASSERT_GE(born.size(), 10u);
        for (Particle* p : born)
            c.check(p->vel, p->pos);
        TearDown();
    }
}

TEST_F(ParticleEmitterTest, BirthsWithinAStepAreSpreadAlongTheEmittersTravel)
{
    objects(effectGo("fx", "<spawnRate>240</spawnRate>"));
    CoParticleEmitter* em = emitter("fx");
    CoParticleSystem* sys = systemOf(go("fx"));
    // With an interval of 1/240 ≈ 0.004167 s and the first birth 0.001 s into the step, births
    // fall at 0.001, 0.00517, 0.00933 and 0.0135 s, four within the 1/60 s step.
    em->m_spawnTimer = 0.001f;
    // The emitter moves from the origin to x = 60 during the step, so a birth at time t sits at 60
    // × t × 60. At t = 0.001 that gives 3.6, and pendingTime is 1/60 − 0.001 ≈ 0.0157.
    em->m_placement->setTransform(makeTranslation(Vec2(60, 0)));
    em->think(kDt);
    std::vector<Particle*> born = newborn(sys);
    ASSERT_EQ(born.size(), 4u);
    const float xs[4] = {3.6f, 18.6f, 33.6f, 48.6f}, pending[4] = {0.0157f, 0.0115f, 0.0073f, 0.0032f};
    for (size_t i = 0; i < 4; ++i) {
        // Launch offsets are 0: the position is where the emitter was when the particle fell due.
        EXPECT_NEAR(born[i]->pos.m[0], xs[i], 0.05) << i;
        EXPECT_NEAR(born[i]->pendingTime, pending[i], 1e-4) << i;
    }
    // The next birth is due at 0.0135 + 0.004167 ≈ 0.01767 s, which is 0.001 s past the step's
    // end, so the timer carries 0.001 into the next step.
    EXPECT_NEAR(em->m_spawnTimer, 0.001f, 1e-4);
}

TEST_F(ParticleEmitterTest, OneBirthDrawsItsValuesInAFixedOrder)
{
    objects(effectGo("fx",
                     "<launchSpeed><min>10</min><max>20</max></launchSpeed>"
                     "<launchDirPosOffset><min>1</min><max>2</max></launchDirPosOffset>"
                     "<angle><min>0</min><max>1</max></angle><angleVel><min>2</min><max>3</max></angleVel>"
                     "<color><min>0, 0, 0, 0</min><max>1, 1, 1, 1</max></color><scale><min>1</min><max>5</max></scale>"
                     "<lifetime><min>4</min><max>8</max></lifetime><spawnRate><min>1</min><max>2</max></spawnRate>"));
    CoParticleEmitter* em = emitter("fx");
    CoParticleSystem* sys = systemOf(go("fx"));
    // Reseeding with the same value makes think consume the same nine draws recorded in r, so each
    // expected field can be tied to its own draw.
    os::srand(1234);
    int r[9];
    for (int& v : r)
        v = os::rand();
    os::srand(1234);
    em->think(kDt);
    std::vector<Particle*> born = newborn(sys);
    ASSERT_EQ(born.size(), 1u);
    const Particle& p = *born[0];
    // The launch angle is recomputed from the first draw with the same float arithmetic, so that
    // the exact float comparisons below can hold.
    const float a = float(r[0]) * 3.1415925f * 6.1037019e-05f - 3.1415925f;
    const float speed = em->m_launchSpeed.at(r[1]), offset = em->m_launchDirPosOffset.at(r[2]);
    EXPECT_FLOAT_EQ(p.vel.m[0], std::cos(a) * speed);
    EXPECT_FLOAT_EQ(p.vel.m[1], std::sin(a) * speed);
    // The position is the launch offset along the launch direction, measured from the emitter at
    // the origin.
    EXPECT_NEAR(p.pos.m[0], std::cos(a) * offset, 1e-5);
    EXPECT_EQ(p.angle, em->m_angle.at(r[3]));
    EXPECT_EQ(p.angleVel, em->m_angleVel.at(r[4]));
    EXPECT_EQ(p.color, em->m_color.at(r[5]));
    EXPECT_EQ(p.scale, em->m_scale.at(r[6]));
    EXPECT_EQ(p.life, em->m_lifetime.at(r[7]));
    // The ninth draw picks the rate for the next interval; the timer ends at that interval less
    // the step that was just run.
    EXPECT_FLOAT_EQ(em->m_spawnTimer, -kDt + 1.0f / em->m_spawnRate.at(r[8]));
}

TEST_F(ParticleEmitterTest, BirthPointsComeFromTheShapeObject)
{
    ErrorCapture errors;
    const std::string box = "<go name=\"box\"><placement><transform><translate>500, 100</translate></transform>"
                            "</placement><shapeSource><shape><circle><center>0, 0</center><radius>20</radius>"
                            "</circle></shape></shapeSource></go><go name=\"bare\"><placement /></go>";
    // A circle's points fill its bounding square, corners included.
    const struct {
        const char* target;
        Vec2 center;
        float halfSide;
        size_t reports;
    } cases[] = {{"box", Vec2(500, 100), 20.001f, 0}, {"bare", Vec2(0, 0), 1e-4f, 1}};
    for (const auto& c : cases) {
        errors.clear();
        objects(box + effectGo("fx", "<spawnRate>600</spawnRate><launchSpeed>0</launchSpeed><shapeGo>" +
                                         std::string(c.target) + "</shapeGo>"));
        CoParticleEmitter* em = emitter("fx");
        // The shape object is resolved in both cases, even when the target has no shape.
        ASSERT_NE(em->m_shapeGo.get(), nullptr) << c.target;
        em->think(kDt);
        std::vector<Particle*> born = newborn(systemOf(go("fx")));
        ASSERT_GE(born.size(), 10u);
        for (Particle* p : born) {
            EXPECT_LE(std::abs(p->pos.m[0] - c.center.m[0]), c.halfSide) << c.target;
            EXPECT_LE(std::abs(p->pos.m[1] - c.center.m[1]), c.halfSide) << c.target;
        }
        EXPECT_EQ(errors.count(), c.reports) << c.target;
        TearDown();
    }
}

TEST_F(ParticleEmitterTest, BrokenRatesAndLifetimesNeitherHangNorLeak)
{
    const struct {
        const char* emitter;
        // Births in each of the first three passes.
        std::vector<int> births;
        int live;
    } cases[] = {
        {"<spawnRate>0</spawnRate>", {1, 0, 0}, 1},
        {"<spawnRate>-5</spawnRate>", {1, 0, 0}, 1},
        {"<spawnRate>nan</spawnRate>", {1, 0, 0}, 1},
        // An interval too short to move the timer ends each pass after one birth.
        {"<spawnRate>1e30</spawnRate>", {1, 1, 1}, 3},
        // A rate that would make 166,666 particles in a pass makes no more than the cap.
        {"<spawnRate>1e7</spawnRate>",
         {CoParticleEmitter::kMaxBirthsPerPass, CoParticleEmitter::kMaxBirthsPerPass,
          CoParticleEmitter::kMaxBirthsPerPass},
         3 * CoParticleEmitter::kMaxBirthsPerPass},
        // Born dead: freed at once, not counted as live.
        {"<lifetime>0</lifetime><spawnRate>120</spawnRate>", {0, 0, 0}, 0},
        {"<lifetime>-1</lifetime>", {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        objects(effectGo("fx", c.emitter));
        GameObject* effect = go("fx");
        CoParticleSystem* sys = systemOf(effect);
        std::vector<int> births = birthsPerPass(sys, 3);
        // The live counter must equal a recount of slots with life above 0, so particles born dead
        // leave nothing counted.
        EXPECT_EQ(births, c.births) << c.emitter;
        EXPECT_EQ(sys->m_numLive, c.live) << c.emitter;
        int live = 0;
        for (const Particle& p : sys->m_particles)
            live += p.life > 0;
        EXPECT_EQ(live, sys->m_numLive) << c.emitter;
        TearDown();
    }

    // A system whose particles are all born dead still ends with its emitter.
    objects(effectGo("fx", "<lifetime>0</lifetime><duration>0.1</duration><spawnRate>120</spawnRate>"));
    GameObject* systemGo = go("fx")->findChild("system");
    // Seven frames cover the 0.1 s duration (six passes at 1/60 s) with one to spare.
    frames(7);
    EXPECT_TRUE(go("fx")->isDestroyed());
    EXPECT_TRUE(systemGo->isDestroyed());
}

TEST_F(ParticleEmitterTest, AnEmitterWithoutSystemReportsOnceAndDoesNothing)
{
    ErrorCapture errors;
    objects("<go name=\"fx\"><placement /><shapeSource /><particleEmitter><duration>0.05</duration>"
            "</particleEmitter></go>");
    GameObject* effect = go("fx");
    ASSERT_NE(effect, nullptr);
    frames(10);
    // Ten frames give a single report, and the effect stays even though its 0.05 s duration has
    // passed.
    EXPECT_EQ(errors.messages(), std::vector<std::string>{"particle emitter needs a system"});
    EXPECT_FALSE(effect->isDestroyed());
}

} // namespace

namespace {

// The shipped explosion: a short burst whose system finishes its particles and goes.
TEST_F(ParticleEmitterTest, TheShippedExplosionBurstsAndEnds)
{
    ErrorCapture errors;
    const std::string gos = shippedObjects("templs/vfx/simpleExplosion.xml");
    ASSERT_FALSE(gos.empty());
    objects(gos);
    GameObject* effect = go("simpleExplosion");
    ASSERT_NE(effect, nullptr);
    GameObject* systemGo = effect->findChild("system");
    CoParticleSystem* sys = systemOf(effect);
    int most = 0;
    // Runs at most 300 frames, stopping once the system object is destroyed, while most records
    // the peak number of live particles.
    for (int i = 0; i < 300 && !systemGo->isDestroyed(); ++i) {
        frames(1);
        most = std::max(most, sys->m_numLive);
    }
    EXPECT_GT(most, 20);
    EXPECT_TRUE(effect->isDestroyed());
    EXPECT_TRUE(systemGo->isDestroyed());
    EXPECT_EQ(errors.count(), 0u);
}

} // namespace
