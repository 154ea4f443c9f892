/*
 * Tests the particle pool and its renderer. Particles are placed by hand into a system whose
 * emitter is held back by a long initial delay. The tests check the pool reservation, how passes
 * move and age particles, slot freeing and reuse, vertex colours and corners, batching into draw
 * commands, and when the system object ends. add takes a slot from allocParticle and sets every
 * field the tests read; drawnVertices captures the vertices of one draw.
 */
#include "EffectTestSupport.h"

#include "support/ErrorCapture.h"

#include <cmath>

namespace {

// An effect whose emitter waits so long that every particle is placed by the test.
const char* kQuiet = "<initialDelay>1000</initialDelay>";

class ParticleSystemTest : public EffectTest {
protected:
    CoParticleSystem* quietSystem()
    {
        objects(effectGo("fx", kQuiet));
        return systemOf(go("fx"));
    }
    static Particle& add(CoParticleSystem* sys, Vec2 pos, float life = 10, Vec2 vel = Vec2(0, 0))
    {
        Particle* p = sys->allocParticle();
        p->pos = pos;
        p->angle = 0;
        p->angleVel = 0;
        p->vel = vel;
        p->color = Vec4(1, 1, 1, 1);
        p->scale = 1;
        p->life = life;
        p->pendingTime = 0;
        return *p;
    }
    static std::vector<MainVertex> drawnVertices(CoParticleSystem* sys)
    {
        return EffectTest::drawnVertices(sys->m_renderable, [sys] { sys->draw(); });
    }
};

TEST_F(ParticleSystemTest, BlendModeOneIsAdditive)
{
    const struct {
        int mode;
        bool additive;
    } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto& c : cases) {
        objects(effectGo("fx", "", "<blendMode>" + std::to_string(c.mode) + "</blendMode>"));
        go("fx");
        pass(); // the first emitting pass makes a particle at once
        RenderManager* rm = renderManager();
        rm->flush();
        // Rendering the layer turns the queued particle into exactly one draw command.
        m_env->getWoGraphical("default")->render(false);
        ASSERT_EQ(rm->m_numCommands, 1) << c.mode;
        EXPECT_EQ(bool(rm->m_commands[0].m_additive), c.additive) << c.mode;
        EXPECT_FALSE(rm->m_commands[0].m_multisample);
        rm->flush();
        TearDown();
    }
}

TEST_F(ParticleSystemTest, ThePoolIsReservedForTwiceTheSteadyCount)
{
    const struct {
        const char* emitter;
        size_t reserved;
    } cases[] = {
        {"", 20},
        {"<lifetime><min>0.5</min><max>2</max></lifetime><spawnRate><min>1</min><max>10.4</max></spawnRate>", 41},
        // Ranges no pool could hold reserve nothing up front.
        {"<lifetime>-1</lifetime>", 0},
        {"<lifetime>1e30</lifetime>", size_t(1) << 18},
    };
    for (const auto& c : cases) {
        objects(effectGo("fx", c.emitter + std::string(kQuiet)));
        CoParticleSystem* sys = systemOf(go("fx"));
        ASSERT_NE(sys, nullptr);
        // The default lifetime of 1 s at 10 a second holds 10 live particles, so 20 are reserved.
        // The second case holds up to 2 × 10.4 = 20.8, and twice that, 41.6, reserves 41. A
        // lifetime of 1e30 is capped at 2^18, and a negative one reserves nothing.
        EXPECT_EQ(sys->m_particles.capacity(), c.reserved) << c.emitter;
        EXPECT_TRUE(sys->m_particles.empty());
        TearDown();
    }
}

TEST_F(ParticleSystemTest, ParticlesMoveAndAgeByTheTimeGatheredSinceTheirLastDraw)
{
    CoParticleSystem* sys = quietSystem();
    add(sys, Vec2(0, 0), 10, Vec2(60, 0));
    Particle& p = sys->m_particles[0];
    // Drawn every frame: one unit per pass.
    for (int i = 1; i <= 3; ++i) {
        frames(1);
        EXPECT_NEAR(p.pos.m[0], float(i), 1e-4);
        EXPECT_EQ(p.pendingTime, 0.0f);
    }
    // Five passes before one draw: 1, 2, 3, 4 and 5 units, a quarter of a second of age.
    const float life = p.life;
    for (int i = 1; i <= 5; ++i)
        pass();
    // pendingTime grows by one step each pass, and each pass applies all of it, so pass k moves 60
    // × k/60 = k units and the ages add up to 15 steps.
    EXPECT_NEAR(p.pos.m[0], 3 + 15.0f, 1e-3);
    EXPECT_NEAR(life - p.life, 0.25f, 1e-5);
    EXPECT_NEAR(p.pendingTime, 5 * kDt, 1e-6);
    draw();
    EXPECT_EQ(p.pendingTime, 0.0f);
}

