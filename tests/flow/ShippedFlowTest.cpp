// The game's own data, built as a first start does, from the opening cutscene to a battle level
// that holds the player's copy of its ship, through whole frames in a hidden window.
#include "FlowProbe.h"

#include "ai/CoSpoolingText.h"
#include "app/MainLoop.h"
#include "core/CoAnimator.h"
#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "core/WoThinker.h"
#include "flow/CoCamera.h"
#include "flow/CoCameraGameAuto.h"
#include "flow/CoCutscene.h"
#include "flow/CoDirector.h"
#include "flow/CoGame.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "flow/CoPlayerData.h"
#include "flow/StateDisplayUnlocks.h"
#include "flow/StateTalky.h"
#include "flow/LevelScript.h"
#include "flow/CoStartScreen.h"
#include "platform/Config.h"
#include "platform/Input.h"
#include "platform/Localize.h"
#include "platform/LoopRequests.h"
#include "physical/CoShapeSource.h"
#include "physical/Shape.h"
#include "physical/ShapeConvexPoly.h"
#include "platform/Sound.h"
#include "render/CoRenderLayer.h"
#include "render/CoTextRender.h"
#include "render/WoGraphical.h"
#include "swf/CoSwfRender.h"
#include "ui/CoUiDispatch.h"
#include "ship/CoResourceManager.h"
#include "ship/CoShip.h"
#include "ship/CoTeamOwned.h"
#include "ui/CoUiButton.h"

#include "support/DevTreeCopy.h"
#include "support/DrawnRects.h"
#include "support/LogRecorder.h"
#include "support/ErrorCapture.h"
#include "flow/CoLevelSelectMenu.h"
#include "support/GlStart.h"
#include "support/GameTeardown.h"

#include <gtest/gtest.h>
#include <SDL.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

class ShippedFlowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_tree = new MountedDevTreeCopy(HV_SOURCE_DIR);
        // From the start: the data build and the first template folder read the SWF art.
        s_errors = new ErrorCapture;
        startGl({.dataBuild = true});
    }
    static void TearDownTestSuite()
    {
        letGoOfTheGame();
        delete s_errors;
        delete s_tree;
    }
    static CoGame* game() { return CoGame::find(g_currentEnv.get()); }
    static CoCutscene* cutscene() { return componentOf<CoCutscene>(g_currentEnv->findGo("/levels/cutscenes/base")); }
    // Skips the cutscene on show and runs its fade-out.
    static void skip()
    {
        cutscene()->onSkipPressed();
        for (int i = 0; i < 9 && game()->m_nextLevel.empty(); ++i)
            g_currentEnv->m_woThinker->think(0.25f);
    }

    static MountedDevTreeCopy* s_tree;
    static ErrorCapture* s_errors;
};
MountedDevTreeCopy* ShippedFlowTest::s_tree;
ErrorCapture* ShippedFlowTest::s_errors;

