// The game's own builder data, built as a first start does: the shipped builder over the first
// level's ship, its panels with their art and wording, the go button, and the grab handle and
// rotation markers.
#include "app/MainLoop.h"
#include "builder/CoBuilderLeftBar.h"
#include "builder/CoBuilderResourceDisplay.h"
#include "builder/CoBuilderSelectable.h"
#include "builder/CoBuilderToolGrab.h"
#include "builder/CoBuilderTrayPiece.h"
#include "builder/CoGrabDingus.h"
#include "builder/CoShipBuilder.h"
#include "builder/StrayPieces.h"
#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "core/WoThinker.h"
#include "effects/CoTileLineBetween.h"
#include "flow/CoCamera.h"
#include "flow/CoCutscene.h"
#include "flow/CoGame.h"
#include "flow/LevelScript.h"
#include "physical/WoPhysical.h"
#include "platform/Config.h"
#include "platform/Input.h"
#include "platform/InputFocusGroup.h"
#include "platform/Localize.h"
#include "platform/Sound.h"
#include "render/CoSpriteSource.h"
#include "render/CoTextRender.h"
#include "render/WoGraphical.h"
#include "swf/CoSwfRender.h"
#include "ui/CoUiButton.h"
#include "ui/CoUiDispatch.h"

#include "flow/CoDirector.h"
#include "flow/CoLevelInfo.h"
#include "fs/HeldSaves.h"
#include "fs/MountImplFopen.h"
#include "fs/fileSystem.h"
#include "ship/CoPiece.h"
#include "ship/CoResourceManager.h"
#include "ship/CoTeamOwned.h"

#include "support/DevTreeCopy.h"
#include "support/ErrorCapture.h"
#include "support/PassesAtPointer.h"
#include "support/PlayerInput.h"
#include "support/RefusingMount.h"
#include "support/GlStart.h"
#include "support/LogRecorder.h"
#include "support/GameTeardown.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

class ShippedBuilderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_tree = new MountedDevTreeCopy(HV_SOURCE_DIR);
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
    static std::string shown(GameObject* panel)
    {
        auto* text = componentOf<CoTextRender>(panel->findDescendant("label"));
        return text ? localize(text->m_text, &text->m_variables) : std::string("<no label>");
    }
    static bool hasAnim(GameObject* go, const std::string& name)
    {
        auto* animator = componentOf<CoAnimator>(go);
        return animator && animator->m_hasAnim(name);
    }
    // The first level entered and its director set to the builder, the pointer resting at
    // `pointer` (design units) through each pass: the builder over the level's ship, or null.
    static CoShipBuilder* enterFirstLevelsBuilder(const Vec2& pointer)
    {
        if (!g_currentEnv || !game())
            mainLoop().runFrame();
        if (!game())
            return nullptr;
        game()->startLevel(0, true);
        passAt(pointer);
        CoDirector* director = CoDirector::find(g_currentEnv.get());
        if (!director || !director->setStateByName("build"))
            return nullptr;
        passAt(pointer);
        CoShipBuilder* builder = CoShipBuilder::find(g_currentEnv.get());
        return builder && builder->m_ship ? builder : nullptr;
    }

    static MountedDevTreeCopy* s_tree;
    static ErrorCapture* s_errors;
};
MountedDevTreeCopy* ShippedBuilderTest::s_tree;
ErrorCapture* ShippedBuilderTest::s_errors;

