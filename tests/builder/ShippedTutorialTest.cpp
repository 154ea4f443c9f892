// The first level's tutorial over the game's own data, built as a first start does: its box
// shows its wording, points at the gun bulb, and leaves the tray, the build space beside the ship
// and the go button free for the pointer. Every hint box of the game holds its text's lines and
// takes its outline and text along when a tutorial places it.
#include "app/MainLoop.h"
#include "builder/CoBuilderLeftBar.h"
#include "builder/CoShipBuilder.h"
#include "builder/CoTutorial.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "core/WoThinker.h"
#include "effects/CoShapeRenderFill.h"
#include "flow/CoCutscene.h"
#include "flow/CoGame.h"
#include "flow/LevelScript.h"
#include "physical/CoShapeSource.h"
#include "platform/Config.h"
#include "platform/Input.h"
#include "platform/Localize.h"
#include "platform/Screen.h"
#include "render/CoTextRender.h"
#include "render/Font.h"
#include "render/RenderManager.h"
#include "render/WoGraphical.h"
#include "ui/CoTutorialBox.h"
#include "ui/CoUiButton.h"
#include "ui/CoUiDispatch.h"

#include "support/DevTreeCopy.h"
#include "support/ErrorCapture.h"
#include "support/GlStart.h"
#include "support/GameTeardown.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

class ShippedTutorialTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_tree = new MountedDevTreeCopy(HV_SOURCE_DIR);
        startGl({.dataBuild = true});
    }
    static void TearDownTestSuite()
    {
        letGoOfTheGame();
        delete s_tree;
    }
    static CoGame* game() { return CoGame::find(g_currentEnv.get()); }
    static std::vector<GameObject*> boxes(GameObject* tutorial)
    {
        std::vector<GameObject*> out;
        tutorial->collectWithComponent("tutorialBox", out);
        return out;
    }
    static std::string shown(GameObject* box)
    {
        auto* text = componentOf<CoTextRender>(box->findChild("label"));
        return text ? localize(text->m_text, &text->m_variables) : std::string("<no label>");
    }
    // Whether the box's drawn rectangle holds the "ui" point.
    static bool covers(GameObject* box, const Vec2& p)
    {
        auto* b = componentOf<CoTutorialBox>(box);
        const Vec2 lo = goPosition(box) + b->m_boxMin;
        const Vec2 hi = goPosition(box) + b->m_boxMax;
        return p.m[0] >= lo.m[0] && p.m[0] <= hi.m[0] && p.m[1] >= lo.m[1] && p.m[1] <= hi.m[1];
    }
    // Whether every triangle the box and its outline draw lands inside the window's picture: each
    // vertex as the shape fills send it (the placement as drawn, the "ui" world's view, the
    // projection), then into window pixels through the letterboxed viewport. Where not, says where.
    static bool drawnOnScreen(GameObject* box, std::string* where)
    {
        const Mat4 view = renderManager()->m_projection * g_currentEnv->getWoGraphical("ui")->viewMatrix();
        const uint8_t color[4] = {255, 255, 255, 255};
        int drawn = 0;
        for (GameObject* part : {box, box->findChild("outline")}) {
            auto* source = part ? componentOf<CoShapeSource>(part) : nullptr;
            if (!source || !source->shape() || !part->getPlacement() || !part->hasComponent("shapeRenderFill")) {
                *where = "nothing drawn for " + (part ? part->templName() : std::string("the outline"));
                return false;
            }
            const Mat4 m = view * Mat4::fromAffine2D(part->getPlacement()->parallaxedTransform());
            int count = 0;
            appendShapeTriangles(m, source->shape(), color, &count, nullptr);
            std::vector<MainVertex> vertices(static_cast<size_t>(count));
            count = 0;
            appendShapeTriangles(m, source->shape(), color, &count, vertices.data());
            drawn += count;
            for (const MainVertex& v : vertices) {
                const float x = viewportRect.x + (v.x + 1) / 2 * viewportRect.width;
                const float y = viewportRect.y + (1 - v.y) / 2 * viewportRect.height;
                if (x < viewportRect.x || x > viewportRect.x + viewportRect.width || y < viewportRect.y ||
                    y > viewportRect.y + viewportRect.height) {
                    *where = part->templName() + " draws at window pixel (" + std::to_string(x) + ", " +
                             std::to_string(y) + ")";
                    return false;
                }
            }
        }
        if (drawn == 0)
            *where = "no triangles";
        return drawn > 0;
    }
    static void think() { g_currentEnv->m_woThinker->think(1.0f / 60); }

    static MountedDevTreeCopy* s_tree;
};
MountedDevTreeCopy* ShippedTutorialTest::s_tree;

