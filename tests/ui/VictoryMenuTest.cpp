// The victory menu and the level logic that makes it after a won battle.
#include "UiFixture.h"

#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "support/SoundSpy.h"
#include "core/CoAnimator.h"
#include "flow/CoCamera.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "render/CoTextRender.h"
#include "ship/CoResourceManager.h"
#include "ui/CoUiButton.h"
#include "ui/CoUiVictoryMenu.h"

#include <map>

namespace {

// Part names in the order the menu reveals them. pass() relies on exactly four entries for its
// fixed-size snapshot and lists newly shown parts in this order.
const char* const kParts[] = {"subMedals", "finalMedal", "background", "buttonGo"};

// Wraps the inner markup in a game object of that name with a placement component, so the menu can
// find it as a named child.
std::string named(const std::string& name, const std::string& inside = "")
{
    return "<go name=\"" + name + "\"><placement/>" + inside + "</go>";
}

// The menu without art: the named parts where the menu looks for them.
const std::string kMenu =
    "<gos><go name=\"menu\"><focusGroup/><uiDispatch/><uiVictoryMenu/>" +
    named("subMedals", named("labelMaterial", "<textRender/>") + named("medalMaterial", "<animator/>") +
                           named("labelGun", "<textRender/>") + named("medalGun", "<animator/>")) +
    named("finalMedal", named("medal", "<animator/>") + named("newLabel", "<animator/>")) + named("background") +
    uitest::target("buttonGo", 960, 800, "<uiButton/>", "ui") + "</go></gos>";

// A level with its logic, its level (gold at 600 material and 2 guns, silver at 900 and 4) and
// a camera.
const std::string kLevel =
    "<go name=\"logic\"><levelLogic/></go>"
    "<go name=\"info\"><levelInfo><displayName>Test Run</displayName><goldMaterial>600</goldMaterial>"
    "<silverMaterial>900</silverMaterial><goldGun>2</goldGun><silverGun>4</silverGun></levelInfo></go>"
    "<go name=\"camera\"><camera/></go>";

} // namespace

class VictoryMenuTest : public UiTest {
protected:
    // The template is written into the file tree before any level loads, so both makeMenu and the
    // level logic's own lookup of /templs/pauseMenus/victory/menu find it.
    VictoryMenuTest() { tree.put("proj/bin/data/objects/templs/pauseMenus/victory/menu.xml", kMenu); }

    // The level, with the result the logic captured.
    CoLevelLogic* level(int material = 500, int guns = 3, const std::string& extra = "")
    {
        load(kLevel + extra);
        CoLevelLogic* logic = co<CoLevelLogic>("logic");
        // The usage fields are set directly, skipping the capture at battle start. The defaults of
        // 500 material and 3 guns grade gold on material (at most 600) and silver on guns (at most
        // 4).
        logic->m_levelInfo = go("info");
        logic->m_materialUsed = material;
        logic->m_gunsUsed = guns;
        return logic;
    }

    // The menu made as the level logic makes it, its animators recording the requests.
    CoUiVictoryMenu* makeMenu(bool isNewBest)
    {
        // Built with false and initialised only below, after the animator hooks and m_isNewBest
        // are in place; the missing-parts case passes true and never calls init.
        m_menu = g_currentEnv->findTempl("/templs/pauseMenus/victory/menu")->instantiate(g_currentEnv->m_rootDir.get(), false);
        for (const char* name : {"medalMaterial", "medalGun", "medal", "newLabel"})
            componentOf<CoAnimator>(m_menu->findDescendant(name))->m_play = [this, name](AnimPlayParams* p) {
                m_anims[name] += p->name;
            };
        CoUiVictoryMenu* menu = componentOf<CoUiVictoryMenu>(m_menu.get());
        menu->m_isNewBest = isNewBest;
        m_menu->init();
        return menu;
    }