TEST_F(ShippedFlowTest, FromTheOpeningCutsceneToALevelWithThePlayersShip)
{
    ErrorCapture& errors = *s_errors;
    mainLoop().runFrame();
    ASSERT_TRUE(game());

    // A fresh save: the level select comes after the opening cutscene.
    game()->gotoLevelSelect(false);
    mainLoop().runFrame();
    ASSERT_NE(cutscene(), nullptr);
    ASSERT_TRUE(cutscene()->m_script);
    EXPECT_EQ(cutscene()->m_script->m_name, "introcutscene");
    EXPECT_EQ(cutscene()->m_script->m_blocks.size(), 3u);
    ASSERT_TRUE(cutscene()->m_nextImage);
    EXPECT_EQ(cutscene()->m_nextImage->templName(), "harbour");
    // Past the fade-in, the caption types in its box.
    for (int i = 0; i < 90 && cutscene()->m_phase != CoCutscene::WAIT_TEXT; ++i)
        mainLoop().runFrame();
    ASSERT_EQ(cutscene()->m_phase, CoCutscene::WAIT_TEXT);
    for (int i = 0; i < 10; ++i)
        mainLoop().runFrame();
    GameObject* label = cutscene()->m_textBox ? cutscene()->m_textBox->findChild("label") : nullptr;
    ASSERT_NE(label, nullptr);
    CoTextRender* caption = componentOf<CoTextRender>(label);
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->m_font);
    EXPECT_FALSE(caption->m_text.empty());
    // The box and its caption sit along the bottom of the screen.
    EXPECT_EQ(goPosition(cutscene()->m_textBox.get()), Vec2(960, 965));
    EXPECT_EQ(goPosition(label), Vec2(200, 878));
    skip();
    EXPECT_EQ(game()->m_nextLevel, "/levels/levelSelectMenu");
    mainLoop().runFrame();

    // The shipped level select: a tile and a paper per level, the first reachable, and the lens
    // opening on it with its art once the wheel has stopped.
    CoLevelSelectMenu* menu = componentOf<CoLevelSelectMenu>(g_currentEnv->findGo("/levels/levelSelectMenu/levelSelectMenu"));
    ASSERT_NE(menu, nullptr);
    const size_t levels = CoLevelInfo::levels(g_currentEnv.get()).size();
    EXPECT_EQ(menu->m_tiles.size(), levels);
    EXPECT_EQ(menu->m_papers.size(), levels);
    ASSERT_FALSE(menu->m_tiles.empty());
    EXPECT_EQ(menu->m_tiles[0]->templName(), "tile");
    for (int i = 0; i < 30; ++i)
        mainLoop().runFrame();
    EXPECT_TRUE(menu->m_lensOpen);
    ASSERT_TRUE(menu->m_lensArt);
    EXPECT_EQ(menu->m_lensArt->templName(), "jungle");
    // The bottom tile sits on the wheel's rim below its centre (to the rounding of the path's
    // summed segment lengths).
    GameObject* wheel = g_currentEnv->findGo("/levels/levelSelectMenu/levelSelectMenu")->findChild("wheel");
    ASSERT_NE(wheel, nullptr);
    const Vec2 rimBottom = goPosition(wheel->findChild("attachBubbleBottom"));
    EXPECT_EQ(rimBottom.x(), goPosition(wheel).x());
    EXPECT_LT(length(goPosition(menu->m_tiles[0].get()) - rimBottom), 0.01f) << goPosition(menu->m_tiles[0].get());
    for (const std::string& m : errors.messages())
        ADD_FAILURE() << m;

    // The first level: its cutscene, then the level with the player's copy of its ship.
    game()->startLevel(0, false);
    mainLoop().runFrame();
    ASSERT_NE(cutscene(), nullptr);
    ASSERT_TRUE(cutscene()->m_script);
    EXPECT_EQ(cutscene()->m_script->m_name, "1-1cutscene");
    ASSERT_TRUE(cutscene()->m_nextImage);
    skip();
    EXPECT_EQ(game()->m_nextLevel, "/levels/spLevels/production/01_jungle/01_alpha/level");
    mainLoop().runFrame();

    GameObject* ship = g_currentEnv->findGo("/activeLevel/ship");
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->templ()->fullName(), "/save/playerShips/levelShip_alpha/ship");
    CoShip* coShip = componentOf<CoShip>(ship);
    ASSERT_NE(coShip, nullptr);
    ASSERT_TRUE(coShip->m_victoryPiece);
    EXPECT_EQ(coShip->m_victoryPiece->templName(), "root");
    EXPECT_EQ(CoTeamOwned::teamOf(coShip->m_victoryPiece.get()), 0);
    TemplDir* copy = g_currentEnv->findTemplDir("/save/playerShips/levelShip_alpha");
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->m_files.empty());

    // It comes to rest on the level's ground.
    for (int i = 0; i < 120; ++i)
        mainLoop().runFrame();
    // Level on its two wheels, above the ground's top at 0.
    const Vec2 core = goPosition(coShip->m_victoryPiece.get());
    EXPECT_NEAR(core.m[1], -102.5f, 20.0f);
    const Vec2 left = goPosition(ship->findChild("block2")), right = goPosition(ship->findChild("block3"));
    EXPECT_NEAR(left.m[1], right.m[1], 10.0f);
    // The enemy faces it from the right, on the ground (a one-wheeled raft leans on a block).
    GameObject* enemy = g_currentEnv->findGo("/activeLevel/enemyShip000");
    ASSERT_NE(enemy, nullptr);
    CoShip* enemyShip = componentOf<CoShip>(enemy);
    ASSERT_NE(enemyShip, nullptr);
    ASSERT_TRUE(enemyShip->m_victoryPiece);
    EXPECT_EQ(CoTeamOwned::teamOf(enemyShip->m_victoryPiece.get()), 1);
    const Vec2 enemyCore = goPosition(enemyShip->m_victoryPiece.get());
    EXPECT_GT(enemyCore.m[0], core.m[0] + 1000.0f);
    EXPECT_GT(enemyCore.m[1], -250.0f);
    EXPECT_LT(enemyCore.m[1], 0.0f);

    // The level's camera shows the ship on the ground.
    ASSERT_NE(componentOf<CoCamera>(g_currentEnv->findGo("/activeLevel/camera")), nullptr);
    const Rect view = g_currentEnv->getWoGraphical("default")->visibleRect();
    EXPECT_TRUE(view.contains(core));
    EXPECT_TRUE(view.contains(Vec2(core.m[0], 0)));
    // The ship indicators and the battle's distance arrow are made whole: in the interface, with
    // a label in its font that goes where the camera moves them.
    for (const char* kind : {"right", "left", "arrow"}) {
        GoTempl* templ = g_currentEnv->findTempl(std::string("/templs/ship/enemyIndicator/") + kind);
        ASSERT_NE(templ, nullptr) << kind;
        StrongPtr<GameObject> indicator = templ->instantiateChild(ship, true);
        EXPECT_EQ(componentOf<CoUiButton>(indicator.get()) != nullptr, std::string(kind) != "arrow") << kind;
        EXPECT_EQ(indicator->getPlacement()->m_spaceName, "ui") << kind;
        GameObject* label = indicator->findChild("textLabel");
        auto* text = componentOf<CoTextRender>(label);
        ASSERT_NE(text, nullptr) << kind;
        EXPECT_TRUE(text->m_font) << kind;
        const Vec2 offset = goPosition(label) - goPosition(indicator.get());
        indicator->getPlacement()->setTransform(makeTranslation(Vec2(700, 600)));
        EXPECT_EQ(goPosition(label), Vec2(700, 600) + offset) << kind;
        indicator->kill();
    }
    // One unmirrored arrow serves both edges: its art lies within the 70 interface units left of
    // its spot, which is the right edge, or 200 battle units in from the left edge at the widest
    // zoom; its label, whatever distance of one or two digits it shows, lies wholly on its art.
    {
        StrongPtr<GameObject> arrow = g_currentEnv->findTempl("/templs/ship/enemyIndicator/arrow")->instantiateChild(ship, true);
        auto* art = componentOf<CoShapeSource>(arrow.get());
        ASSERT_TRUE(art && art->shape());
        const Rect box = art->shape()->bounds(Mat3::identity());
        EXPECT_GE(box.x0, -CoCameraGameAuto::kLeftArrowInset * CoCameraGameAuto::kZoom);
        EXPECT_LE(box.x1, 0.0f);
        auto* tag = dynamic_cast<const ShapeConvexPoly*>(art->shape());
        auto* text = componentOf<CoTextRender>(arrow->findChild("textLabel"));
        ASSERT_TRUE(tag && text && text->m_font);
        const Vec2 at = goPosition(arrow->findChild("textLabel")) - goPosition(arrow.get());
        for (const char* shown : {"0m", "88m"}) {
            const Vec2 half = text->m_font->measure(shown, false) * 0.5f;
            for (const Vec2& corner : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) {
                const Vec2 p = at + Vec2(corner.x() * half.x(), corner.y() * half.y());
                EXPECT_TRUE(shapeMath::pointInRing(p, tag->m_vertices))
                    << "\"" << shown << "\" reaches past the arrow's art at " << p.x() << ", " << p.y();
            }
        }
        arrow->kill();
    }

    // The level counts as started; its starting ship with one more cannon fits the budget and
    // wins at gold.
    EXPECT_TRUE(CoPlayerData::of(g_currentEnv.get())->isLevelStarted("alpha"));
    CoLevelLogic* logic = CoLevelLogic::find(g_currentEnv.get());
    ASSERT_NE(logic, nullptr);
    CoLevelInfo* info = componentOf<CoLevelInfo>(logic->levelInfo());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_displayName, "Alpha");
    CoResourceManager* usage = componentOf<CoResourceManager>(ship);
    ASSERT_NE(usage, nullptr);
    EXPECT_GT(usage->m_usedMaterial, 0);
    EXPECT_EQ(usage->checkCost(g_currentEnv->findTempl("/templs/ship/pieces/guns/cannon")), "");
    EXPECT_EQ(info->tier(usage->m_usedMaterial + 30, usage->m_usedGuns + 1), 2);

    // A lost battle shows the shipped fail menu; its retry starts the level again at building.
    logic->m_battleOver = true;
    logic->m_loserTeam = 0;
    logic->endBattle(false);
    GameObject* failMenu = g_currentEnv->findGo("/activeLevel/menu");
    ASSERT_NE(failMenu, nullptr);
    const struct {
        const char* button;
        const char* text;
    } buttons[] = {{"buttonRetry", "Try again"}, {"buttonQuit", "Level select"}};
    for (const auto& b : buttons) {
        GameObject* go = failMenu->findDescendant(b.button);
        ASSERT_NE(go, nullptr) << b.button;
        EXPECT_NE(componentOf<CoUiButton>(go), nullptr) << b.button;
        CoTextRender* text = componentOf<CoTextRender>(go->findChild("label"));
        ASSERT_NE(text, nullptr) << b.button;
        EXPECT_TRUE(text->m_font) << b.button;
        EXPECT_EQ(localize(text->m_text, nullptr), b.text);
    }
    for (int i = 0; i < 3; ++i)
        mainLoop().runFrame();
    EXPECT_EQ(currentMusicName(), "mBattleLost");
    componentOf<CoUiButton>(failMenu->findDescendant("buttonRetry"))->m_pressEvent->fire();
    EXPECT_EQ(game()->m_nextLevel, "/levels/spLevels/production/01_jungle/01_alpha/level");
    EXPECT_TRUE(g_skipIntro);
    g_skipIntro = false;
    EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.messages()[0] : "");
}

