/*
 * Tests the particle modifiers of an effect's system child: colour and scale change rates, blends
 * toward a target colour or scale at a rate taken from the emitter's mean lifetime, drag, gravity
 * and acceleration. withModifiers loads an effect whose emitter waits 1000 seconds, so the only
 * particles are those the test places with add. add fills a freshly allocated slot; the tests
 * expect the first add to take slot 0 and the second slot 1. Frames think then draw, and tests
 * read velocity, colour, scale and life straight from the slots.
 */
#include "EffectTestSupport.h"

#include "effects/CoParticleModToColor.h"
#include "effects/CoParticleModToScale.h"
#include "physical/WoPhysical.h"
#include "support/ErrorCapture.h"

#include <cmath>

namespace {

class ParticleModifiersTest : public EffectTest {
protected:
    // An effect whose emitter waits (so that the test places every particle) with these
    // modifiers on its system; extra emitter properties give the blending modifiers their ranges.
    CoParticleSystem* withModifiers(const std::string& modifiers, const std::string& emitter = "")
    {
        // The initial delay keeps the emitter from emitting during any test; the modifiers go on
        // the system child next to its particle system.
        objects(effectGo("fx", "<initialDelay>1000</initialDelay>" + emitter, "", modifiers));
        return systemOf(go("fx"));
    }
    static Particle& add(CoParticleSystem* sys, float life, Vec2 vel = Vec2(0, 0))
    {
        Particle* p = sys->allocParticle();
        *p = Particle{};
        p->isNew = 1;
        p->vel = vel;
        p->color = Vec4(1, 1, 1, 1);
        p->scale = 1;
        p->life = life;
        return *p;
    }
    // Drawn frames until the slot is freed (at most limit); the number of frames it took.
    int framesUntilFreed(CoParticleSystem* sys, size_t slot, int limit = 1000)
    {
        // Returns −1 when the particle is still alive after limit frames; a life that is not above
        // zero counts as freed.
        for (int n = 1; n <= limit; ++n) {
            frames(1);
            if (!(sys->m_particles[slot].life > 0))
                return n;
        }
        return -1;
    }
};

TEST_F(ParticleModifiersTest, FadingAndShrinkingRetireParticlesBeforeTheirLifeEnds)
{
    const struct {
        const char* modifier;
    } cases[] = {
        {"<particleModColor><colorV>0, 0, 0, -1</colorV></particleModColor>"},
        {"<particleModScale><scaleV>-1</scaleV></particleModScale>"},
    };
    // Alpha falling by 1 per second from 1, or scale falling by 1 from 1, reaches 0 after one
    // second, which is 60 frames. That is well before the life of 5, with one frame of slack for
    // the summed time steps.
    for (const auto& c : cases) {
        CoParticleSystem* sys = withModifiers(c.modifier);
        add(sys, 5);
        const int n = framesUntilFreed(sys, 0);
        EXPECT_GE(n, 60) << c.modifier;
        EXPECT_LE(n, 61) << c.modifier;
        EXPECT_EQ(sys->m_numLive, 0);
        TearDown();
    }
}

TEST_F(ParticleModifiersTest, BlendingToAColourAtTheMeanRate)
{
    CoParticleSystem* sys = withModifiers("<particleModToColor><targetColor>0, 0, 0, 0</targetColor></particleModToColor>",
                                          "<lifetime><min>1</min><max>3</max></lifetime>");
    auto* mod = sys->m_owner->getComponentOrWarn<CoParticleModToColor>();
    // The lifetime of 1 to 3 has a mean of 2, and going from 1 to 0 over 2 seconds gives −0.5 per
    // second on each component.
    EXPECT_EQ(mod->m_meanRate, Vec4(-0.5f, -0.5f, -0.5f, -0.5f));
    add(sys, 3);
    add(sys, 1);
    // 30 frames are half a second, so every component is 1 − 0.5 × 0.5 = 0.75 for both particles,
    // whatever their lives.
    frames(30);
    for (size_t i = 0; i < 2; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(sys->m_particles[i].color.m[k], 0.75f, 1e-4) << i;
    // The short-lived one dies of age half faded, the other by its alpha at 2 s.
    const int shortN = framesUntilFreed(sys, 1);
    EXPECT_NEAR(30 + shortN, 60, 1);
    // The short-lived particle dies at 1 s, its alpha then being 1 − 0.5 × 1 = 0.5.
    EXPECT_NEAR(sys->m_particles[1].color.m[3], 0.5f, 0.01f);
    const int longN = framesUntilFreed(sys, 0);
    // The long-lived particle's alpha reaches 1 − 0.5 × 2 = 0 at 2 s, which is 120 frames, before
    // its life of 3 ends.
    EXPECT_NEAR(30 + shortN + longN, 120, 1);
}

TEST_F(ParticleModifiersTest, WeightZeroFadesEachParticleAtItsOwnRate)
{
    CoParticleSystem* sys = withModifiers(
        "<particleModToColor><targetColor>0, 0, 0, 0</targetColor><weight>0</weight></particleModToColor>",
        "<lifetime><min>1</min><max>3</max></lifetime>");
    const float lives[2] = {1, 2.5f};
    for (float life : lives)
        add(sys, life);
    float lastAlpha[2] = {1, 1};
    // lastAlpha keeps each particle's alpha from its last live frame.
    for (int n = 0; n < 200 && sys->m_numLive > 0; ++n) {
        frames(1);
        for (size_t i = 0; i < 2; ++i)
            if (sys->m_particles[i].life > 0)
                lastAlpha[i] = sys->m_particles[i].color.m[3];
    }
    for (size_t i = 0; i < 2; ++i) {
        // Each particle's alpha ends just above zero, for example about 1/60 one frame before a
        // one-second life ends, whatever its lifetime.
        EXPECT_LT(lastAlpha[i], 0.03f) << lives[i];
        EXPECT_GT(lastAlpha[i], 0.0f) << lives[i];
    }
}

TEST_F(ParticleModifiersTest, BlendingToAScale)
{
    CoParticleSystem* sys = withModifiers("<particleModToScale><targetScale>3</targetScale></particleModToScale>",
                                          "<lifetime>2</lifetime>");
    // The lifetime of 2 and the blend from scale 1 to 3 give (3 − 1)/2 = 1 per second: 1.5 after
    // 30 frames, 2 after 60.
    EXPECT_EQ(sys->m_owner->getComponentOrWarn<CoParticleModToScale>()->m_meanRate, 1.0f);
    add(sys, 2);
    frames(30);
    EXPECT_NEAR(sys->m_particles[0].scale, 1.5f, 1e-4);
    frames(30);
    EXPECT_NEAR(sys->m_particles[0].scale, 2.0f, 1e-4);
}

TEST_F(ParticleModifiersTest, ABlendingModifierWithoutEmitterHasNoMeanRate)
{
    ErrorCapture errors;
    // A particle system with no emitter anywhere: both blending modifiers keep a zero mean rate.
    objects("<go name=\"lone\"><placement /><renderLayer /><spriteSource /><particleSystem />"
            "<particleModToScale><targetScale>3</targetScale></particleModToScale>"
            "<particleModToColor><targetColor>1, 1, 1, 1</targetColor></particleModToColor></go>");
    GameObject* lone = go("lone");
    EXPECT_EQ(lone->getComponentOrWarn<CoParticleModToScale>()->m_meanRate, 0.0f);
    EXPECT_EQ(lone->getComponentOrWarn<CoParticleModToColor>()->m_meanRate, Vec4(0, 0, 0, 0));
}

TEST_F(ParticleModifiersTest, VelocityModifiers)
{
    const struct {
        const char* modifier;
        Vec2 start;
        // Velocity after one, two and three passes, each drawn.
        Vec2 after[3];
    } cases[] = {
        {"<particleModDrag><dragScale>1</dragScale></particleModDrag>", Vec2(60, 0),
         {Vec2(59, 0), Vec2(59 * 59 / 60.0f, 0), Vec2(59 * 59 * 59 / 3600.0f, 0)}},
        {"<particleModDrag><dragScale>120</dragScale></particleModDrag>", Vec2(10, -4),
         {Vec2(-10, 4), Vec2(10, -4), Vec2(-10, 4)}},
        {"<particleModGravity />", Vec2(0, 0), {Vec2(0, 200 / 60.0f), Vec2(0, 400 / 60.0f), Vec2(0, 10)}},
        {"<particleModAccel><accelV>0, 100</accelV></particleModAccel>", Vec2(0, 0),
         {Vec2(0, 100 / 60.0f), Vec2(0, 200 / 60.0f), Vec2(0, 5)}},
        // Unset, they change nothing.
        {"<particleModDrag /><particleModAccel /><particleModColor /><particleModScale />", Vec2(3, 4),
         {Vec2(3, 4), Vec2(3, 4), Vec2(3, 4)}},
    };
    for (const auto& c : cases) {
        CoParticleSystem* sys = withModifiers(c.modifier);
        // The reference stays on the slot, which is not freed during the 10-second life.
        Particle& p = add(sys, 10, c.start);
        for (int i = 0; i < 3; ++i) {
            frames(1);
            EXPECT_NEAR(p.vel.m[0], c.after[i].m[0], 1e-3) << c.modifier << " pass " << i + 1;
            EXPECT_NEAR(p.vel.m[1], c.after[i].m[1], 1e-3) << c.modifier << " pass " << i + 1;
        }
        EXPECT_EQ(p.color, Vec4(1, 1, 1, 1));
        EXPECT_EQ(p.scale, 1.0f);
        TearDown();
    }
}

TEST_F(ParticleModifiersTest, UndrawnPassesCatchUpExceptForAcceleration)
{
    // Five passes before a draw: gravity steps with the gathered time (1 + 2 + 3 + 4 + 5 passes'
    // worth), acceleration with the pass time.
    CoParticleSystem* sys = withModifiers("<particleModGravity /><particleModAccel><accelV>100, 0</accelV>"
                                          "</particleModAccel>");
    Particle& p = add(sys, 10);
    for (int i = 0; i < 5; ++i)
        pass();
    // Gravity gathers 1 + 2 + 3 + 4 + 5 = 15 passes' worth, giving 15 × 200/60 = 50, while
    // acceleration steps only 5 × 100/60.
    EXPECT_NEAR(p.vel.m[1], 15 * 200 / 60.0f, 1e-2);
    EXPECT_NEAR(p.vel.m[0], 5 * 100 / 60.0f, 1e-3);
}

TEST_F(ParticleModifiersTest, GravityIsTheWorldsOwn)
{
    CoParticleSystem* sys = withModifiers("<particleModGravity />");
    // With the world's gravity at (30, −60), two frames of 1/60 each add (1, −2).
    m_env->woPhysical()->setGravity(Vec2(30, -60));
    Particle& p = add(sys, 10);
    frames(2);
    EXPECT_NEAR(p.vel.m[0], 1, 1e-3);
    EXPECT_NEAR(p.vel.m[1], -2, 1e-3);
}

TEST_F(ParticleModifiersTest, ModifiersRunInElementNameOrder)
{
    // Acceleration, then drag (halving at 30 per second), then gravity: 1, then 0.5, then 0.5 +
    // 200/60. Any other order gives another value.
    CoParticleSystem* sys = withModifiers("<particleModGravity /><particleModDrag><dragScale>30</dragScale>"
                                          "</particleModDrag><particleModAccel><accelV>0, 60</accelV></particleModAccel>");
    Particle& p = add(sys, 10);
    p.pendingTime = 0;
    frames(1);
    // Acceleration gives 60/60 = 1, drag at 30 per second halves that to 0.5, and gravity then
    // adds 200/60.
    EXPECT_NEAR(p.vel.m[1], 0.5f + 200 / 60.0f, 1e-4);
}

} // namespace