TEST_F(ShippedTutorialTest, TheFirstLevelsTutorialPointsTheWayAndBlocksNothing)
{
    ErrorCapture errors;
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
    GameObject* tutorial = g_currentEnv->findGo("/activeLevel/tutorial");
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(componentOf<CoTutorial>(tutorial)->m_tutorialName, "firstLevel");
    EXPECT_TRUE(boxes(tutorial).empty());

    // The builder is made here, not by the director after its intro and dialogue.
    if (GameObject* director = g_currentEnv->findGoWithComponent("director"))
        director->kill();
    StrongPtr<GameObject> builderGo = g_currentEnv->findTempl("/templs/builder/shipBuilder")
                                          ->instantiate(g_currentEnv->getEnvDir("/activeLevel"), true);
    GameObject* root = ship->findChild("block2");
    ASSERT_NE(root, nullptr);
    const Vec2 beside = g_currentEnv->getWoGraphical("default")->toSpace("ui", goPosition(root) + Vec2(150, 0));
    mousePosition = beside;
    GameObject* barGo = g_currentEnv->findGoWithComponent("builderLeftBar");
    ASSERT_NE(barGo, nullptr);
    auto* bar = componentOf<CoBuilderLeftBar>(barGo);
    const CoBuilderLeftBar::TraySlot* pea = nullptr;
    for (const auto& s : bar->m_slots)
        if (s.pieceGo->templName() == "peaGunLv0")
            pea = &s;
    ASSERT_NE(pea, nullptr);

    // The starting ship has no gun: the first box points at the pea gun in the tray and stays
    // until a gun is on the ship.
    think();
    std::vector<GameObject*> shownBoxes = boxes(tutorial);
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0]->templName(), "firstLevelIntro");
    EXPECT_EQ(shown(shownBoxes[0]).find("$("), std::string::npos) << shown(shownBoxes[0]);
    auto* introBox = componentOf<CoTutorialBox>(shownBoxes[0]);
    ASSERT_EQ(introBox->m_targets.size(), 1u);
    EXPECT_EQ(introBox->m_targets[0].get(), pea->pieceGo.get());
    // Opened, it stays, drawn whole on the screen.
    for (int i = 0; i < 15; ++i)
        think();
    EXPECT_EQ(boxes(tutorial), shownBoxes);
    std::string where;
    EXPECT_TRUE(drawnOnScreen(shownBoxes[0], &where)) << where;

    // A gun put on the ship: the pea gun's box gives way in the next pass and the gun bulb's box
    // comes the pass after.
    StrongPtr<GameObject> gun = g_currentEnv->findTempl("/templs/ship/pieces/guns/peaGunLv0")->instantiateChild(ship, false);
    ASSERT_TRUE(gun);
    gun->getPlacement()->setTransform(makeTranslation(goPosition(ship) + Vec2(0, -100)));
    gun->init();
    think();
    EXPECT_TRUE(boxes(tutorial).empty());
    think();
    shownBoxes = boxes(tutorial);
    ASSERT_EQ(shownBoxes.size(), 1u);
    GameObject* bulbBox = shownBoxes[0];
    EXPECT_EQ(bulbBox->templName(), "firstLevelGunGui");
    EXPECT_EQ(shown(bulbBox).find("$("), std::string::npos) << shown(bulbBox);
    auto* box = componentOf<CoTutorialBox>(bulbBox);
    ASSERT_EQ(box->m_targets.size(), 1u);
    EXPECT_EQ(box->m_targets[0].get(), barGo->findDescendant("attachBulb00"));

    // The box keeps clear of the pea gun's slot, the space beside the ship and the go button, and
    // it takes no pointer: over the box the build space is what the pointer is over.
    for (int i = 0; i < 30; ++i)
        think();
    EXPECT_TRUE(drawnOnScreen(bulbBox, &where)) << where;
    GameObject* goButton = builderGo->findDescendant("goButton");
    for (const Vec2& p : {goPosition(pea->slotGo.get()), beside, goPosition(goButton)})
        EXPECT_FALSE(covers(bulbBox, p)) << p.m[0] << ", " << p.m[1];
    auto* dispatch = componentOf<CoUiDispatch>(builderGo->findDescendantWithComponent("uiDispatch"));
    mousePosition = goPosition(bulbBox) + (box->m_boxMin + box->m_boxMax) * 0.5f;
    think();
    EXPECT_EQ(dispatch->m_hoveredGo.get(), builderGo->findDescendant("buildSpace"));

    // Over the pea gun's slot the pointer finds the slot, and the box stays.
    mousePosition = goPosition(pea->slotGo.get());
    think();
    EXPECT_EQ(dispatch->m_hoveredGo.get(), pea->slotGo.get());
    EXPECT_EQ(boxes(tutorial), std::vector<GameObject*>{bulbBox});
    for (const std::string& m : errors.messages())
        EXPECT_EQ(m.find("utorial"), std::string::npos) << m;
}