// The shipped data the director's states use: each level's own objects, the talking box and the
// speakers' heads, the unlock display, the battle HUD, their strings, sounds and music.
TEST_F(ShippedFlowTest, TheDirectorsDataIsWhole)
{
    ErrorCapture& errors = *s_errors;
    if (!g_currentEnv)
        mainLoop().runFrame();
    ASSERT_TRUE(g_currentEnv);
    Env* env = g_currentEnv.get();
    EnvDir* scratch = env->getEnvDir("/dataCheck");
    auto make = [&](const std::string& path) {
        GoTempl* templ = env->findTempl(path);
        EXPECT_NE(templ, nullptr) << path;
        return templ ? templ->instantiate(scratch, true) : StrongPtr<GameObject>();
    };
    for (const char* level : {"01_alpha", "02_bigFish", "03_canopy"}) {
        const std::string dir = std::string("/levels/spLevels/production/01_jungle/") + level + "/level/";
        for (const char* name : {"director", "ground"})
            EXPECT_NE(env->findTempl(dir + name), nullptr) << dir << name;
        StrongPtr<GameObject> zone = make(dir + "buildZone");
        ASSERT_TRUE(zone);
        EXPECT_TRUE(zone->hasComponent("buildZone"));
        EXPECT_FALSE(componentOf<CoShapeSource>(zone.get())->worldBounds().isEmpty());
        zone->kill();
        GoTempl* enemy = env->findTempl(dir + "enemyShip000");
        ASSERT_NE(enemy, nullptr) << dir;
        StrongPtr<GameObject> ship = enemy->instantiate(scratch, false);
        EXPECT_TRUE(ship->hasComponent("filterGroupFamily")) << dir;
        EXPECT_EQ(componentOf<CoTeamOwned>(ship.get())->m_teamId, 1) << dir;
        ship->kill();
    }

    StrongPtr<GameObject> box = make("/swf/ui/heads/talkingBox");
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->hasComponent("focusGroup"));
    EXPECT_NE(componentOf<CoSpoolingText>(box->findChild("label")), nullptr);
    for (const char* anchor : {"attachTextMin", "attachTextMax", "attachHeadLeft", "attachHeadRight"})
        EXPECT_NE(box->findChild(anchor), nullptr) << anchor;
    box->kill();
    for (const char* speaker : {"caplin", "brannock", "mirelle"}) {
        StrongPtr<GameObject> head = make(std::string("/swf/ui/heads/") + speaker);
        ASSERT_TRUE(head);
        EXPECT_TRUE(head->hasComponent("renderLayer")) << speaker;
        auto* animator = componentOf<CoAnimator>(head.get());
        ASSERT_NE(animator, nullptr) << speaker;
        EXPECT_TRUE(animator->m_hasAnim("normal")) << speaker;
        head->kill();
    }

    StrongPtr<GameObject> display = make("/templs/ui/builderHud/unlockDisplay");
    ASSERT_TRUE(display);
    EXPECT_TRUE(display->hasComponent("focusGroup"));
    auto* message = componentOf<CoTextRender>(display->findChild("textMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->m_font);
    display->kill();
    StrongPtr<GameObject> hud = make("/templs/ui/gameHud/hud");
    ASSERT_TRUE(hud);
    EXPECT_NE(componentOf<CoUiButton>(hud->findDescendant("buttonStopBattle")), nullptr);
    auto* fast = componentOf<CoUiButton>(hud->findDescendant("buttonFastForward"));
    ASSERT_NE(fast, nullptr);
    EXPECT_TRUE(fast->m_dragButton);
    hud->kill();

    StringTable name{{"name", "$(pieceCannon)"}};
    EXPECT_EQ(localize("$(unlockPiece)", &name), "New piece unlocked: Cannon");
    EXPECT_NE(localize("$(unlockGunSlot)", nullptr), "");
    for (const char* piece : {"mgun", "wood", "cannon", "flamer", "bone", "shock", "laser", "mortar", "stone", "mirv",
                              "balloon", "lightning", "rocket", "brass", "catapult", "steel", "ice"})
        EXPECT_NE(localize(StateDisplayUnlocks::displayTextOf(piece), nullptr), "") << piece;
    for (const char* sound : {"battleStart", "builderJungle", "builderVillage", "builderIce", "builderLab", "battle"})
        EXPECT_NE(findEventSound(sound), nullptr) << sound;
    EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.messages()[0] : "");
}