TEST_F(ShippedBuilderTest, TheBuilderOverTheFirstLevelsShip)
{
    ErrorCapture& errors = *s_errors;
    mainLoop().runFrame();
    ASSERT_TRUE(game());
    game()->startLevel(0, false);
    mainLoop().runFrame();
    auto* cutscene = componentOf<CoCutscene>(g_currentEnv->findGo("/levels/cutscenes/base"));
    ASSERT_NE(cutscene, nullptr);
    cutscene->onSkipPressed();
    for (int i = 0; i < 9 && game()->m_nextLevel.empty(); ++i)
        g_currentEnv->m_woThinker->think(0.25f);
    mainLoop().runFrame();
    GameObject* ship = g_currentEnv->findGo("/activeLevel/ship");
    ASSERT_NE(ship, nullptr);
    // The view on the ship, as the intro leaves it for the builder: the intro's first stop, over
    // the enemy, has the ship under the left bar.
    CoCamera* camera = CoCamera::find(g_currentEnv.get());
    ASSERT_NE(camera, nullptr);
    camera->moveTo(goPosition(ship), 0.5f, 0);
    g_currentEnv->m_woThinker->think(1.0f / 60);

    GoTempl* templ = g_currentEnv->findTempl("/templs/builder/shipBuilder");
    ASSERT_NE(templ, nullptr);
    StrongPtr<GameObject> builderGo = templ->instantiate(g_currentEnv->getEnvDir("/activeLevel"), true);
    CoShipBuilder* builder = componentOf<CoShipBuilder>(builderGo.get());
    ASSERT_NE(builder, nullptr);
    GameObject* piece = ship->findChild("block2");
    ASSERT_NE(piece, nullptr);
    // Over the block's upper outer corner, clear of its wheel and of the core.
    mousePosition = g_currentEnv->getWoGraphical("default")->toSpace("ui", goPosition(piece) + Vec2(-35, -32.5f));
    g_currentEnv->m_woThinker->think(1.0f / 60);
    EXPECT_EQ(builder->m_ship.get(), ship);
    ASSERT_TRUE(builder->m_tool);
    EXPECT_EQ(builder->m_tool->templName(), "grab");

    // The pointer over a block: its highlight and its panel with the material icons.
    EXPECT_EQ(builder->m_hovered.get(), piece);
    EXPECT_EQ(componentOf<CoBuilderSelectable>(piece)->m_mode, 2);
    ASSERT_EQ(builder->m_infoSubject.get(), piece);
    GameObject* panel = builder->m_infoBox.get();
    EXPECT_EQ(panel->templName(), "tooltipPiece");
    EXPECT_EQ(shown(panel).find("$("), std::string::npos) << shown(panel);
    EXPECT_NE(shown(panel).find("material"), std::string::npos) << shown(panel);
    for (const char* icon : {"ballistic", "fire", "explosive", "crush"}) {
        GameObject* go = panel->findDescendant(icon);
        ASSERT_NE(go, nullptr) << icon;
        EXPECT_TRUE(hasAnim(go, "on") && hasAnim(go, "off")) << icon;
    }

    // Every gun's panel carries its damage icon, which plays "on".
    for (const char* gun : {"cannon", "rifle", "rapidRifle", "mirv", "flamer"}) {
        GoTempl* gunTempl = g_currentEnv->findTempl(std::string("/templs/ship/pieces/guns/") + gun);
        if (!gunTempl)
            continue;
        StrongPtr<GameObject> gunPanel = CoShipBuilder::makePieceInfo(gunTempl, builderGo.get());
        ASSERT_TRUE(gunPanel) << gun;
        EXPECT_EQ(gunPanel->templName(), "tooltipGun") << gun;
        EXPECT_EQ(shown(gunPanel.get()).find("$("), std::string::npos) << shown(gunPanel.get());
        GameObject* icon = gunPanel->m_children.empty() ? nullptr : gunPanel->m_children.back().get();
        ASSERT_NE(icon, nullptr) << gun;
        EXPECT_TRUE(hasAnim(icon, "on")) << gun << " " << icon->templName();
        EXPECT_EQ(goPosition(icon), goPosition(gunPanel->findDescendant("attachIcon"))) << gun;
        gunPanel->kill();
    }

    // The resource panel.
    builder->showInfo(builderGo.get(), CoShipBuilder::kInfoResources);
    EXPECT_EQ(builder->m_infoBox->templName(), "tooltipResources");
    EXPECT_EQ(shown(builder->m_infoBox.get()).find("$("), std::string::npos) << shown(builder->m_infoBox.get());

    // The go button is a button with its wording.
    GameObject* goButton = builderGo->findDescendant("goButton");
    ASSERT_NE(goButton, nullptr);
    EXPECT_NE(componentOf<CoUiButton>(goButton), nullptr);
    auto* goText = componentOf<CoTextRender>(goButton->findChild("label"));
    ASSERT_NE(goText, nullptr);
    EXPECT_EQ(localize(goText->m_text, nullptr), "Go!");

    // The delete and enemy-edit tools take their presses from the build space above them.
    {
        LogRecorder log("builderCheat");
        builder->setTool("delete");
        EXPECT_TRUE(builder->m_tool && builder->m_tool->hasComponent("builderToolDelete"));
        builder->setTool("enemyEdit");
        EXPECT_TRUE(builder->m_tool && builder->m_tool->hasComponent("builderToolEnemyEdit"));
        EXPECT_TRUE(log.contains("builderCheat: Select enemy to edit"));
        builder->setTool("grab");
    }

    // Whole frames draw the builder.
    for (int i = 0; i < 3; ++i)
        mainLoop().runFrame();
    for (const std::string& m : errors.messages())
        ADD_FAILURE() << m;

    g_currentEnv->woPhysical()->m_active = false;
    builderGo->kill();
    EXPECT_TRUE(g_currentEnv->woPhysical()->isActive());
}