TEST_F(ParticleSystemTest, AParticleIsFreedInThePassItsLifeRunsOut)
{
    CoParticleSystem* sys = quietSystem();
    add(sys, Vec2(0, 0), 0.04f);
    // Two drawn frames age the particle by 2/60 ≈ 0.0333 of its 0.04; the next pass takes more
    // than the 0.0067 left, so the particle dies, its life is set to 0 and slot 0 goes on the free
    // list.
    frames(2);
    EXPECT_GT(sys->m_particles[0].life, 0.0f);
    EXPECT_EQ(sys->m_numLive, 1);
    pass();
    EXPECT_EQ(sys->m_particles[0].life, 0.0f);
    EXPECT_EQ(sys->m_numLive, 0);
    EXPECT_EQ(sys->m_freeSlots, std::vector<uint32_t>{0});
}

TEST_F(ParticleSystemTest, FreedSlotsAreReusedLastFreedFirst)
{
    CoParticleSystem* sys = quietSystem();
    for (int i = 0; i < 8; ++i)
        add(sys, Vec2(float(i), 0), i == 3 || i == 7 ? 0.001f : 10);
    // Slots die in slot order, so slot 7 is freed last and is handed out first.
    pass(); // slot 3 dies, then slot 7
    EXPECT_EQ(sys->m_numLive, 6);
    Particle* first = sys->allocParticle();
    EXPECT_EQ(first, &sys->m_particles[7]);
    EXPECT_TRUE(first->isNew);
    first->life = 1;
    EXPECT_EQ(sys->allocParticle(), &sys->m_particles[3]);
    EXPECT_EQ(sys->m_particles.size(), 8u);
    // Both reused slots count as live again, and the pool does not grow.
    EXPECT_EQ(sys->m_numLive, 8);
}

TEST_F(ParticleSystemTest, ColoursArePremultipliedBytes)
{
    const struct {
        Vec4 color;
        uint8_t bytes[4];
    } cases[] = {
        {Vec4(1, 0.5f, 0, 0.5f), {127, 63, 0, 127}},
        {Vec4(1, 1, 1, 1), {255, 255, 255, 255}},
        // Beyond 1 the low eight bits are kept; what no int holds gives 0.
        {Vec4(2, 1, 1e30f, 1), {254, 255, 0, 255}},
        {Vec4(NAN, 1, 1, 1), {0, 255, 255, 255}},
    };
    CoParticleSystem* sys = quietSystem();
    Particle& p = add(sys, Vec2(0, 0));
    for (const auto& c : cases) {
        p.color = c.color;
        std::vector<MainVertex> v = drawnVertices(sys);
        ASSERT_EQ(v.size(), 4u);
        for (const MainVertex& vert : v)
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(vert.colorScale[k], c.bytes[k]) << c.color << " component " << k;
                EXPECT_EQ(vert.colorAdd[k], 0);
            }
        renderManager()->flush();
    }
}

TEST_F(ParticleSystemTest, AQuadIsTheFrameAboutItsOriginScaledAndTurned)
{
    CoParticleSystem* sys = quietSystem();
    Particle& p = add(sys, Vec2(100, 50));
    const struct {
        float scale, angle;
        Vec2 corners[4];
    } cases[] = {
        {1, 0, {Vec2(96, 46), Vec2(104, 46), Vec2(104, 54), Vec2(96, 54)}},
        {2, 0, {Vec2(92, 42), Vec2(108, 42), Vec2(108, 58), Vec2(92, 58)}},
        // A quarter turn takes the frame's top-left corner to its top-right.
        {1, float(M_PI / 2), {Vec2(104, 46), Vec2(104, 54), Vec2(96, 54), Vec2(96, 46)}},
    };
    const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    for (const auto& c : cases) {
        p.scale = c.scale;
        p.angle = c.angle;
        std::vector<MainVertex> out = drawnVertices(sys);
        ASSERT_EQ(out.size(), 4u);
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(out[size_t(j)].x, c.corners[j].m[0], 1e-4) << c.scale << " " << c.angle << " corner " << j;
            EXPECT_NEAR(out[size_t(j)].y, c.corners[j].m[1], 1e-4) << c.scale << " " << c.angle << " corner " << j;
            EXPECT_EQ(out[size_t(j)].u, u[j]);
            EXPECT_EQ(out[size_t(j)].v, v[j]);
        }
        renderManager()->flush();
    }
    // Drawing clears the new flag.
    EXPECT_FALSE(p.isNew);
}