TEST_F(ShippedTutorialTest, EveryHintHoldsItsLinesAndTakesItsTextAlongWhenPlaced)
{
    ErrorCapture errors;
    if (!g_currentEnv)
        mainLoop().runFrame();
    ASSERT_TRUE(g_currentEnv);
    TemplDir* hints = g_currentEnv->findTemplDir("/templs/tutorial");
    ASSERT_NE(hints, nullptr);
    int checked = 0;
    hints->forEachTempl([&](const std::string& name, StrongPtr<GoTempl> templ) {
        SCOPED_TRACE(name);
        StrongPtr<GameObject> go = templ->instantiate(g_currentEnv->m_rootDir.get(), true);
        auto* box = componentOf<CoTutorialBox>(go.get());
        GameObject* label = go->findChild("label");
        GameObject* outline = go->findChild("outline");
        auto* text = componentOf<CoTextRender>(label);
        ASSERT_TRUE(box && text && text->m_font && outline);
        ++checked;

        // The text runs from the content area's top-left corner; each of its lines fits the
        // width, so nothing wraps, and all of them fit the height.
        EXPECT_EQ(text->m_xAlign, -1);
        EXPECT_EQ(text->m_yAlign, -1);
        const std::string shown = localize(text->m_text, &text->m_variables);
        EXPECT_EQ(shown.find("$("), std::string::npos) << shown;
        EXPECT_EQ(shown.find('\\'), std::string::npos) << shown;
        std::istringstream lines(shown);
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count)
            EXPECT_LE(text->m_font->measure(line, false).m[0], box->m_width) << line;
        const float lineHeight = text->m_font->measure("Ag", false).m[1];
        EXPECT_LE(float(count) * lineHeight, box->m_height) << count << " lines of " << lineHeight;

        // Placed after it is made, as the tutorials place their boxes: the text and the outline go
        // with the box.
        componentOf<CoPlacement>(go.get())->setTransform(makeTranslation(Vec2(700, 300)));
        for (GameObject* part : {label, outline}) {
            EXPECT_FLOAT_EQ(goPosition(part).m[0], 700.0f) << part->templName();
            EXPECT_FLOAT_EQ(goPosition(part).m[1], 300.0f) << part->templName();
        }
        go->kill();
    });
    EXPECT_GE(checked, 12);
    EXPECT_TRUE(errors.messages().empty()) << errors.messages().front();
}

// A strings-file value of several lines writes them as continuation lines: a backslash-n in a value
// would show as a plain "n" (the expander keeps the character after a backslash).
TEST_F(ShippedTutorialTest, NoStringsFileValueWritesALineBreakAsBackslashN)
{
    std::ifstream in(HV_SOURCE_DIR "/assets/text/enStrings.txt");
    ASSERT_TRUE(in);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        EXPECT_EQ(line.find("\\n"), std::string::npos) << "enStrings.txt:" << number << ": " << line;
    }
    EXPECT_GT(number, 50);
}

} // namespace