TEST_F(ShippedBuilderTest, TheGrabHandleAndTheRotationMarkersHaveTheirPartsAndArt)
{
    ErrorCapture& errors = *s_errors;
    errors.clear();
    // The builder is made over the first level's ship.
    if (!g_currentEnv || !game())
        mainLoop().runFrame();
    ASSERT_TRUE(game());
    game()->startLevel(0, true);
    mainLoop().runFrame();
    StrongPtr<GameObject> builderGo =
        g_currentEnv->findTempl("/templs/builder/shipBuilder")->instantiate(g_currentEnv->getEnvDir("/activeLevel"), true);
    GameObject* space = builderGo->findDescendant("buildSpace");
    ASSERT_NE(space, nullptr);

    // The handle, made as the grab tool makes it: placed, then started.
    GoTempl* handleTempl = g_currentEnv->findTempl("/templs/builder/grabDingus/grabDingus");
    ASSERT_NE(handleTempl, nullptr);
    StrongPtr<GameObject> handle = handleTempl->instantiateChild(space, false);
    const Vec2 at(900, 500);
    handle->getPlacement()->setTransform(makeTranslation(at));
    handle->init();
    EXPECT_EQ(handle->getPlacement()->m_spaceName, "ui");
    auto* look = componentOf<CoGrabDingus>(handle.get());
    ASSERT_NE(look, nullptr);
    EXPECT_LT(look->m_alphaMoving, look->m_alphaIdle);
    EXPECT_LE(look->m_alphaIdle, look->m_alphaHover);
    struct Button {
        const char* name;
        bool drag;
    } buttons[] = {{"buttonTranslate", true},
                   {"buttonTranslateMore", true},
                   {"buttonRotate", true},
                   {"buttonRotateMore", true},
                   {"buttonDelete", false}};
    std::vector<Vec2> places;
    for (const Button& b : buttons) {
        GameObject* go = handle->findDescendant(b.name);
        ASSERT_NE(go, nullptr) << b.name;
        auto* button = componentOf<CoUiButton>(go);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->m_dragButton, b.drag) << b.name;
        EXPECT_EQ(go->getPlacement()->m_spaceName, "ui") << b.name;
        for (const char* anim : {"idle", "hover", "depressed", "selected"})
            EXPECT_TRUE(hasAnim(go, anim)) << b.name << " " << anim;
        // Its art is where it is, so the pointer finds it there.
        auto* art = componentOf<CoSwfRender>(go);
        ASSERT_NE(art, nullptr) << b.name;
        EXPECT_TRUE(art->containsPoint(goPosition(go))) << b.name;
        for (const Vec2& other : places)
            EXPECT_GT(length(goPosition(go) - other), 15) << b.name << " overlaps another button";
        places.push_back(goPosition(go));
    }
    // The middle button sits on the piece's origin; the buttons follow the handle.
    EXPECT_EQ(goPosition(handle->findDescendant("buttonTranslate")), at);
    handle->getPlacement()->setTransform(makeTranslation(at + Vec2(40, -20)));
    EXPECT_EQ(goPosition(handle->findDescendant("buttonDelete")), places[4] + Vec2(40, -20));

    // The rotation markers, made in the level.
    StrongPtr<GameObject> markers[3];
    const char* names[3] = {"dingus", "dingusEnd", "line"};
    for (int i = 0; i < 3; ++i) {
        GoTempl* t = g_currentEnv->findTempl(std::string("/templs/builder/tools/rotateHelpers/") + names[i]);
        ASSERT_NE(t, nullptr) << names[i];
        markers[i] = t->instantiate(g_currentEnv->getEnvDir("/activeLevel"), false);
        markers[i]->getPlacement()->setTransform(makeTranslation(Vec2(300, 200)));
        markers[i]->init();
        EXPECT_EQ(markers[i]->getPlacement()->m_spaceName, "default") << names[i];
    }
    for (int i = 0; i < 2; ++i) {
        auto* art = componentOf<CoSwfRender>(markers[i].get());
        ASSERT_NE(art, nullptr) << names[i];
        EXPECT_TRUE(art->containsPoint(Vec2(300, 200))) << names[i];
    }
    auto* line = componentOf<CoTileLineBetween>(markers[2].get());
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->m_spriteSource, nullptr);
    EXPECT_NE(line->m_spriteSource->currentImage(), nullptr);
    line->m_p0 = Vec2(300, 200);
    line->m_p1 = Vec2(360, 240);

    EXPECT_EQ(eventSounds().count("pieceDelete"), 1u);

    // Whole frames draw them.
    for (int i = 0; i < 3; ++i)
        mainLoop().runFrame();
    for (const std::string& m : errors.messages())
        ADD_FAILURE() << m;
    for (StrongPtr<GameObject>& m : markers)
        m->kill();
    builderGo->kill();
}

} // namespace

