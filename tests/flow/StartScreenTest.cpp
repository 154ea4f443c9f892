// The start screen: the menu music, and "buildSelect" as the way on.
#include "GameLevels.h"

#include "core/ComponentOf.h"
#include "flow/CoStartScreen.h"
#include "platform/Sound.h"
#include "support/ErrorCapture.h"

namespace {

class StartScreenTest : public GameLevelsTest {
protected:
    StartScreenTest()
    {
        tree.templ("levels/startScreen/startScreen.xml", "<go name=\"startScreen\"><placement/><focusGroup/><startScreen/></go>");
    }
    // Presses and releases Enter; the level requested on the press and on the release.
    static std::pair<std::string, std::string> enter()
    {
        onKeyDown(13);
        pollInput();
        const std::string onPress = game()->m_nextLevel;
        game()->m_nextLevel.clear();
        onKeyUp(13);
        pollInput();
        const std::string onRelease = game()->m_nextLevel;
        game()->m_nextLevel.clear();
        return {onPress, onRelease};
    }
};

TEST_F(StartScreenTest, EnterLeadsToTheIntroOnceThenToTheLevelSelect)
{
    ErrorCapture errors;
    stopMusic();
    load("/levels/startScreen");
    ASSERT_NE(componentOf<CoStartScreen>(g_currentEnv->findGo("/levels/startScreen/startScreen")), nullptr);
    EXPECT_EQ(currentMusicName(), "menu");
    pollInput();
    EXPECT_EQ(game()->m_nextLevel, "");

    // A fresh save: the opening cutscene, requested once, on the press.
    EXPECT_EQ(enter(), std::make_pair(std::string("/levels/cutscenes/base"), std::string()));

    // Once the first level was started: straight to the level select.
    componentOf<CoLevelInfo>(CoLevelInfo::levels(g_currentEnv.get()).at(0).get())->markStarted();
    load("/levels/startScreen");
    EXPECT_EQ(enter(), std::make_pair(std::string("/levels/levelSelectMenu"), std::string()));
    EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.messages()[0] : "");
}

} // namespace