    // One pass; the parts that became active in it ("" when none) and whether the camera shook.
    std::string pass(float dt, bool* shook = nullptr)
    {
        bool before[4];
        // Activity before the think, so only parts that turn on during this pass are reported.
        for (int i = 0; i < 4; ++i)
            before[i] = m_menu->findChild(kParts[i])->m_active;
        CoCamera* camera = co<CoCamera>("camera");
        // Zeroed so that a timer equal to kShakeTime afterwards can only come from a shake started
        // in this think.
        camera->m_shakeTimer = 0;
        // Input is polled before the think so a press() or release() made just before is seen by
        // the menu.
        pollInput();
        g_currentEnv->m_woThinker->think(dt);
        if (shook)
            *shook = camera->m_shakeTimer == CoCamera::kShakeTime;
        std::string shown;
        for (int i = 0; i < 4; ++i)
            if (!before[i] && m_menu->findChild(kParts[i])->m_active)
                shown += std::string(shown.empty() ? "" : " ") + kParts[i];
        return shown;
    }

    StrongPtr<GameObject> m_menu;
    std::map<std::string, std::string> m_anims;
};

TEST_F(VictoryMenuTest, RevealsItsPartsOneAfterAnotherWithAShakeAndAWhackEach)
{
    level();
    SoundSpy spy({"menuWhack"});
    makeMenu(false);
    for (const char* part : kParts)
        EXPECT_FALSE(m_menu->findChild(part)->m_active) << part;
    std::map<std::string, int> shownAt;
    int shakes = 0;
    // 120 passes of 1/60 s cover two seconds: subMedals at 0.5 s, finalMedal at 1.0 s with
    // background in the same pass, buttonGo at 1.5 s.
    for (int i = 1; i <= 120; ++i) {
        bool shook = false;
        const std::string shown = pass(1.0f / 60, &shook);
        if (!shown.empty())
            shownAt[shown] = i;
        shakes += shook;
    }
    const std::map<std::string, int> expected = {{"subMedals", 30}, {"finalMedal background", 60}, {"buttonGo", 90}};
    EXPECT_EQ(shownAt, expected);
    // Four parts but three shakes and whacks: the effects come once per pass that reveals
    // anything, not once per part.
    EXPECT_EQ(shakes, 3);
    EXPECT_EQ(spy.count("menuWhack"), 3);
    EXPECT_TRUE(componentOf<CoUiVictoryMenu>(m_menu.get())->m_revealQueue.empty());

    // Settled: neither time nor the skip action does anything.
    press();
    // Starts true so the expectation below proves pass() wrote false.
    bool shook = true;
    EXPECT_EQ(pass(5.0f, &shook), "");
    EXPECT_FALSE(shook);
    EXPECT_EQ(spy.count("menuWhack"), 3);
    release();
}

