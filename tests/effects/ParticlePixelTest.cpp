#include "EffectTestSupport.h"

#include "support/ErrorCapture.h"

namespace {

const Rgba kGrey{77, 77, 77, 255};

class ParticlePixelTest : public EffectTest {
protected:
    // A particle drawn as a 32 x 32 square at a place, in a colour, for a long time.
    Particle& place(CoParticleSystem* sys, Vec2 pos, Vec4 color)
    {
        Particle* p = sys->allocParticle();
        *p = Particle{};
        p->pos = pos;
        p->color = color;
        p->scale = 4; // 32 x 32 design units
        p->life = 100;
        return *p;
    }
};

TEST_F(ParticlePixelTest, ParticlesShowTheirColourWhereTheyAreAndBlendAsTheirSystemSays)
{
    ErrorCapture errors;
    objects(effectGo("normal", "<initialDelay>1000</initialDelay>") +
            effectGo("additive", "<initialDelay>1000</initialDelay>", "<blendMode>1</blendMode>"));
    CoParticleSystem* normal = systemOf(go("normal"));
    CoParticleSystem* additive = systemOf(go("additive"));
    place(normal, Vec2(400, 300), Vec4(1, 0, 0, 1));
    place(normal, Vec2(800, 540), Vec4(1, 0, 0, 0.5f));
    place(additive, Vec2(1200, 540), Vec4(1, 0, 0, 0.5f));
    TestFramebuffer fb(1280, 720);
    readBack(fb);
    const struct {
        const char* what;
        float x, y;
        Rgba expected;
    } cases[] = {
        {"an opaque particle", 400, 300, Rgba{255, 0, 0, 255}},
        {"its edge", 414, 314, Rgba{255, 0, 0, 255}},
        {"beside it", 430, 300, kGrey},
        // The vertex bytes are premultiplied (127, 0, 0, 127) and the main shader scales the colour
        // by the alpha once more: 63 of red, over grey at half: 63 + 77 / 2, 77 / 2.
        {"normal blending", 800, 540, Rgba{101, 38, 38, 255}},
        // Added to the grey: 63 + 77, 77.
        {"additive blending", 1200, 540, Rgba{140, 77, 77, 255}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(near(fb.atDesign(c.x, c.y), c.expected, 3)) << c.what << ": " << fb.atDesign(c.x, c.y);
    EXPECT_EQ(errors.count(), 0u);
}

} // namespace