TEST_F(ParticleSystemTest, LiveParticlesShareOneCommandAndFreeSlotsAreSkipped)
{
    CoParticleSystem* sys = quietSystem();
    add(sys, Vec2(0, 0));
    add(sys, Vec2(10, 0), 0.001f);
    add(sys, Vec2(20, 0));
    pass(); // the middle one dies
    std::vector<MainVertex> v = drawnVertices(sys);
    RenderManager* rm = renderManager();
    EXPECT_EQ(v.size(), 8u);
    ASSERT_EQ(rm->m_numCommands, 1);
    const DrawCommand& c = rm->m_commands[0];
    EXPECT_EQ(c.m_count, 12);
    // Indices follow the drawn quads rather than the slots, so the freed middle slot leaves no
    // gap: the third particle uses vertices 4 to 7.
    EXPECT_EQ(indicesOf(c), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_NEAR(v[4].x, 16, 1e-4); // the third particle's first corner
    rm->flush();
}

TEST_F(ParticleSystemTest, ManyParticlesAreDrawnInBatchesTheirIndicesReach)
{
    CoParticleSystem* sys = quietSystem();
    for (int i = 0; i < 40000; ++i)
        add(sys, Vec2(float(i % 1000), float(i / 1000)));
    RenderManager* rm = renderManager();
    rm->flush();
    rm->m_numPolys = rm->m_numCalls = rm->m_numDynCalls = 0;
    int largest = 0;
    // Every command's indices must address vertices that its buffer holds.
    sys->m_renderable.m_depth = 0;
    sys->draw();
    for (int i = 0; i < rm->m_numCommands; ++i) {
        const DrawCommand& c = rm->m_commands[size_t(i)];
        for (int k = 0; k < c.m_count; ++k)
            largest = std::max(largest, int(rm->m_indices->m_indices[size_t(c.m_firstIndex + k)]));
    }
    // Every index stays below the vertex count of the dynamic buffer, so splitting into batches
    // keeps each command within its vertices.
    EXPECT_LT(largest, rm->m_dynamicVbo->m_numVertices);
    rm->flush();
    EXPECT_EQ(rm->m_numDynCalls, 3); // 16384 + 16384 + 7232
    // Each particle is drawn as two triangles.
    EXPECT_EQ(rm->m_numPolys, 2 * 40000);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ParticleSystemTest, TheSystemEndsOnceItsEmitterIsGoneAndNoParticleIsLeft)
{
    CoParticleSystem* sys = quietSystem();
    GameObject* effect = go("fx");
    GameObject* systemGo = effect->findChild("system");
    frames(3);
    EXPECT_FALSE(systemGo->isDestroyed()) << "no particle, but the emitter lives";
    add(sys, Vec2(0, 0), 0.04f);
    effect->kill();
    // The system outlives its emitter for as long as a particle lives: the 0.04 s life spans two
    // frames and ends in the next pass.
    EXPECT_FALSE(systemGo->isDestroyed()) << "the system outlives its emitter";
    frames(2);
    EXPECT_FALSE(systemGo->isDestroyed());
    EXPECT_EQ(sys->m_numLive, 1);
    pass(); // the last particle dies, and the system with it
    EXPECT_TRUE(systemGo->isDestroyed());
    EXPECT_TRUE(sys->m_particles.empty());
    // Ending the system releases the pool's memory as well as its particles.
    EXPECT_EQ(sys->m_particles.capacity(), 0u);
}

TEST_F(ParticleSystemTest, ASystemWithoutEmitterEndsAtItsFirstThink)
{
    ErrorCapture errors;
    objects("<go name=\"lone\"><placement /><renderLayer /><spriteSource><sprite>/fx/dot.png</sprite></spriteSource>"
            "<particleSystem /></go>");
    GameObject* lone = go("lone");
    ASSERT_NE(lone, nullptr);
    EXPECT_FALSE(lone->isDestroyed());
    pass();
    // With no emitter the system goes at its first pass, without reporting an error, and a draw
    // after that reports none either.
    EXPECT_TRUE(lone->isDestroyed());
    draw();
    EXPECT_EQ(errors.count(), 0u);
}

} // namespace