TEST_F(VictoryMenuTest, LeftOverTimeGoesOnToTheNextPartSilently)
{
    struct Case {
        const char* what;
        std::vector<float> dts;
        std::vector<std::string> shown; // per pass
        int whacks;
    };
    // A part shows once the gathered time reaches its delay. 0.5 + 0.5 meets finalMedal exactly
    // and leaves nothing over, and background's zero delay is only checked while time is left.
    // 0.75 leaves 0.25 after finalMedal, enough for background but not for buttonGo's 0.5. In the
    // third case the last 0.5 pass shows background, then exactly meets buttonGo's 0.5.
    const Case cases[] = {
        {"time used up exactly by finalMedal: background next, on its own",
         {0.5f, 0.5f, 0.25f}, {"subMedals", "finalMedal", "background"}, 3},
        {"time left after finalMedal: background with it", {0.5f, 0.75f}, {"subMedals", "finalMedal background"}, 2},
        {"dt 0 reveals nothing, not even a part without delay", {0.5f, 0.5f, 0.0f, 0.0f, 0.5f},
         {"subMedals", "finalMedal", "", "", "background buttonGo"}, 3},
        {"a long frame shows everything", {2.0f}, {"subMedals finalMedal background buttonGo"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        level();
        SoundSpy spy({"menuWhack"});
        makeMenu(false);
        for (size_t i = 0; i < c.dts.size(); ++i) {
            bool shook = false;
            EXPECT_EQ(pass(c.dts[i], &shook), c.shown[i]) << "pass " << i;
            // A shake is expected in exactly the passes that reveal something.
            EXPECT_EQ(shook, !c.shown[i].empty()) << "pass " << i;
        }
        EXPECT_EQ(spy.count("menuWhack"), c.whacks);
        // Drop the menu reference, kill everything and clear g_currentEnv so the next case's
        // level() starts from a fresh environment.
        m_menu = nullptr;
        g_currentEnv->killAll();
        g_currentEnv = nullptr;
    }
}

TEST_F(VictoryMenuTest, HoldingSelectShowsEverythingInTheFirstThink)
{
    level();
    SoundSpy spy({"menuWhack"});
    makeMenu(false);
    // Pressing before the first pass holds the skip action, so the whole queue empties in one
    // think with one shake and one whack.
    press();
    bool shook = false;
    EXPECT_EQ(pass(1.0f / 60, &shook), "subMedals finalMedal background buttonGo");
    EXPECT_TRUE(shook);
    EXPECT_EQ(spy.count("menuWhack"), 1);
    release();
}

TEST_F(VictoryMenuTest, MedalsShowTheGradesAndTheNewBestLabelOnlyForANewBest)
{
    struct Case {
        int material, guns;
        bool isNewBest;
        std::map<std::string, std::string> anims;
    };
    // Grades follow the level's limits, inclusive. Material at most 600 is 2, at most 900 is 1,
    // above is 0; guns at most 2 is 2, at most 4 is 1, above is 0. The final medal takes the lower
    // grade: 500 and 3 give 2 and 1, so medal 1, while 900 and 5 give 1 and 0, so medal 0.
    const Case cases[] = {
        {500, 3, false, {{"medalMaterial", "2"}, {"medalGun", "1"}, {"medal", "1"}}},
        {1000, 1, true, {{"medalMaterial", "0"}, {"medalGun", "2"}, {"medal", "0"}, {"newLabel", "on"}}},
        {900, 5, false, {{"medalMaterial", "1"}, {"medalGun", "0"}, {"medal", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        level(c.material, c.guns);
        m_anims.clear();
        makeMenu(c.isNewBest);
        // newLabel gets its "on" request only when isNewBest is true; otherwise it is absent from
        // the map.
        EXPECT_EQ(m_anims, c.anims);
        for (auto [name, key] : {std::pair{"labelMaterial", "$(victoryMaterial)"}, {"labelGun", "$(victoryGuns)"}}) {
            CoTextRender* text = componentOf<CoTextRender>(m_menu->findDescendant(name));
            // Labels receive the keys as written, with m_textChanged set.
            EXPECT_EQ(text->m_text, key);
            EXPECT_TRUE(text->m_textChanged);
        }
        m_menu = nullptr;
        g_currentEnv->killAll();
        g_currentEnv = nullptr;
    }
}

TEST_F(VictoryMenuTest, GoStartsTheClosingDialogueOnEveryPressAndTheMenuStays)
{
    int endTalks = 0;
    // The static factory is swapped to count closing dialogues; it is reset at the end so later
    // tests see the default again.
    CoDirector::endTalkFactory() = [&endTalks] {
        ++endTalks;
        return StrongPtr<DirectorState>(new DirectorState);
    };
    level(500, 3, "<go name=\"director\"><director/></go>");
    makeMenu(false);
    // Holding the skip action for one pass reveals every part, buttonGo included, before it is
    // pressed.
    press();
    pass(1.0f / 60); // everything shown
    release();
    auto* button = componentOf<CoUiButton>(m_menu->findChild("buttonGo"));
    StrongPtr<GoEventT<void()>>(button->m_pressEvent)->fire();
    StrongPtr<GoEventT<void()>>(button->m_pressEvent)->fire();
    // Each fire starts its own closing dialogue, and neither one closes the menu.
    EXPECT_EQ(endTalks, 2);
    EXPECT_FALSE(m_menu->isDestroyed());
    // A click on the button goes the same way.
    frame(Vec2(960, 800));
    press();
    frame(Vec2(960, 800));
    release();
    frame(Vec2(960, 800));
    EXPECT_EQ(endTalks, 3);
    CoDirector::endTalkFactory() = nullptr;
}

TEST_F(VictoryMenuTest, APartKilledAndFreedBeforeItsTurnIsPassedOver)
{
    level();
    SoundSpy spy({"menuWhack"});
    makeMenu(false);
    // The parent lets go of it as well: the queue must not touch it again.
    GameObject* background = m_menu->findChild("background");
    background->kill();
    // Removing the strong reference and the name entry lets the killed object be freed while its
    // queue entry still refers to it.
    std::erase_if(m_menu->m_children, [&](const StrongPtr<GameObject>& c) { return c.get() == background; });
    m_menu->m_childrenByName.erase("background");
    std::map<std::string, int> shownAt;
    // pass() cannot be used here since it looks up background by name, so the same snapshot is
    // taken over the three remaining parts.
    for (int i = 1; i <= 100; ++i) {
        bool before[3];
        const char* rest[] = {"subMedals", "finalMedal", "buttonGo"};
        for (int k = 0; k < 3; ++k)
            before[k] = m_menu->findChild(rest[k])->m_active;
        g_currentEnv->m_woThinker->think(1.0f / 60);
        for (int k = 0; k < 3; ++k)
            if (!before[k] && m_menu->findChild(rest[k])->m_active)
                shownAt[rest[k]] = i;
    }
    // Timing and whack count match the full menu: finalMedal shows alone at 1.0 s, where
    // background would have joined it.
    const std::map<std::string, int> expected = {{"subMedals", 30}, {"finalMedal", 60}, {"buttonGo", 90}};
    EXPECT_EQ(shownAt, expected);
    EXPECT_EQ(spy.count("menuWhack"), 3);
}

TEST_F(VictoryMenuTest, MissingPartsAreReportedAndSkipped)
{
    // A menu with only two bare parts: no children for the medals, no animators and no uiButton.
    tree.put("proj/bin/data/objects/templs/pauseMenus/victory/menu.xml",
             "<gos><go name=\"menu\"><uiVictoryMenu/><go name=\"subMedals\"/><go name=\"buttonGo\"/></go></gos>");
    level();
    ErrorCapture errors;
    SoundSpy spy({"menuWhack"});
    m_menu = g_currentEnv->findTempl("/templs/pauseMenus/victory/menu")->instantiate(g_currentEnv->m_rootDir.get(), true);
    // Each missing piece is reported at instantiation, and only the two parts found reach the
    // queue.
    EXPECT_TRUE(errors.contains("Requested missing child finalMedal"));
    EXPECT_TRUE(errors.contains("Requested missing child medal"));
    EXPECT_TRUE(errors.contains("Requested missing component uiButton"));
    EXPECT_EQ(componentOf<CoUiVictoryMenu>(m_menu.get())->m_revealQueue.size(), 2u);
    // One 2 s think reveals both in a single pass, hence one whack.
    g_currentEnv->m_woThinker->think(2.0f);
    EXPECT_TRUE(m_menu->findChild("subMedals")->m_active);
    EXPECT_TRUE(m_menu->findChild("buttonGo")->m_active);
    EXPECT_EQ(spy.count("menuWhack"), 1);
}

// The level logic: the usage captured when the battle starts, the menu after a win.
TEST_F(VictoryMenuTest, LevelLogicCapturesTheUsageAndShowsTheMenuAfterAWin)
{
    // Usage starts at 0 and 0; the team 0 ship and the team 1 enemy each carry a resource manager.
    CoLevelLogic* logic = level(0, 0,
                                "<go name=\"director\"><director/></go><go name=\"ship\"><ship/><teamOwned><teamId>0</teamId>"
                                "</teamOwned>"
                                "<resourceManager/></go><go name=\"enemy\"><ship/><teamOwned><teamId>1</teamId>"
                                "</teamOwned><resourceManager/></go>");
    // Each step thinks with 0.5 s and only then advances the clock, so the logic sees the time
    // from before the step.
    auto think = [] {
        g_currentEnv->m_woThinker->think(0.5f);
        g_currentEnv->m_time += 0.5f;
    };
    // The first think runs with no battle, so nothing is captured yet.
    think();
    co<CoDirector>("director")->m_battleRunning = true;
    co<CoResourceManager>("ship")->m_usedMaterial = 700;
    co<CoResourceManager>("ship")->m_usedGuns = 2;
    co<CoResourceManager>("enemy")->m_usedMaterial = 5;
    // Captured from the team 0 ship; the enemy's 5 never appears.
    think();
    EXPECT_EQ(logic->m_materialUsed, 700);
    EXPECT_EQ(logic->m_gunsUsed, 2);
    // Only once, when the battle starts.
    co<CoResourceManager>("ship")->m_usedMaterial = 100;
    think();
    EXPECT_EQ(logic->m_materialUsed, 700);

    LogRecorder log("levelLogic");
    logic->m_battleOver = true;
    logic->m_loserTeam = 1;
    // The clock is at 1.5 after three steps, so endTime is 1 + 2 = 3. The next three steps think
    // at 1.5, 2.0 and 2.5 and make no menu. The step thinking at 3.0 makes it and clears endTime.
    logic->m_endTime = int(g_currentEnv->m_time) + 2;
    for (int i = 0; i < 3; ++i)
        think();
    EXPECT_EQ(go("menu"), nullptr);
    think();
    EXPECT_EQ(logic->m_endTime, 0);
    GameObject* menuGo = go("menu");
    ASSERT_NE(menuGo, nullptr);
    EXPECT_EQ(menuGo->m_state, GameObject::Initialised);
    // A first win of this level counts as a new best.
    EXPECT_TRUE(componentOf<CoUiVictoryMenu>(menuGo)->m_isNewBest);
    CoLevelInfo* info = co<CoLevelInfo>("info");
    EXPECT_TRUE(info->isBeaten());
    // 700 material is silver (1) and 2 guns gold (2), so tier 1, which the log line reports along
    // with the raw usage.
    EXPECT_EQ(info->bestTier(), 1);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Test Run score tier 1 (700 2) new!"});
}

TEST_F(VictoryMenuTest, ANewBestIsAFirstWinOrABetterGrade)
{
    struct Case {
        bool beaten;
        int bestTier;
        int material, guns; // tier: the lower of the two grades
        bool isNewBest;
    };
    const Case cases[] = {
        {false, 2, 1000, 9, true},  // first win, even at bronze
        {true, 1, 500, 1, true},    // gold beats silver
        {true, 1, 700, 1, false},   // silver again
        {true, 2, 1000, 1, false},  // worse
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.beaten << " " << c.bestTier << " " << c.material);
        // endBattle(true) is called directly. The tier is only compared with bestTier when the
        // level was already beaten, and an equal tier is not new.
        CoLevelLogic* logic = level(c.material, c.guns);
        CoLevelInfo* info = co<CoLevelInfo>("info");
        info->m_beaten = c.beaten;
        info->m_bestTier = c.bestTier;
        logic->endBattle(true);
        GameObject* menuGo = go("menu");
        ASSERT_NE(menuGo, nullptr);
        EXPECT_EQ(componentOf<CoUiVictoryMenu>(menuGo)->m_isNewBest, c.isNewBest);
        EXPECT_TRUE(info->isBeaten());
        g_currentEnv->killAll();
        g_currentEnv = nullptr;
    }
    // A lost battle makes no victory menu (this tree has no fail menu: reported); an unknown
    // level still gets one, graded nothing.
    CoLevelLogic* logic = level();
    {
        ErrorCapture errors;
        // Losing looks for the fail menu instead; this tree lacks it, so there is an error and no
        // menu.
        logic->endBattle(false);
        EXPECT_TRUE(errors.contains("/templs/pauseMenus/fail/menu"));
    }
    EXPECT_EQ(go("menu"), nullptr);
    // Without level info there is nothing to grade, yet a won battle still makes the menu.
    logic->m_levelInfo = nullptr;
    logic->endBattle(true);
    EXPECT_NE(go("menu"), nullptr);
}
