// The shipped score-attack panel and leaderboard, made from the game's own data in a hidden
// window.
#include "app/MainLoop.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/WoThinker.h"
#include "flow/CoGame.h"
#include "flow/CoLeaderboard.h"
#include "flow/CoScoreAttackEnd.h"
#include "platform/Config.h"
#include "render/CoTextRender.h"
#include "ui/CoUiButton.h"

#include "support/DevTreeCopy.h"
#include "support/ErrorCapture.h"
#include "support/GlStart.h"

#include <gtest/gtest.h>

namespace {

std::string textOf(GameObject* go)
{
    CoTextRender* render = componentOf<CoTextRender>(go);
    return render ? render->m_text : "<none>";
}

} // namespace

TEST(ScoreAttackShipped, PanelAndLeaderboardFromTheGamesData)
{
    // Mounts a copy of the source tree, so the panel and the leaderboard come from the game's own
    // data.
    MountedDevTreeCopy tree(HV_SOURCE_DIR);
    ErrorCapture errors;
    startGl({.dataBuild = true});
    // One frame runs before the check that an environment exists.
    mainLoop().runFrame();
    ASSERT_TRUE(g_currentEnv);

    GoTempl* templ = g_currentEnv->findTempl("/templs/ui/scoreAttack/end");
    ASSERT_NE(templ, nullptr);
    StrongPtr<GameObject> panel = templ->instantiate(g_currentEnv->m_rootDir.get(), true);
    ASSERT_TRUE(panel);
    ASSERT_NE(componentOf<CoScoreAttackEnd>(panel.get()), nullptr);
    // Right after instantiation, before any frame, every tally label is empty.
    for (const char* name : {"labelWave", "labelShips", "labelShipsCount", "labelShipsScore", "labelGuns",
                             "labelGunsCount", "labelGunsScore", "labelDamage", "labelDamageCount",
                             "labelDamageScore", "labelFinalScore"})
        EXPECT_EQ(textOf(panel->findDescendant(name)), "") << name;
    for (const char* name : {"buttonLevelSelect", "buttonLeaderboard"})
        EXPECT_NE(componentOf<CoUiButton>(panel->findDescendant(name)), nullptr) << name;
    EXPECT_EQ(textOf(panel->findDescendant("buttonLeaderboard")->findDescendant("label")), "$(scoreAttackLeaderboard)");
    for (int i = 0; i < 3; ++i)
        mainLoop().runFrame();
    // After three frames the panel has started its tally and shows the wave.
    EXPECT_EQ(textOf(panel->findDescendant("labelWave")), "Wave 16");

    // Firing the press event opens the leaderboard as a child of the panel.
    componentOf<CoUiButton>(panel->findDescendant("buttonLeaderboard"))->m_pressEvent->fire();
    CoLeaderboard* board = componentOf<CoLeaderboard>(panel->findChild("leaderboard"));
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->m_maxRows, 10);
    ASSERT_EQ(board->m_rowGos.size(), 10u);
    // The shipped list opens on page 13 of 24, the page holding the player's row.
    EXPECT_EQ(textOf(board->m_owner->findDescendant("labelPage")), "13/24");
    // Rows go down the panel, inside it, on the same screen.
    const Vec2 centre = goPosition(panel.get());
    const Vec2 top = goPosition(board->m_rowGos.front().get());
    const Vec2 bottom = goPosition(board->m_rowGos.back().get());
    // Screen y grows downwards here: the last row lies below the first.
    EXPECT_GT(bottom.m[1], top.m[1]);
    EXPECT_LT(std::abs(top.m[1] - centre.m[1]), 380.0f);
    EXPECT_LT(std::abs(bottom.m[1] - centre.m[1]), 380.0f);
    // Rows are placed in the ui space, the same screen as the panel.
    EXPECT_EQ(board->m_rowGos.front()->getPlacement()->m_spaceName, "ui");
    // The player's row shows the player's name from the table.
    EXPECT_EQ(textOf(board->m_playerRowGo->findDescendant("labelPlayer")), "amber_heron");
    for (int i = 0; i < 3; ++i)
        mainLoop().runFrame();

    componentOf<CoUiButton>(panel->findDescendant("buttonLevelSelect"))->m_pressEvent->fire();
    // The level-select button destroys the open leaderboard along with the panel.
    EXPECT_TRUE(board->m_owner->isDestroyed());
    mainLoop().runFrame();
    // Any error collected during the run fails the test.
    for (const std::string& m : errors.messages())
        ADD_FAILURE() << m;

    // Clears the globals so later tests start without this environment or config.
    g_currentEnv->killAll();
    g_currentEnv = nullptr;
    g_config = nullptr;
}