namespace {

// The first level entered as a player enters it, with the builder made by the build state.
TEST_F(ShippedBuilderTest, TheFirstLevelsGunTrayOffersThePeaGunAndASlotPressMakesOne)
{
    ErrorCapture& errors = *s_errors;
    errors.clear();
    if (!g_currentEnv || !game())
        mainLoop().runFrame();
    ASSERT_TRUE(game());
    game()->startLevel(0, true);
    mainLoop().runFrame();
    GameObject* ship = g_currentEnv->findGo("/activeLevel/ship");
    ASSERT_NE(ship, nullptr);
    StrongPtr<GameObject> builderGo = g_currentEnv->findTempl("/templs/builder/shipBuilder")
                                          ->instantiate(g_currentEnv->getEnvDir("/activeLevel"), true);
    g_currentEnv->m_woThinker->think(1.0f / 60);
    auto* builder = componentOf<CoShipBuilder>(builderGo.get());
    ASSERT_EQ(builder->m_ship.get(), ship);

    GameObject* barGo = g_currentEnv->findGoWithComponent("builderLeftBar");
    ASSERT_NE(barGo, nullptr);
    auto* bar = componentOf<CoBuilderLeftBar>(barGo);
    GameObject* gunTray = barGo->findDescendant("pieceTrayGun");
    ASSERT_NE(gunTray, nullptr);
    EXPECT_TRUE(gunTray->isActiveInTree());
    EXPECT_FALSE(barGo->findDescendant("pieceTrayStructure")->m_active);
    EXPECT_TRUE(componentOf<CoUiButton>(barGo->findDescendant("tabGun"))->m_selected);
    const CoBuilderLeftBar::TraySlot* pea = nullptr;
    for (const auto& s : bar->m_slots)
        if (s.pieceGo->templName() == "peaGunLv0")
            pea = &s;
    ASSERT_NE(pea, nullptr);
    EXPECT_EQ(pea->pieceGo->m_parent, gunTray);
    ASSERT_TRUE(pea->slotGo);
    ASSERT_TRUE(pea->disabledGo);
    EXPECT_FALSE(pea->disabledGo->m_active);
    auto* slotButton = componentOf<CoUiButton>(pea->slotGo.get());
    EXPECT_FALSE(slotButton->m_disabled);
    EXPECT_TRUE(slotButton->m_dragButton);
    EXPECT_EQ(goPosition(pea->slotGo.get()), goPosition(pea->pieceGo.get()));
    // Every tray piece stands for a shipped piece and sits on a slot.
    for (const auto& s : bar->m_slots) {
        EXPECT_TRUE(s.slotGo) << s.pieceGo->templName();
        EXPECT_NE(componentOf<CoBuilderTrayPiece>(s.pieceGo.get())->getPieceTempl(), nullptr)
            << s.pieceGo->templName();
    }
    // The resource display is set up: a bulb for each of the level's four guns.
    auto* display = componentOf<CoBuilderResourceDisplay>(barGo->findChild("resourceDisplay"));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->m_ship.get(), ship);
    EXPECT_EQ(display->m_bulbs.size(), 4u);

    // Pressing the slot makes a pea gun under the pointer, selected and dragged.
    mousePosition = goPosition(pea->slotGo.get());
    g_currentEnv->m_woThinker->think(1.0f / 60);
    EXPECT_EQ(componentOf<CoUiDispatch>(builderGo->findDescendantWithComponent("uiDispatch"))->m_hoveredGo.get(),
              pea->slotGo.get());
    const size_t before = ship->m_children.size();
    slotButton->m_pressEvent->fire();
    ASSERT_EQ(ship->m_children.size(), before + 1);
    StrongPtr<GameObject> gun = ship->m_children.back();
    EXPECT_EQ(gun->templName().rfind("name", 0), 0u) << gun->templName();
    EXPECT_EQ(gun->templ()->m_templs, std::vector<std::string>{"/templs/ship/pieces/guns/peaGunLv0"});
    EXPECT_EQ(builder->m_selected.get(), gun.get());
    auto* grab = componentOf<CoBuilderToolGrab>(builder->m_tool.get());
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(grab->m_state, CoBuilderToolGrab::kMoving);
    // Let go over the bar, it goes again.
    g_currentEnv->m_woThinker->think(1.0f / 60);
    EXPECT_TRUE(gun->isDestroyed());

    for (int i = 0; i < 3; ++i)
        mainLoop().runFrame();
    for (const std::string& m : errors.messages())
        ADD_FAILURE() << m;
    builderGo->kill();
}