// On the first level select, nothing won yet, each level past the one reachable shows on its
// paper the lock its bubble shows: drawn over the paper's level art, while the reachable level's
// paper shows none.
TEST_F(ShippedFlowTest, OnTheFirstLevelSelectALockedLevelsPaperShowsItsLock)
{
    if (!g_currentEnv)
        mainLoop().runFrame();
    ASSERT_TRUE(game());
    CoPlayerData* data = CoPlayerData::of(g_currentEnv.get());
    ASSERT_NE(data, nullptr);
    data->m_beatLevels.clear();
    data->m_lastLevel = data->m_lastMaxLevel = 0;
    data->save();
    game()->gotoLevelSelect(false);
    for (int i = 0; i < 3; ++i)
        mainLoop().runFrame();
    auto* menu = componentOf<CoLevelSelectMenu>(g_currentEnv->findGo("/levels/levelSelectMenu/levelSelectMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->m_maxLevel, 0);
    ASSERT_GE(menu->m_papers.size(), 2u);
    ASSERT_EQ(menu->m_papers.size(), menu->m_tiles.size());
    for (size_t i = 0; i < menu->m_papers.size(); ++i) {
        SCOPED_TRACE(menu->m_levels[i]->templName());
        const bool locked = int(i) > menu->m_maxLevel;
        EXPECT_EQ(menu->m_tiles[i]->templName(), locked ? "lockedTile" : "tile");
        GameObject* lock = menu->m_papers[i]->findChild("lockMark");
        ASSERT_NE(lock, nullptr);
        EXPECT_EQ(lock->m_active, locked);
    }
    // 1-2's paper stands beside 1-1's: its lock is drawn on the screen, over its whole level art.
    GameObject* paper = menu->m_papers[1].get();
    ASSERT_TRUE(paper->isActiveInTree());
    GameObject* lock = paper->findChild("lockMark");
    const Rect lockRect = drawn::onScreen(lock);
    const Rect artRect = drawn::treeOnScreen(paper->findChild("attachLevelArt"));
    ASSERT_FALSE(lockRect.isEmpty());
    ASSERT_FALSE(artRect.isEmpty());
    EXPECT_EQ(drawn::onTheScreen(lockRect), lockRect) << drawn::describe(lockRect);
    EXPECT_TRUE(lockRect.x0 <= artRect.x0 && lockRect.y0 <= artRect.y0 && artRect.x1 <= lockRect.x1 &&
                artRect.y1 <= lockRect.y1)
        << "the lock " << drawn::describe(lockRect) << " leaves the art " << drawn::describe(artRect) << " uncovered";
    std::vector<GameObject*> arts;
    paper->findChild("attachLevelArt")->collectWithComponent("renderLayer", arts);
    ASSERT_FALSE(arts.empty());
    for (GameObject* art : arts)
        EXPECT_TRUE(componentOf<CoRenderLayer>(art)->drawsBefore(*componentOf<CoRenderLayer>(lock))) << art->templName();
}

// Every level of the list opens with its cutscene, each of whose pictures the game has.
TEST_F(ShippedFlowTest, EveryLevelHasItsCutsceneAndItsPictures)
{
    if (!g_currentEnv)
        mainLoop().runFrame();
    ASSERT_TRUE(g_currentEnv);
    Env* env = g_currentEnv.get();
    const std::vector<StrongPtr<GameObject>>& levels = CoLevelInfo::levels(env);
    ASSERT_GE(levels.size(), 6u);
    for (const StrongPtr<GameObject>& level : levels) {
        const std::string name = level->templName() + "cutscene";
        LevelScript* script = findLevelScript(name);
        ASSERT_NE(script, nullptr) << name;
        EXPECT_GE(script->m_blocks.size(), 2u) << name;
        for (const StrongPtr<LevelScriptBlock>& block : script->m_blocks) {
            EXPECT_FALSE(block->m_text.empty()) << name << " " << block->m_name;
            EXPECT_NE(env->findTempl(script->m_images + block->m_name), nullptr) << script->m_images << block->m_name;
        }
    }
}

namespace {
// Every template folder below dir that holds a director: the battle levels.
void collectBattleLevels(TemplDir* dir, std::vector<TemplDir*>& out)
{
    dir->load();
    for (const auto& [name, templ] : dir->m_templs)
        if (templ->hasCoTempl("director")) {
            out.push_back(dir);
            break;
        }
    for (const auto& [name, sub] : dir->m_subdirs)
        collectBattleLevels(sub.get(), out);
}
} // namespace

TEST_F(ShippedFlowTest, EveryBattleLevelsCameraIsTheSharedOneWithItsAutomaticSteering)
{
    // Every battle is followed by the shared camera's automatic steering, and by no second one
    // elsewhere in the level that would pull the view between two aims.
    if (!g_currentEnv)
        mainLoop().runFrame();
    ASSERT_TRUE(g_currentEnv);
    Env* env = g_currentEnv.get();
    GoTempl* shared = env->findTempl("/templs/level/battleCamera");
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->hasCoTempl("camera"));
    EXPECT_TRUE(shared->hasCoTempl("cameraGameAuto"));
    std::vector<TemplDir*> levels;
    collectBattleLevels(env->findTemplDir("/levels"), levels);
    EXPECT_GE(levels.size(), 3u);
    for (TemplDir* level : levels) {
        int cameras = 0;
        for (const auto& [name, templ] : level->m_templs) {
            std::vector<GoTempl*> parents;
            templ->collectParents(parents);
            const bool derived = std::find(parents.begin(), parents.end(), shared) != parents.end();
            if (templ->hasCoTempl("camera"))
                ++cameras;
            EXPECT_EQ(derived, templ->hasCoTempl("camera")) << level->m_relPath << name;
            EXPECT_TRUE(derived || !templ->hasCoTempl("cameraGameAuto")) << level->m_relPath << name;
        }
        EXPECT_EQ(cameras, 1) << level->m_relPath;
    }
}

TEST_F(ShippedFlowTest, StartScreenPromptAndLevelSelectControls)
{
    ErrorCapture& errors = *s_errors;
    const size_t errorsBefore = errors.count();
    if (!g_currentEnv)
        mainLoop().runFrame();
    ASSERT_TRUE(game());
    // The first level started, as a player starts it.
    game()->startLevel(0, true);
    mainLoop().runFrame();
    g_config->setBool("cheats", true);
    game()->gotoStartScreen();
    mainLoop().runFrame();
    GameObject* screen = g_currentEnv->findGo("/levels/startScreen/startScreen");
    ASSERT_NE(componentOf<CoStartScreen>(screen), nullptr);
    EXPECT_EQ(currentMusicName(), "menu");
    CoTextRender* prompt = componentOf<CoTextRender>(g_currentEnv->findGo("/levels/startScreen/startPrompt"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->m_font);
    EXPECT_EQ(localize(prompt->m_text, nullptr), "Press Enter to start");

    // The first level was started before: Enter goes straight to the level select.
    onKeyDown(13);
    mainLoop().runFrame();
    onKeyUp(13);
    mainLoop().runFrame();
    // Checked first: looking the menu up in another level would make one there.
    ASSERT_EQ(g_currentEnv->getEnvDir("/activeLevel"), g_currentEnv->getEnvDir("/levels/levelSelectMenu"));
    GameObject* menuGo = g_currentEnv->findGo("/levels/levelSelectMenu/levelSelectMenu");
    ASSERT_NE(menuGo, nullptr);
    EXPECT_NE(componentOf<CoUiDispatch>(menuGo), nullptr);
    for (const char* step : {"prevWorldButton", "nextWorldButton"}) {
        CoUiButton* button = componentOf<CoUiButton>(menuGo->findChild(step));
        ASSERT_NE(button, nullptr) << step;
        EXPECT_TRUE(button->m_dragButton) << step;
    }
    CoTextRender* menuLabel = componentOf<CoTextRender>(menuGo->findDescendant("buttonMenu")->findChild("label"));
    ASSERT_NE(menuLabel, nullptr);
    EXPECT_EQ(localize(menuLabel->m_text, nullptr), "Menu");

    // The cheat buttons are drawn, with their labels.
    std::vector<GameObject*> cheats;
    for (const auto& child : menuGo->m_children)
        if (child->templName() == "buttonCheat")
            cheats.push_back(child.get());
    ASSERT_EQ(cheats.size(), 2u);
    for (GameObject* cheat : cheats) {
        EXPECT_NE(componentOf<CoSwfRender>(cheat), nullptr);
        EXPECT_NE(componentOf<CoUiButton>(cheat), nullptr);
        CoTextRender* label = componentOf<CoTextRender>(cheat->findChild("label"));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->m_font);
    }
    EXPECT_EQ(componentOf<CoTextRender>(cheats[0]->findChild("label"))->m_text, "beat one");
    for (int i = 0; i < 3; ++i)
        mainLoop().runFrame();
    g_config->setBool("cheats", false);
    for (size_t i = errorsBefore; i < errors.count(); ++i)
        ADD_FAILURE() << errors.messages()[i];
}

} // namespace

