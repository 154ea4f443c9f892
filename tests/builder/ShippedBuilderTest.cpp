// The game's own builder data, built as a first start does: the shipped builder over the first
// level's ship, its panels with their art and wording, and the go button.
#include "app/MainLoop.h"
#include "builder/CoBuilderSelectable.h"
#include "builder/CoShipBuilder.h"
#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "core/WoThinker.h"
#include "flow/CoCutscene.h"
#include "flow/CoGame.h"
#include "flow/LevelScript.h"
#include "physical/WoPhysical.h"
#include "platform/Config.h"
#include "platform/Input.h"
#include "platform/Localize.h"
#include "render/CoTextRender.h"
#include "render/WoGraphical.h"
#include "ui/CoUiButton.h"

#include "support/DevTreeCopy.h"
#include "support/ErrorCapture.h"
#include "support/GlStart.h"

#include <gtest/gtest.h>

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
        if (currentEnv)
            currentEnv->killAll();
        currentEnv = nullptr;
        g_config = nullptr;
        forgetLevelScripts();
        delete s_errors;
        delete s_tree;
    }
    static CoGame* game() { return CoGame::find(currentEnv.get()); }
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
    auto* cutscene = componentOf<CoCutscene>(currentEnv->findGo("/levels/cutscenes/base"));
    ASSERT_NE(cutscene, nullptr);
    cutscene->onSkipPressed();
    for (int i = 0; i < 9 && game()->m_nextLevel.empty(); ++i)
        currentEnv->m_woThinker->think(0.25f);
    mainLoop().runFrame();
    GameObject* ship = currentEnv->findGo("/activeLevel/ship");
    ASSERT_NE(ship, nullptr);

    GoTempl* templ = currentEnv->findTempl("/templs/builder/shipBuilder");
    ASSERT_NE(templ, nullptr);
    StrongPtr<GameObject> builderGo = templ->instantiate(currentEnv->getEnvDir("/activeLevel"), true);
    CoShipBuilder* builder = componentOf<CoShipBuilder>(builderGo.get());
    ASSERT_NE(builder, nullptr);
    GameObject* piece = ship->findChild("block2");
    ASSERT_NE(piece, nullptr);
    mousePosition = currentEnv->getWoGraphical("default")->toSpace("ui", goPosition(piece));
    currentEnv->m_woThinker->think(1.0f / 60);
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
        GoTempl* gunTempl = currentEnv->findTempl(std::string("/templs/ship/pieces/guns/") + gun);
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

    // Whole frames draw the builder.
    for (int i = 0; i < 3; ++i)
        mainLoop().runFrame();
    for (const std::string& m : errors.messages())
        ADD_FAILURE() << m;

    currentEnv->woPhysical()->m_active = false;
    builderGo->kill();
    EXPECT_TRUE(currentEnv->woPhysical()->isActive());
}

} // namespace
