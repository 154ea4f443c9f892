// The screens built from the widgets: splash, reticle, tutorial box, options, victory.
#include "UiFixture.h"

#include "render/CoSpriteRender.h"
#include "ui/CoSplashScreen.h"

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