namespace {

// The Return key as the window gives it: a press, a repeat of a key held down, a release.
void pushReturn(Uint32 type, bool repeat = false)
{
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = SDLK_RETURN;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    SDL_PushEvent(&e);
}

// Two players of Return: one holds it down from one press to the next (its repeats coming in
// meanwhile), one presses it anew every frame.
struct ReturnPlayer {
    const char* name;
    int cycle; // frames from one press to the next
};
const ReturnPlayer kReturnPlayers[] = {{"held down", 70}, {"pressed every frame", 1}};

// A screen as the player saw it: its name and the frames that showed it first and took it away.
struct Shown {
    std::string screen;
    int from = 0, to = -1;
};
struct Played {
    std::vector<Shown> shown;
    // The frames in which a new press went down.
    std::vector<int> presses;
    bool pressedIn(int frame) const { return std::find(presses.begin(), presses.end(), frame) != presses.end(); }
    std::vector<std::string> order() const
    {
        std::vector<std::string> out;
        for (const Shown& s : shown)
            out.push_back(s.screen);
        return out;
    }
};

// Plays Return as the player does, a whole frame at a time, until the screen named is "done"
// (at most 3000 frames), noting which screen each frame showed; Return is let go at the end.
Played playReturn(const ReturnPlayer& player, const std::function<std::string()>& screen)
{
    Played played;
    played.shown.push_back({screen(), 0, -1});
    for (int frame = 1; frame < 3000 && played.shown.back().screen != "done"; ++frame) {
        const int phase = (frame - 1) % player.cycle;
        if (phase == 0) {
            pushReturn(SDL_KEYDOWN);
            played.presses.push_back(frame);
        } else {
            pushReturn(SDL_KEYDOWN, true);
        }
        if (phase == player.cycle - 1)
            pushReturn(SDL_KEYUP);
        mainLoop().runFrame();
        const std::string now = screen();
        if (now != played.shown.back().screen) {
            played.shown.back().to = frame;
            played.shown.push_back({now, frame, -1});
        }
    }
    pushReturn(SDL_KEYUP);
    mainLoop().runFrame();
    return played;
}

// What the director shows: "line N typing" or "line N whole" of the dialogue, "unlock N", "done"
// once building, or its state's name.
std::string directorScreen()
{
    CoDirector* director = CoDirector::find(g_currentEnv.get());
    DirectorState* state = director ? director->m_state.get() : nullptr;
    if (!state)
        return "-";
    if (auto* talky = dynamic_cast<StateTalky*>(state))
        return "line " + std::to_string(talky->m_line + 1) + (talky->m_press.isWhole() ? " whole" : " typing");
    if (auto* unlocks = dynamic_cast<StateDisplayUnlocks*>(state))
        return "unlock " + std::to_string(unlocks->m_index + 1);
    return state->name() == "build" ? "done" : state->name();
}

// Whether a line of the log begins so.
bool loggedStarting(const LogRecorder& log, const std::string& start)
{
    const std::vector<std::string> texts = log.texts();
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(start, 0) == 0; });
}

} // namespace