// A box opened while a piece is held (a save that fails as a drag begins, when the save folder
// cannot be written, or any other report): the player lets go over the box and answers it
// somewhere else. The release fell on the box, not on the ship, so nothing is dropped where the
// pointer happens to be: a piece from the tray goes back to it, a moved piece back where it was,
// and no piece is left beside the ship in mid-air.
TEST_F(ShippedBuilderTest, ABoxOpenedWhileAPieceIsHeldLeavesNoPieceHanging)
{
    // Where the box's answer is, over the middle of the screen.
    const Vec2 answer(960, 540);
    const struct {
        const char* what;
        bool fromTray;
    } cases[] = {
        {"a piece from the tray, held over the ship", true},
        {"a piece of the ship being moved, the box at the save of its welds let go", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CoShipBuilder* builder = enterFirstLevelsBuilder(answer);
        ASSERT_NE(builder, nullptr);
        GameObject* ship = builder->m_ship.get();
        std::vector<GameObject*> pieces;
        ship->collectWithComponent("piece", pieces);
        std::map<GameObject*, Vec2> places;
        for (GameObject* p : pieces)
            places[p] = goPosition(p);

        // The player's box: the release and the answer fall on it.
        std::vector<std::string> boxes;
        ErrorReportHook previous = setErrorReportHook([&boxes, answer](const std::string&, const std::string& message) {
            boxes.push_back(message);
            onPointerMove(answer);
            onMouseUp(1);
        });
        StrongPtr<RefusingMount> readOnly(new RefusingMount(s_tree->m_save));
        readOnly->m_readOnly = true;
        Vec2 at;
        if (c.fromTray) {
            GameObject* pea = nullptr;
            std::vector<GameObject*> tray;
            builder->m_owner->collectWithComponent(CoBuilderTrayPiece::elementName(), tray);
            for (GameObject* piece : tray)
                if (piece->templName().find("peaGun") != std::string::npos)
                    pea = piece;
            ASSERT_NE(pea, nullptr);
            ASSERT_TRUE(pointOn(pea, at));
            passAt(at);
            pressAt(at);
            // Carried over the ship, above it.
            const Vec2 overShip = g_currentEnv->getWoGraphical("default")->toSpace("ui", goPosition(ship)) - Vec2(0, 150);
            for (int step = 1; step <= 10; ++step)
                passAt(at + (overShip - at) * (float(step) / 10));
            ASSERT_EQ(componentOf<CoBuilderToolGrab>(builder->m_tool.get())->m_state, CoBuilderToolGrab::kMoving);
            reportError("A box while the piece is held.");
        } else {
            // The save folder cannot be written: the save as the move lets go of the welds
            // opens the box.
            fs::mount("/save", readOnly);
            GameObject* block = nullptr;
            for (GameObject* p : pieces)
                if (p->templ() && !p->templ()->m_templs.empty() &&
                    p->templ()->m_templs.front().find("woodBlock") != std::string::npos)
                    block = p;
            ASSERT_NE(block, nullptr);
            ASSERT_TRUE(pointOn(block, at));
            passAt(at);
            pressAt(at);
            for (int step = 1; step <= 10; ++step)
                passAt(at + Vec2(0, -12.0f * float(step)));
        }
        ASSERT_EQ(boxes.size(), 1u);
        for (int i = 0; i < 5; ++i)
            passAt(answer);
        setErrorReportHook(std::move(previous));
        fs::mount("/save", new fs::MountImplFopen(s_tree->m_save));

        // The ship has the pieces it had, each where it was and joined to the ship.
        std::vector<GameObject*> now;
        ship->collectWithComponent("piece", now);
        std::vector<GameObject*> live;
        for (GameObject* p : now)
            if (!p->isDestroyed())
                live.push_back(p);
        EXPECT_EQ(live.size(), pieces.size());
        for (GameObject* p : live) {
            if (!places.count(p)) {
                ADD_FAILURE() << p->templName() << " was added, at " << goPosition(p);
                continue;
            }
            EXPECT_LT(length(goPosition(p) - places[p]), 0.01f) << p->templName();
            EXPECT_FALSE(componentOf<CoPiece>(p)->getWelds().empty()) << p->templName();
        }
        EXPECT_EQ(componentOf<CoBuilderToolGrab>(builder->m_tool.get())->m_state, CoBuilderToolGrab::kIdle);
    }
}

// The left bar lies over the world. With a piece of the player's ship behind the cost display,
// the pointer resting on the display hovers no piece, and the info box shows the cost panel
// steadily: the same panel, pass after pass, where it was made again in every pass, now for the
// piece behind, now for the costs.
TEST_F(ShippedBuilderTest, ThePointerRestingOnTheCostDisplayPicksNoPieceBehindIt)
{
    const Vec2 parked(1500, 300);
    CoShipBuilder* builder = enterFirstLevelsBuilder(parked);
    ASSERT_NE(builder, nullptr);
    GameObject* ship = builder->m_ship.get();
    GameObject* barGo = g_currentEnv->findGoWithComponent("builderLeftBar");
    ASSERT_NE(barGo, nullptr);
    GameObject* display = barGo->findChild("resourceDisplay");
    ASSERT_NE(display, nullptr);
    auto* dispatch = componentOf<CoUiDispatch>(builder->m_owner->findDescendantWithComponent("uiDispatch"));
    ASSERT_NE(dispatch, nullptr);
    WoGraphical* ui = g_currentEnv->getWoGraphical("ui");
    WoGraphical* world = g_currentEnv->getWoGraphical("default");

    // The view moved across until the ship stands behind the middle of the bar.
    CoCamera* camera = CoCamera::find(g_currentEnv.get());
    ASSERT_NE(camera, nullptr);
    const Vec2 shipOnScreen = world->toSpace("ui", goPosition(ship));
    const Vec2 across = ui->toSpace("default", shipOnScreen) - ui->toSpace("default", Vec2(120, shipOnScreen.m[1]));
    camera->panTo(camera->m_current.center() + across, 0);
    for (int i = 0; i < 3; ++i)
        passAt(parked);
    // A point of the display with a piece of the ship behind it.
    Vec2 at;
    bool found = false;
    for (float y = 540; y < 1080 && !found; y += 4)
        for (float x = 4; x < 240 && !found; x += 4) {
            const Vec2 p(x, y);
            GameObject* picked = world->pick(CoBuilderSelectable::elementName(), ui->toSpace("default", p));
            if (dispatch->targetAt(p) == display && picked && picked->findAncestorWithComponent("piece") &&
                picked->findAncestorWithComponent("ship") == ship) {
                at = p;
                found = true;
            }
        }
    ASSERT_TRUE(found) << "no piece of the ship behind the cost display; the ship stands at "
                       << world->toSpace("ui", goPosition(ship));

    passAt(at);
    passAt(at);
    StrongPtr<GameObject> panel = builder->m_infoBox;
    ASSERT_TRUE(panel);
    for (int i = 0; i < 10; ++i) {
        passAt(at);
        EXPECT_EQ(builder->m_hovered.get(), nullptr) << i;
        EXPECT_EQ(builder->m_infoSubject.get(), display) << i;
        EXPECT_EQ(builder->m_infoBox, panel) << "the info box was made again in pass " << i;
        EXPECT_EQ(builder->m_infoBox->templName(), "tooltipResources") << i;
        EXPECT_TRUE(builder->infoShown()) << i;
    }
}

// A box or menu over the builder has the pointer. With the options menu open, the pointer inside
// it over a piece of the player's ship under it, or with the clear box open and the pointer on
// the ship beside it, no piece is hovered or lit and no piece's tooltip opens (it would be drawn
// over the box). Once the box is answered, the pointer left where it was opens the piece's tooltip.
TEST_F(ShippedBuilderTest, APieceUnderABoxOrMenuOpensNoTooltip)
{
    // The builder's Menu and Clear buttons, at the foot of its left bar.
    const Vec2 menuButton(62, 1030), clearButton(178, 1030), sky(1500, 300);
    const struct {
        const char* name;
        Vec2 opener;
        // Whether the pointer is on the box's own art (inside the menu) or beside it.
        bool onIt;
    } covers[] = {{"the options menu", menuButton, true}, {"the clear box", clearButton, false}};
    for (const auto& c : covers) {
        SCOPED_TRACE(c.name);
        CoShipBuilder* builder = enterFirstLevelsBuilder(sky);
        ASSERT_NE(builder, nullptr);
        GameObject* ship = builder->m_ship.get();
        auto* dispatch = componentOf<CoUiDispatch>(builder->m_owner->findChild("hud"));
        ASSERT_NE(dispatch, nullptr);
        // As close as the builder lets the player come: the ship reaches up into the menu.
        CoCamera* camera = CoCamera::find(g_currentEnv.get());
        ASSERT_NE(camera, nullptr);
        camera->moveTo(goPosition(ship), 0.5f, 0);
        passAt(sky);
        camera->zoomStep(20);
        for (int i = 0; i < 3; ++i)
            passAt(sky);

        pressAt(c.opener);
        onMouseUp(1);
        passAt(c.opener);
        // The box on top of the focus stack: the screen with the input.
        InputFocusGroup* top = InputFocusGroup::current();
        StrongPtr<GameObject> cover(top ? dynamic_cast<GameObject*>(top->owner()) : nullptr);
        ASSERT_TRUE(cover && cover != builder->m_owner->findChild("hud"));
        ASSERT_EQ(cover->hasComponent("optionsMenu"), c.onIt) << cover->templName();
        auto* coverArt = componentOf<CoSwfRender>(c.onIt ? cover.get() : cover->findChild("panel"));
        ASSERT_NE(coverArt, nullptr);

        // A point on a piece of the ship, on the build space as far as the builder's own controls
        // go, inside the menu's art or beside the box's.
        WoGraphical* ui = g_currentEnv->getWoGraphical("ui");
        WoGraphical* world = g_currentEnv->getWoGraphical("default");
        Vec2 at;
        GameObject* piece = nullptr;
        for (float y = 100; y < 1080 && !piece; y += 4)
            for (float x = 300; x < 1900 && !piece; x += 4) {
                const Vec2 p(x, y);
                GameObject* picked = world->pick(CoBuilderSelectable::elementName(), ui->toSpace("default", p));
                GameObject* found = picked ? picked->findAncestorWithComponent("piece") : nullptr;
                if (found && found->findAncestorWithComponent("ship") == ship &&
                    dispatch->targetAt(p) == builder->buildSpace() && coverArt->containsPoint(p) == c.onIt) {
                    at = p;
                    piece = found;
                }
            }
        ASSERT_NE(piece, nullptr) << "no piece of the ship there";

        for (int i = 0; i < 5; ++i) {
            passAt(at);
            EXPECT_EQ(builder->getHovered(), nullptr) << i;
            EXPECT_FALSE(componentOf<CoBuilderSelectable>(piece)->m_hovered) << i;
            EXPECT_FALSE(builder->infoShown() && builder->m_infoSubject.get() == piece)
                << "the tooltip of " << piece->templName() << " opened under " << c.name << ", pass " << i;
        }
        ASSERT_FALSE(cover->isDestroyed());

        // Answered (Esc: the close box, the clear box's No), the pointer where it was.
        onKeyDown(27);
        passAt(at);
        onKeyUp(27);
        passAt(at);
        ASSERT_TRUE(cover->isDestroyed());
        passAt(at);
        EXPECT_EQ(builder->getHovered(), piece);
        EXPECT_TRUE(builder->infoShown() && builder->m_infoSubject.get() == piece);
    }
}

// A ship saved, by an older game, with a piece still in the player's hand stands with it far
// outside the build area. The builder, as it finds the player's ship, takes such a piece off,
// says so in its log and saves the ship without it. A piece that lies in the build zone, across
// its edge or only a little outside it stays, and so does every piece in the enemy-edit mode and
// every piece of the enemy's ship (which stands outside the build zone).
TEST_F(ShippedBuilderTest, APieceFarOutsideTheBuildAreaOfAnOldSaveIsLeftOutAndTheShipSavedWithoutIt)
{
    const Vec2 parked(1500, 300);
    if (!g_currentEnv || !game())
        mainLoop().runFrame();
    TemplDir* root = nullptr;
    TemplDir* saved = nullptr;
    std::string shipFile;
    // The player's ship put back to the level's own, and the next start's reading of it.
    auto restore = [&](const std::string& stray) {
        ASSERT_TRUE(game());
        auto& levels = CoLevelInfo::levels(g_currentEnv.get());
        ASSERT_FALSE(levels.empty());
        auto* info = componentOf<CoLevelInfo>(levels.front().get());
        root = g_currentEnv->m_rootTemplDir.get();
        saved = root->getOrCreateDir("/save/playerShips/levelShip_" + info->key());
        ASSERT_TRUE(saved->copyTo(root->getSubdir(info->levelPath() + "playerShip")));
        shipFile = saved->m_path + "ship.xml";
        if (stray.empty())
            return;
        std::string text;
        ASSERT_TRUE(fs::readFile(fs::OpenOpts(shipFile), text));
        // The stray piece goes last into the ship, as the press that made it put it.
        const size_t shipEnd = text.rfind("</go>");
        ASSERT_NE(shipEnd, std::string::npos) << text;
        text.insert(shipEnd, stray);
        ASSERT_TRUE(fs::writeSave(shipFile, text));
        // Read again on next use, as the game's next start reads it.
        saved->m_templs.clear();
        saved->m_unnamed.clear();
        saved->m_docs.clear();
        saved->m_loaded = false;
    };
    auto fileText = [&] {
        std::string text;
        EXPECT_TRUE(fs::readFile(fs::OpenOpts(shipFile), text));
        return text;
    };
    auto pieces = [](GameObject* ship) {
        std::vector<GameObject*> found;
        ship->collectWithComponent("piece", found);
        std::vector<GameObject*> live;
        for (GameObject* p : found)
            if (!p->isDestroyed())
                live.push_back(p);
        return live;
    };
    auto enemyPieces = [&] {
        size_t n = 0;
        for (const StrongPtr<GameObject>& s : g_currentEnv->gosWithComponent("ship"))
            if (!s->isDestroyed() && CoTeamOwned::teamOf(s.get()) != 0)
                n += pieces(s.get()).size();
        return n;
    };

    // The level's own ship: where its wood blocks' boxes reach from their origins, where the
    // build zone lies, and what the ship costs.
    restore("");
    CoShipBuilder* builder = enterFirstLevelsBuilder(parked);
    ASSERT_NE(builder, nullptr);
    GameObject* ship = builder->m_ship.get();
    const Vec2 shipAt = goPosition(ship);
    GameObject* block = nullptr;
    for (GameObject* p : pieces(ship))
        if (p->templ()->m_templs.front().find("woodBlock") != std::string::npos)
            block = p;
    ASSERT_NE(block, nullptr);
    const Rect blockBox = pieceBox(block);
    const float left = blockBox.x0 - goPosition(block).m[0], right = blockBox.x1 - goPosition(block).m[0];
    const std::vector<Rect> zones = buildZoneBoxes(g_currentEnv.get());
    ASSERT_EQ(zones.size(), 1u);
    const Rect zone = zones.front();
    ASSERT_LT(zone.x0, shipAt.m[0]);
    const size_t shipPieces = pieces(ship).size();
    const int material = componentOf<CoResourceManager>(ship)->materialUsed();
    EXPECT_GT(enemyPieces(), 0u);
    // A wood block whose box's right edge lies `gap` left of the zone's left edge (a negative gap
    // inside the zone), at the ship's height: its offset on the ship.
    auto blockLeftOfZone = [&](float gap) {
        return Vec2(zone.x0 - gap - right - shipAt.m[0], 0.0f);
    };

    const struct {
        const char* what;
        const char* templ;
        Vec2 offset;
        bool leftOut;
        bool enemyEdit;
    } cases[] = {
        {"the pea gun of the player's report, about 1,140 units left of the zone",
         "/templs/ship/pieces/guns/peaGunLv0", Vec2(-1791, -1552), true, false},
        {"a wood block wholly inside the zone at its edge", "/templs/ship/pieces/blocks/woodBlock",
         blockLeftOfZone(-(right - left) - 1), false, false},
        {"a wood block across the zone's edge", "/templs/ship/pieces/blocks/woodBlock",
         blockLeftOfZone(-(right - left) / 2), false, false},
        {"a wood block a little outside the zone", "/templs/ship/pieces/blocks/woodBlock",
         blockLeftOfZone(kStrayPieceMargin - 10), false, false},
        {"a wood block far outside the zone", "/templs/ship/pieces/blocks/woodBlock",
         blockLeftOfZone(kStrayPieceMargin + 10), true, false},
        {"a wood block far outside the zone, in the enemy-edit mode", "/templs/ship/pieces/blocks/woodBlock",
         blockLeftOfZone(kStrayPieceMargin + 10), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restore(std::string("<go templs=\"") + c.templ + "\" name=\"name40\"><placement><childOffset><translate>" +
                std::to_string(c.offset.m[0]) + ", " + std::to_string(c.offset.m[1]) +
                "</translate></childOffset></placement><renderLayer><layer>40</layer></renderLayer></go>");
        LogRecorder log;
        game()->startLevel(0, true);
        passAt(parked);
        CoDirector* director = CoDirector::find(g_currentEnv.get());
        ASSERT_NE(director, nullptr);
        GameObject* loaded = g_currentEnv->m_rootDir->findGo("/activeLevel/ship", false);
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loaded->findChild("name40"), nullptr) << "the stray piece was not loaded";
        const size_t enemyBefore = enemyPieces();
        director->m_enemyEditMode = c.enemyEdit;
        ASSERT_TRUE(director->setStateByName("build"));
        passAt(parked);
        passAt(parked);
        builder = CoShipBuilder::find(g_currentEnv.get());
        ASSERT_TRUE(builder && builder->m_ship.get() == loaded);

        GameObject* stray = loaded->findChild("name40");
        const std::string file = fileText();
        std::vector<std::string> told;
        for (const LogRecorder::Line& l : log.entries())
            if (l.category == "shipBuilder")
                told.push_back(l.text);
        if (c.leftOut) {
            EXPECT_TRUE(!stray || stray->isDestroyed());
            EXPECT_EQ(pieces(loaded).size(), shipPieces);
            EXPECT_EQ(componentOf<CoResourceManager>(loaded)->materialUsed(), material);
            EXPECT_EQ(file.find("name40"), std::string::npos) << file;
            EXPECT_TRUE(log.contains("ship: saved /save/playerShips/levelShip_alpha/ship"));
            ASSERT_EQ(told.size(), 1u);
            const std::regex line("left out /save/playerShips/levelShip_alpha/ship\\.name40 \\(" +
                                  std::string(c.templ) + "\\): it lay ([0-9]+) units outside the build area");
            std::smatch m;
            ASSERT_TRUE(std::regex_match(told.front(), m, line)) << told.front();
            EXPECT_GT(std::stoi(m[1]), int(kStrayPieceMargin));
        } else {
            EXPECT_TRUE(stray && !stray->isDestroyed());
            EXPECT_EQ(pieces(loaded).size(), shipPieces + 1);
            EXPECT_NE(file.find("name40"), std::string::npos);
            EXPECT_TRUE(told.empty()) << told.front();
        }
        EXPECT_EQ(enemyPieces(), enemyBefore);
        director->m_enemyEditMode = false;
    }
    restore("");
}

} // namespace
