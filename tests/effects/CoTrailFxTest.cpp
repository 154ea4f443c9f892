/*
 * Tests that the trail effect keeps a tile line from its spawn point to a moving target. Once the
 * target dies, or when there is none, the line's head alpha fades over 20 frames and the trail
 * object is destroyed on the 21st. SetUp loads a shell with a physical body, an object without a
 * body, and the trail as a template only. startTrail instantiates the template, sets its target
 * and colours, and only then calls init, so init sees those fields. m_trailGo keeps the trail
 * object referenced, so isDestroyed can still be read once it ends.
 */
#include "EffectTestSupport.h"

#include "core/CoPlacement.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "effects/CoTileLineBetween.h"
#include "effects/CoTrailFx.h"
#include "physical/CoBody.h"
#include "physical/CoShapeSource.h"
#include "physical/WoPhysical.h"
#include "support/ErrorCapture.h"

#include <cmath>

namespace {

// The tail is fully transparent and the head starts at half alpha; only the head's alpha fades.
const Vec4 kTail(0.7f, 0.7f, 0.7f, 0), kHead(0.7f, 0.7f, 0.7f, 0.5f);

class TrailTest : public EffectTest {
protected:
    void SetUp() override
    {
        // The trail's instance="false" keeps it from being made at load; startTrail instantiates
        // it from its template instead.
        objects("<go name=\"shell\"><placement><transform><translate>100, 100</translate></transform></placement>"
                "<shapeSource><shape><circle><center>0, 0</center><radius>2</radius></circle></shape></shapeSource>"
                "<body /></go>"
                "<go name=\"bodiless\"><placement><transform><translate>100, 100</translate></transform></placement></go>"
                "<go name=\"trail\" instance=\"false\"><placement /><renderLayer /><spriteSource><sprite>/fx/dot.png"
                "</sprite></spriteSource><tileLineBetween><useSpriteWidth>false</useSpriteWidth></tileLineBetween>"
                "<trailFx /></go>");
    }
    // Made as a shell makes its trail: placed at the target, fields set, then initialised.
    CoTrailFx* startTrail(GameObject* target)
    {
        m_trailGo = m_env->findTempl(m_dir + "trail")->instantiate(m_env->getEnvDir(m_dir), false);
        m_trailGo->getPlacement()->setTransform(makeTranslation(goPosition(target)));
        CoTrailFx* trail = m_trailGo->getComponentOrWarn<CoTrailFx>();
        trail->m_target = target;
        trail->m_color0 = kTail;
        trail->m_color1 = kHead;
        // init comes after the target and colours are set, so it reads them.
        m_trailGo->init();
        return trail;
    }
    StrongPtr<GameObject> m_trailGo;
};

TEST_F(TrailTest, TheLineRunsFromTheSpawnPointToTheTargetThenTheHeadFades)
{
    GameObject* shell = go("shell");
    CoTrailFx* trail = startTrail(shell);
    CoTileLineBetween* line = trail->m_tileLine;
    // At init both ends lie on the spawn point, the shell's position (100, 100).
    EXPECT_EQ(line->m_p0, Vec2(100, 100));
    EXPECT_EQ(line->m_p1, Vec2(100, 100));
    EXPECT_EQ(line->m_color0, kTail);
    EXPECT_EQ(line->m_color1, kHead);
    // A second of flight, the body moved by the physics world.
    shell->getComponentOrWarn<CoBody>()->setLinearVelocity(300, 0);
    // Each frame thinks, steps the physics world, then draws; through the whole second the tail
    // stays at the spawn point.
    for (int i = 1; i <= 60; ++i) {
        pass();
        m_env->woPhysical()->update(kDt);
        draw();
        EXPECT_EQ(line->m_p0, Vec2(100, 100));
    }
    // One more pass lets the head pick up the body's position after the last physics step.
    pass();
    const Vec2 last = goPosition(shell);
    EXPECT_EQ(line->m_p1, last);
    // At 300 per second for one second from x = 100, the shell passes 350.
    EXPECT_GT(last.m[0], 350);
    shell->kill();
    // Frame n leaves the head at alpha 0.5 × (20 − n)/20, for example 0.475 at n = 1 and 0 at n =
    // 20. The trail is destroyed on the frame after that.
    for (int n = 1; n <= 20; ++n) {
        frames(1);
        ASSERT_FALSE(m_trailGo->isDestroyed()) << n;
        EXPECT_FLOAT_EQ(line->m_color1.m[3], 0.5f * float(20 - n) / 20) << n;
        EXPECT_EQ(line->m_color0.m[3], 0.0f);
        EXPECT_EQ(line->m_p1, last); // the last position stays
    }
    frames(1);
    EXPECT_TRUE(m_trailGo->isDestroyed());
}

TEST_F(TrailTest, WithoutATargetBodyTheTrailStandsStillAndFades)
{
    ErrorCapture errors;
    const struct {
        const char* target;
        size_t reports;
    } cases[] = {{"", 0}, {"bodiless", 1}};
    for (const auto& c : cases) {
        errors.clear();
        // An empty name gives a null target. "bodiless" is an object with no body, for which one
        // report is expected.
        CoTrailFx* trail = startTrail(*c.target ? go(c.target) : nullptr);
        EXPECT_EQ(errors.count(), c.reports) << c.target;
        EXPECT_EQ(trail->m_tailVelocity, Vec2(0, 0));
        frames(1);
        // With no body to follow, the fade starts on the first frame: 0.5 × 19/20 = 0.475.
        EXPECT_FLOAT_EQ(trail->m_tileLine->m_color1.m[3], 0.475f) << c.target;
        frames(20);
        EXPECT_TRUE(m_trailGo->isDestroyed()) << c.target;
    }
}

// The shipped shell trail and ground: they load whole and do their work.
TEST_F(TrailTest, TheShippedTrailAndGroundLoad)
{
    ErrorCapture errors;
    // shippedObjects returns an empty string when the file is missing or lacks "<go " or "</gos>",
    // so emptiness is asserted first.
    const std::string trail = shippedObjects("templs/vfx/shellTrail.xml"),
                      ground = shippedObjects("templs/level/ground.xml");
    ASSERT_FALSE(trail.empty());
    ASSERT_FALSE(ground.empty());
    objects(trail + ground);
    GameObject* made = go("ground");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->getComponentOrWarn<CoShapeSource>()->shape(), nullptr);
    GoTempl* templ = m_env->findTempl(m_dir + "shellTrail");
    ASSERT_NE(templ, nullptr);
    StrongPtr<GameObject> t = templ->instantiate(m_env->getEnvDir(m_dir), false);
    EXPECT_NE(t->getComponentOrWarn<CoTrailFx>(), nullptr);
    EXPECT_NE(t->getComponentOrWarn<CoTileLineBetween>(), nullptr);
    t->init();
    // With no target set, the shipped trail fades and is destroyed within the same 21 frames.
    frames(21);
    EXPECT_TRUE(t->isDestroyed());
    EXPECT_EQ(errors.count(), 0u);
}

TEST_F(TrailTest, AnInfiniteTargetVelocityLeavesTheTailStill)
{
    GameObject* shell = go("shell");
    // Infinite components are expected to give a zero tail velocity, so the tail stays at the
    // spawn point after a think.
    shell->getComponentOrWarn<CoBody>()->setLinearVelocity(INFINITY, -INFINITY);
    CoTrailFx* trail = startTrail(shell);
    EXPECT_EQ(trail->m_tailVelocity, Vec2(0, 0));
    trail->think(kDt);
    EXPECT_EQ(trail->m_tileLine->m_p0, Vec2(100, 100));
}

} // namespace