// The second level's dialogue, then its three unlock messages, played with Return held down and
// with Return pressed anew every frame: each line types out (Return hurries it) and then stands
// whole for half a second at least, each message is shown for a second at least, and each goes
// only with a press made while it was shown, never with the press that ended what came before it,
// nor a repeat of a key held since.
TEST_F(ShippedFlowTest, EachPressEndsOneScreenAndEveryLineAndUnlockMessageIsShownLongEnoughToRead)
{
    ErrorCapture& errors = *s_errors;
    const size_t errorsBefore = errors.count();
    mainLoop().runFrame();
    ASSERT_TRUE(game());
    for (const ReturnPlayer& player : kReturnPlayers) {
        SCOPED_TRACE(player.name);
        LogRecorder log("unlocks");
        // A first start of the level: its dialogue and its unlock messages follow.
        CoPlayerData* progress = CoPlayerData::of(g_currentEnv.get());
        ASSERT_NE(progress, nullptr);
        std::erase(progress->m_startedLevels, "bigFish");
        std::erase(progress->m_beatLevels, "bigFish");
        progress->m_shownUnlocks.clear();
        game()->startLevel(1, true);
        mainLoop().runFrame();
        ASSERT_NE(CoDirector::find(g_currentEnv.get()), nullptr);
        CoDirector::changeState(g_currentEnv.get(), "talky");
        ASSERT_EQ(directorScreen(), "line 1 typing");

        const Played played = playReturn(player, directorScreen);
        EXPECT_EQ(played.order(), (std::vector<std::string>{"line 1 typing", "line 1 whole", "line 2 typing",
                                                            "line 2 whole", "unlock 1", "unlock 2", "unlock 3",
                                                            "done"}));
        for (const Shown& s : played.shown) {
            const bool line = s.screen.ends_with(" whole");
            if (!line && s.screen.rfind("unlock", 0) != 0)
                continue;
            // Half a second of the game's own time for a whole line, a second for a message, then
            // a press of its own: one that went down in a later frame than the one that showed it,
            // and in the frame that took it away.
            EXPECT_GE(s.to - s.from, line ? 30 : 60) << s.screen << " shown from frame " << s.from << " to " << s.to;
            EXPECT_TRUE(s.to > s.from && played.pressedIn(s.to))
                << s.screen << " (frames " << s.from << " to " << s.to << ") went without a press of its own";
        }
        // The log tells each message shown and the press that took it away.
        for (int k = 1; k <= 3; ++k) {
            const std::string message = std::to_string(k) + " of 3";
            EXPECT_TRUE(loggedStarting(log, message + ": ")) << message << " not logged as shown";
            EXPECT_TRUE(loggedStarting(log, message + " ended by press ")) << message << " not logged as ended";
        }
    }
    for (size_t i = errorsBefore; i < errors.count(); ++i)
        ADD_FAILURE() << errors.messages()[i];
}

