// The game's own boxes and menus answered from the keyboard, through whole frames in a hidden
// window, the pointer resting where the player left it: Enter takes the answer each shows ringed
// (the clear box's "No", the options menu's close box, the level select's Go, the fail menu's
// retry, the victory menu's go once it shows) and Esc the cancel (the clear box's "No", the fail
// menu's way to the level select); the game's log tells each answer.
#include "builder/CoBuilderLeftBar.h"
#include "core/CoAnimator.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelLogic.h"
#include "platform/Input.h"
#include "platform/InputFocusGroup.h"
#include "ui/CoUiTarget.h"

#include "support/LogRecorder.h"
#include "support/ShippedGameTest.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string kAlpha = "/levels/spLevels/production/01_jungle/01_alpha/level";
// The builder's left bar at (120, 540): its clear button 58 right of it and 490 below, its menu
// button 58 left; the clear box in the screen's middle, its "No" 150 right and 70 below.
const Vec2 kClear(178, 1030), kMenu(62, 1030), kNo(1110, 610);

class ShippedMenuKeysTest : public ShippedGameTest {
protected:
    static void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            mainLoop().runFrame();
    }
    // A key pressed in one frame and let go in the next: 13 Enter, 27 Esc.
    static void key(int code)
    {
        onKeyDown(code);
        frames(1);
        onKeyUp(code);
        frames(1);
    }
    // The level a key asks for, on its press or its release (each request taken back before the
    // next frame carries it out, so the screen stays); "" for none.
    static std::string levelAskedBy(int code)
    {
        std::string asked;
        for (bool down : {true, false}) {
            (down ? onKeyDown : onKeyUp)(code);
            frames(1);
            asked += game()->m_nextLevel;
            game()->m_nextLevel.clear();
        }
        return asked;
    }
    // A click at a point of the screen, the pointer left there.
    static void click(const Vec2& p)
    {
        onPointerMove(p);
        onMouseDown(1);
        frames(1);
        onPointerMove(p);
        onMouseUp(1);
        frames(1);
    }
    // The first level, straight into building as after a retry.
    static void buildFirstLevel()
    {
        g_skipIntro = true;
        game()->startLevel(0, true);
        for (int i = 0; i < 10 && !g_currentEnv->findGoWithComponent("shipBuilder"); ++i)
            frames(1);
        g_skipIntro = false;
    }
    static CoBuilderLeftBar* bar()
    {
        return componentOf<CoBuilderLeftBar>(g_currentEnv->findGoWithComponent(CoBuilderLeftBar::elementName()));
    }
    static bool boxOpen() { return bar() && bar()->m_clearConfirm && !bar()->m_clearConfirm->isDestroyed(); }
    // The screen that has the input: the owner of the focus group on top.
    static GameObject* topScreen()
    {
        InputFocusGroup* group = InputFocusGroup::current();
        return group ? dynamic_cast<GameObject*>(group->owner()) : nullptr;
    }
    // The answer Enter takes: marked so, with its ringed look.
    static void expectRinged(GameObject* answer)
    {
        ASSERT_NE(answer, nullptr);
        EXPECT_TRUE(componentOf<CoUiTarget>(answer)->m_focused) << answer->templName();
        EXPECT_TRUE(componentOf<CoAnimator>(answer)->m_hasAnim("focused")) << answer->templName();
    }
    // Whether the log holds the line.
    static bool logged(const LogRecorder& log, const std::string& text)
    {
        const std::vector<std::string> texts = log.texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

// The clear box holds the builder until it is answered, by Enter, Esc or a click on "No", each of
// which keeps the ship; the options menu opened from the bar closes on Enter.
TEST_F(ShippedMenuKeysTest, TheClearBoxAndTheBuildersOptionsMenu)
{
    buildFirstLevel();
    ASSERT_NE(bar(), nullptr);
    GameObject* ship = g_currentEnv->findGo("/activeLevel/ship");
    ASSERT_NE(ship, nullptr);
    const size_t pieces = ship->m_children.size();
    const std::string box = "/templs/ui/builderHud/clearConfirm";
    const struct {
        const char* way;
        std::function<void()> answer;
        const char* how;
    } ways[] = {
        {"Enter", [] { key(13); }, "key"},
        {"Esc", [] { key(27); }, "cancel"},
        {"a click on No", [] { click(kNo); }, "click"},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        LogRecorder ui("ui");
        click(kClear);
        ASSERT_TRUE(boxOpen());
        EXPECT_TRUE(logged(ui, box + " open: keys take buttonNo, cancel takes buttonNo"));
        expectRinged(bar()->m_clearConfirm->findDescendant("buttonNo"));
        // The bar under it answers nothing: no second box, no options menu.
        StrongPtr<GameObject> first = bar()->m_clearConfirm;
        EXPECT_EQ(topScreen(), first.get());
        click(kClear);
        click(kMenu);
        EXPECT_EQ(bar()->m_clearConfirm, first);
        EXPECT_EQ(topScreen(), first.get());
        w.answer();
        EXPECT_FALSE(boxOpen());
        EXPECT_TRUE(logged(ui, box + ": buttonNo taken by " + w.how)) << ::testing::PrintToString(ui.texts());
        EXPECT_TRUE(logged(ui, box + " closed"));
        EXPECT_TRUE(game()->m_nextLevel.empty());
        EXPECT_EQ(ship->m_children.size(), pieces);
    }

    // The bar answers again: its menu, closed by Enter, its close box ringed.
    LogRecorder ui("ui");
    GameObject* hud = topScreen();
    click(kMenu);
    StrongPtr<GameObject> options(topScreen());
    ASSERT_TRUE(options && options != hud);
    EXPECT_TRUE(options->hasComponent("optionsMenu"));
    expectRinged(options->findChild("buttonClose"));
    key(13);
    EXPECT_TRUE(options->isDestroyed());
    EXPECT_EQ(topScreen(), hud);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"/swf/ui/options/options open: keys take buttonClose, cancel takes nothing",
                                                    "/swf/ui/options/options: buttonClose taken by key",
                                                    "/swf/ui/options/options closed"}));
    EXPECT_TRUE(game()->m_nextLevel.empty());
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// On the level select Enter starts the level at the bottom of the wheel, whatever the pointer is
// over. After a lost battle Esc goes to the level select and Enter tries again; after a won one
// Enter passes over the go button until it shows, then takes it into the closing dialogue.
TEST_F(ShippedMenuKeysTest, TheLevelSelectAndTheBattleMenus)
{
    // Started once, so the level select follows the start screen and the level no cutscene.
    buildFirstLevel();
    game()->gotoLevelSelect(false);
    frames(1);
    ASSERT_NE(topScreen(), nullptr);
    ASSERT_EQ(topScreen()->templName(), "levelSelectMenu");
    {
        LogRecorder ui("ui");
        // The pointer on the Menu button, which a click presses and Enter does not.
        onPointerMove(Vec2(190, 70));
        EXPECT_EQ(levelAskedBy(13), kAlpha);
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{"/levels/levelSelectMenu/levelSelectMenu: buttonGo taken by key"}));
        EXPECT_EQ(topScreen()->templName(), "levelSelectMenu");
    }

    buildFirstLevel();
    CoLevelLogic* logic = CoLevelLogic::find(g_currentEnv.get());
    ASSERT_NE(logic, nullptr);
    logic->m_battleOver = true;
    logic->m_loserTeam = 0;
    const struct {
        int key;
        const char* taken;
        std::string next;
    } lost[] = {{27, "buttonQuit taken by cancel", "/levels/levelSelectMenu"}, {13, "buttonRetry taken by key", kAlpha}};
    for (const auto& l : lost) {
        SCOPED_TRACE(l.taken);
        LogRecorder ui("ui");
        logic->endBattle(false);
        StrongPtr<GameObject> menu(topScreen());
        ASSERT_TRUE(menu && menu->templName() == "menu");
        expectRinged(menu->findDescendant("buttonRetry"));
        EXPECT_EQ(levelAskedBy(l.key), l.next);
        EXPECT_TRUE(logged(ui, "/templs/pauseMenus/fail/menu: " + std::string(l.taken))) << ::testing::PrintToString(ui.texts());
        menu->kill();
    }
    g_skipIntro = false;

    // One recorder: a second would take the log from the first.
    LogRecorder log;
    auto talks = [&] {
        for (const std::string& line : log.lines())
            if (line.starts_with("director: text will = "))
                return true;
        return false;
    };
    logic->endBattle(true);
    StrongPtr<GameObject> menu(topScreen());
    ASSERT_TRUE(menu && menu->templName() == "menu");
    GameObject* go = menu->findChild("buttonGo");
    expectRinged(go);
    ASSERT_NE(go, nullptr);
    EXPECT_FALSE(go->isActiveInTree());
    // Held, Enter shows the whole menu at once; its press, before the button showed, took nothing.
    key(13);
    EXPECT_TRUE(go->isActiveInTree());
    EXPECT_FALSE(log.contains("ui: /templs/pauseMenus/victory/menu: buttonGo taken by key"));
    EXPECT_FALSE(talks());
    key(13);
    EXPECT_TRUE(log.contains("ui: /templs/pauseMenus/victory/menu: buttonGo taken by key")) << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(talks()) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

} // namespace
