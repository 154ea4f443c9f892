// The screens built from the widgets: splash, reticle, tutorial box, options, victory.
#include "UiFixture.h"

#include "render/CoSpriteRender.h"
#include "ui/CoShipReticle.h"
#include "ui/CoSplashScreen.h"
#include "weapons/CoGun.h"
#include "weapons/CoGunManager.h"

TEST_F(UiTest, SplashHoldsFadesThenRequestsTheStartScreen)
{
    load("<go name=\"splash\"><placement/><spriteRender/><splashScreen/></go>");
    CoSpriteRender* sprite = co<CoSpriteRender>("splash");
    CoGame* game = CoGame::find(currentEnv.get());
    ASSERT_TRUE(sprite && game);
    const Vec4 marked(0.3f, 0.6f, 0.9f, 0.5f);
    sprite->m_colorScale = marked;
    // Whole quarter steps land exactly on the phase boundaries.
    auto step = [] { currentEnv->m_woThinker->think(0.25f); };
    for (int i = 0; i < 7; ++i)
        step();
    EXPECT_EQ(sprite->m_colorScale, marked);
    step(); // 2 s
    EXPECT_EQ(sprite->m_colorScale, Vec4(1, 1, 1, 1));
    for (int i = 0; i < 4; ++i)
        step(); // 3 s
    EXPECT_EQ(sprite->m_colorScale, Vec4(0.5f, 0.5f, 0.5f, 1));
    EXPECT_TRUE(game->m_nextLevel.empty());
    for (int i = 0; i < 3; ++i)
        step();
    const Vec4 before = sprite->m_colorScale;
    step(); // 4 s
    EXPECT_EQ(game->m_nextLevel, "/levels/startScreen");
    EXPECT_EQ(sprite->m_colorScale, before);
    game->m_nextLevel.clear();
    step();
    EXPECT_EQ(game->m_nextLevel, "/levels/startScreen");
}

namespace {

std::string at(float x, float y, const std::string& extra = "", const char* key = "transform")
{
    return std::string("<placement><") + key + "><translate>" + std::to_string(x) + ", " + std::to_string(y) +
           "</translate>" + extra + "</" + key + "></placement>";
}

// A child's place relative to its parent, applied when it starts.
std::string off(float x, float y, const std::string& extra = "")
{
    return at(x, y, extra, "childOffset");
}

// A ship at the origin with one gun, its spots and a reticle given; a target object "t".
std::string reticleLevel(const std::string& spots)
{
    return "<go name=\"ship\">" + at(0, 0) + "<gunManager/>" + spots + "<go name=\"gun\">" + at(0, 0) +
           "<gun/></go><go name=\"reticle\">" +
           off(-300, -300, "<rotate>0.7</rotate><scale>2, 3</scale>") +
           "<shipReticle/></go></go><go name=\"t\">" + at(0, 0) + "</go>";
}

} // namespace

class ScreensTest : public UiTest {
protected:
static void aim(const char* target)
{
    componentOf<CoGunManager>(go("ship"))->m_target = target ? go(target) : nullptr;
}

static void place(const char* name, float x, float y)
{
    componentOf<CoPlacement>(go(name))->setTransform(makeTranslation(Vec2(x, y)));
}

static void expectAt(const char* name, float x, float y)
{
    const Mat3& m = componentOf<CoPlacement>(go(name))->m_transform;
    EXPECT_NEAR(m.m[6], x, 1e-3f) << name;
    EXPECT_NEAR(m.m[7], y, 1e-3f) << name;
    // Pure translation: the template's rotation and scale are gone.
    EXPECT_EQ(m.m[0], 1.0f);
    EXPECT_EQ(m.m[1], 0.0f);
    EXPECT_EQ(m.m[3], 0.0f);
    EXPECT_EQ(m.m[4], 1.0f);
}

static void think()
{
    currentEnv->m_woThinker->think(1.0f / 60);
}
};

TEST_F(ScreensTest, ReticleGlidesFromTheCaptainSpotAndRestartsAfterALostTarget)
{
    load(reticleLevel("<go name=\"captainSpot\">" + off(0, 100) + "</go><go name=\"fireSpot\">" + off(9, 9) + "</go>"));
    place("t", 1000, 100);
    think(); // no target yet: untouched
    EXPECT_NEAR(componentOf<CoPlacement>(go("ship/reticle"))->m_transform.m[6], -300, 1e-3f);
    aim("t");
    think();
    expectAt("ship/reticle", 50, 100);
    think();
    expectAt("ship/reticle", 97.5f, 100);

    // One think without a target, then the next target starts it from the ship again.
    aim(nullptr);
    think();
    expectAt("ship/reticle", 97.5f, 100);
    aim("t");
    think();
    expectAt("ship/reticle", 50, 100);

    // The last working gun lost: it stays where it is, and the target is let go.
    componentOf<CoGun>(go("ship/gun"))->m_disabled = true;
    think();
    think();
    expectAt("ship/reticle", 50, 100);
    EXPECT_FALSE(co<CoShipReticle>("ship/reticle")->m_following);
    EXPECT_FALSE(co<CoShipReticle>("ship/reticle")->m_target);
}

TEST_F(ScreensTest, ReticleStartsAtTheFireSpotAndLandsOnANearTarget)
{
    load(reticleLevel("<go name=\"fireSpot\">" + off(10, 0) + "</go>"));
    place("t", 25, 0);
    aim("t");
    think();
    expectAt("ship/reticle", 25, 0);
    // It follows the target as it moves.
    place("t", 40, 10);
    think();
    expectAt("ship/reticle", 40, 10);
}

TEST_F(ScreensTest, ReticleOutsideAShipStaysPut)
{
    load("<go name=\"reticle\">" + at(5, 6) + "<shipReticle/></go>");
    think();
    EXPECT_EQ(componentOf<CoPlacement>(go("reticle"))->m_transform.m[6], 5.0f);
}