// The opening cutscene played with Return held down and pressed every frame: each caption types
// out (Return hurries it) and then stands whole, for half a second at least, until a press of its
// own or its reading time takes it away; the last one stays on show while the picture fades out.
TEST_F(ShippedFlowTest, EveryCaptionStandsWholeUntilANewPressAndTheLastFadesWithItsPicture)
{
    ErrorCapture& errors = *s_errors;
    const size_t errorsBefore = errors.count();
    mainLoop().runFrame();
    ASSERT_TRUE(game());
    for (const ReturnPlayer& player : kReturnPlayers) {
        SCOPED_TRACE(player.name);
        LogRecorder log("cutscene");
        game()->playCutscene("intro", -1);
        mainLoop().runFrame();
        ASSERT_NE(cutscene(), nullptr);
        bool fadedWithoutCaption = false;
        const Played played = playReturn(player, [&] {
            CoCutscene* c = cutscene();
            if (!c || !game()->m_nextLevel.empty())
                return std::string("done");
            const std::string caption = "caption " + std::to_string(c->m_blockIndex + 1);
            switch (c->m_phase) {
            case CoCutscene::WAIT_TEXT:
                return caption + " typing";
            case CoCutscene::DELAY_POST_TEXT:
                return caption + " whole";
            case CoCutscene::FADE_OUT:
                fadedWithoutCaption = fadedWithoutCaption || !c->m_textBox || c->m_textBox->isDestroyed();
                return std::string("fade out");
            default:
                return std::string("-");
            }
        });
        EXPECT_EQ(played.order(),
                  (std::vector<std::string>{"-", "caption 1 typing", "caption 1 whole", "-", "caption 2 typing",
                                            "caption 2 whole", "-", "caption 3 typing", "caption 3 whole", "fade out",
                                            "done"}));
        for (const Shown& s : played.shown) {
            if (s.screen.find("whole") == std::string::npos)
                continue;
            EXPECT_GE(s.to - s.from, 30) << s.screen << " shown from frame " << s.from << " to " << s.to;
            // Its own press, or its five seconds of reading time.
            EXPECT_TRUE((s.to > s.from && played.pressedIn(s.to)) || s.to - s.from >= 300)
                << s.screen << " (frames " << s.from << " to " << s.to << ") went without a press of its own";
        }
        EXPECT_FALSE(fadedWithoutCaption);
        for (int k = 1; k <= 3; ++k) {
            const std::string caption = "caption " + std::to_string(k) + " of 3";
            EXPECT_TRUE(loggedStarting(log, caption + " shown")) << caption;
            EXPECT_TRUE(loggedStarting(log, caption + " ended by ")) << caption;
        }
        // The level select follows.
        mainLoop().runFrame();
    }
    for (size_t i = errorsBefore; i < errors.count(); ++i)
        ADD_FAILURE() << errors.messages()[i];
}
