#include "builder/BuilderPlacement.h"
#include "builder/CoBuildTutorial.h"
#include "builder/CoShipBuilder.h"
#include "builder/CoTargetFlag.h"
#include "builder/CoTutorial.h"
#include "builder/StateAimAimPiece.h"
#include "builder/StateMaterialPiece.h"
#include "builder/TutorialState.h"

#include "LeftBarXml.h"
#include "SpriteTestData.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/WoThinker.h"
#include "physical/CoShapeSource.h"
#include "physical/ShapeConvexPoly.h"
#include "physical/ShapeMulti.h"
#include "flow/CoCamera.h"
#include "flow/CoDirector.h"
#include "flow/CoGame.h"
#include "platform/Input.h"
#include "platform/InputFocusGroup.h"
#include "render/Texture.h"
#include "render/WoGraphical.h"
#include "ship/CoPiece.h"
#include "ship/CoWeld.h"
#include "support/DirectorPhases.h"
#include "support/DrawnRects.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "ui/CoTutorialBox.h"
#include "ui/CoUiButton.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* kSquare = "<shapeSource><shape><convexPoly><vertices><entry>-20, -20</entry><entry>20, -20</entry>"
                      "<entry>20, 20</entry><entry>-20, 20</entry></vertices></convexPoly></shape></shapeSource>";

const char* const kBoxNames[] = {"firstLevelIntro", "firstLevelOpenGuns", "firstLevelGunGui", "aimShipArrow", "aimPiece",
                                 "materialIntro", "materialPiece", "materialPieceTip", "materialSelectGuns",
                                 "materialGun", "materialGunTip", "tierIntro", "tierTip",
                                 "builderPlaceGun", "builderPressGo"};

std::string at(float x, float y, bool child = false)
{
    const char* tag = child ? "childOffset" : "transform";
    return std::string("<placement><") + tag + "><translate>" + std::to_string(x) + ", " + std::to_string(y) +
           "</translate></" + tag + "></placement>";
}

std::string marker(const std::string& name, float x, float y)
{
    return "<go name=\"" + name + "\">" + at(x, y, true) + "</go>";
}

// A level built as the director builds it: the real ship builder made by the build state, with a
// left bar holding a gun tab, a gun tray (the fire gun first, then the pea gun and the cannon)
// and a resource display; the anchor objects beside the bar; a camera showing x 0 to 1920; the
// player's ship "ship" (root and one block) and "enemyShip000" with the pieces the tutorials
// point at; and the tutorial, named by each test.
class TutorialTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setTextureUploads(false); }

    TutorialTest()
    {
        SpriteTestData data;
        SpriteFileData d;
        d.image = data.frame(40, 40, Rgba{200, 200, 200, 255}, 20, 20);
        tree.putSprite("/t/block.png", d);
        std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        tree.put("proj/bin/data/assets/fonts/DejaVuSans.ttf", std::string(std::istreambuf_iterator<char>(font), {}));
        tree.putObjects("templs/game/game.xml", "<gos><go name=\"game\"><game/></go></gos>");
        tree.putObjects("templs/builder/tools/tools.xml", R"(<gos>
          <go name="grab"><placement/></go><go name="delete"><placement/></go>
          <go name="enemyEdit"><placement/></go><go name="eyeDrop"><placement/></go></gos>)");
        const std::string label = "<go name=\"label\"><placement/><renderLayer/><textRender><font>"
                                  "<face>/fonts/DejaVuSans.ttf</face></font></textRender></go>";
        std::string icons;
        for (const char* name : {"ballistic", "fire", "explosive", "crush"})
            icons += std::string("<go name=\"") + name + "\"><placement/><animator/></go>";
        tree.putObjects("templs/ui/builderHud/hud.xml",
                        "<gos><go name=\"tooltipResources\"><placement/>" + label + "</go>" +
                            "<go name=\"tooltipPiece\"><placement/>" + label + icons + "</go>" +
                            "<go name=\"tooltipGun\"><placement/>" + label +
                            "<go name=\"attachIcon\"><placement/></go></go></gos>");
        std::string damageIcons = "<gos>";
        for (const char* name : {"ballistic", "fire", "explosive", "crush"})
            damageIcons += std::string("<go name=\"") + name + "\"><placement/><animator/></go>";
        tree.putSwfTemplates("ui/builder/materialHint/damageTypeIcons/icons.xml", damageIcons + "</gos>");
        tree.putObjects("templs/tp/pieces.xml", std::string(R"(<gos>
          <go name="block"><placement/>)") + kSquare + R"(
            <body><collideBelong><entry>shipPhysical</entry></collideBelong></body>
            <renderLayer/><builderSaveable/><builderRivetable/><health><maxHp>100</maxHp></health>
            <piece><costMaterial>10</costMaterial><ringMenuLabel>block</ringMenuLabel></piece>
            <shipMaterial><name>wood</name></shipMaterial>
            <spriteSource><sprite>/t/block.png</sprite></spriteSource><spriteRender/><builderSelectable/></go>
          <go name="fireGun" templs="/templs/tp/block"><animator/><gun><hintDamageType>fire</hintDamageType></gun></go>
          <go name="peaGunLv0" templs="/templs/tp/block"><animator/><gun><hintDamageType>ballistic</hintDamageType></gun></go>
          <go name="cannonLv0" templs="/templs/tp/block"><animator/><gun><hintDamageType>explosive</hintDamageType></gun></go>
          <go name="flag"><placement/><targetFlag/></go>
          </gos>)");
        tree.putObjects("templs/ship/enemyIndicator/indicators.xml", R"(<gos>
          <go name="right"><placement><spaceName>ui</spaceName></placement><uiButton/></go>
          <go name="left"><placement><spaceName>ui</spaceName></placement><uiButton/></go></gos>)");
        // Each box with the outline the game draws around it.
        std::string boxes = "<gos>";
        for (const char* name : kBoxNames)
            boxes += std::string("<go name=\"") + name + "\"><placement><spaceName>ui</spaceName></placement>"
                     "<shapeSource/><tutorialBox/><go name=\"outline\"><placement><spaceName>ui</spaceName>"
                     "</placement><transformAttach><targetGo>parent</targetGo></transformAttach><shapeSource/></go></go>";
        tree.putObjects("templs/tutorial/boxes.xml", boxes + "</gos>");
        tree.putObjects("templs/ship/weld.xml", R"(<gos>
          <go name="weldJoint"><placement/><weldJoint/></go><go name="motorJoint"><placement/><revoluteJoint/></go>
          <go name="weld"><placement/><builderSaveable/><renderLayer/><transformAttach/>
            <weld><jointTempl>/templs/ship/weldJoint</jointTempl></weld></go>
          <go name="motor"><placement/><builderSaveable/><renderLayer/><transformAttach/>
            <weld><isPeg>true</isPeg><jointTempl>/templs/ship/motorJoint</jointTempl></weld></go></gos>)");
        tree.putObjects("templs/playerData/playerData.xml", "<gos><go name=\"playerData\"><playerData/></go></gos>");
        tree.putObjects("templs/tps/player/ship.xml", "<gos><go name=\"ship\"><filterGroupFamily><filterGroup>5"
                                                      "</filterGroup></filterGroupFamily></go></gos>");
    }
    ~TutorialTest() override
    {
        if (g_currentEnv)
            g_currentEnv->killAll();
        g_currentEnv = nullptr;
        for (auto& group : focusStack())
            group->m_handlers.clear();
        focusStack().clear();
        inputQueue.clear();
        pollInput();
    }

    // The builder with the left bar as the bar's own tests write it: the gun tray holds the fire
    // gun, the pea gun and the cannon, each on its slot; the resource display has a first bulb.
    void putBuilder()
    {
        using namespace leftBarXml;
        const std::string guns = slot("s0", -50, -100) + slot("s1", 0, -100) + slot("s2", 50, -100) +
                                 leftBarXml::trayPiece("t0", -50, -100, "/templs/tp/fireGun", "fireGun") +
                                 leftBarXml::trayPiece("t1", 0, -100, "/templs/tp/peaGunLv0", "peaGunLv0") +
                                 leftBarXml::trayPiece("t2", 50, -100, "/templs/tp/cannonLv0", "cannonLv0");
        const std::string display = leftBarXml::target("resourceDisplay", 0, 300, marker("attachBulb00", 40, 0), 2);
        tree.putObjects("templs/builder/shipBuilder.xml",
                        "<gos><go name=\"shipBuilder\"><placement><spaceName>ui</spaceName></placement><shipBuilder/>"
                        "<go name=\"hud\"><placement/><focusGroup/><uiDispatch/>"
                        "<go name=\"buildSpace\"><placement/><renderLayer/><shapeSource><shape><convexPoly><vertices>"
                        "<entry>240, 0</entry><entry>1920, 0</entry><entry>1920, 1080</entry><entry>240, 1080</entry>"
                        "</vertices></convexPoly></shape></shapeSource><uiTarget/></go>" +
                            marker("infoBox", 1500, 900) + marker("topCenter", 960, 0) +
                            marker("centerCenter", 960, 540) + marker("bottomRight", 1920, 1080) +
                            leftBarXml::bar(120, 540, "", guns, "", display) + "</go></go></gos>");
        tree.putObjects("templs/lbar/parts.xml", kBarParts);
    }

    // Loads the level with the tutorial of that name (none when empty) and more objects, and
    // shows x 0 to 1920 of it.
    void load(const std::string& tutorialName, const std::string& extra = "", float enemyX = 1400)
    {
        putBuilder();
        const std::string piece = "<go templs=\"/templs/tp/block\" name=\"";
        std::string level =
            "<gos><go name=\"camera\"><placement/><camera/></go>"
            "<go name=\"ship\"><placement/><ship/><gunManager/><resourceManager/><filterGroupFamily><filterGroup>5</filterGroup>"
            "</filterGroupFamily>" +
            piece + "root\">" + at(300, -300, true) + "</go>" + piece + "a\">" + at(340, -300, true) + "</go>" + shipExtra + "</go>" +
            "<go name=\"enemyShip000\"><placement/><ship/><filterGroupFamily><filterGroup>3</filterGroup>"
            "</filterGroupFamily>" +
            piece + "piece352\">" + at(enemyX, -300, true) + "</go>" + piece + "name1096\">" +
            at(enemyX + 40, -300, true) + "</go></go>" + extra;
        if (!tutorialName.empty())
            level += "<go name=\"tutorial\"><tutorial><tutorialName>" + tutorialName +
                     "</tutorialName></tutorial></go>";
        tree.putObjects("levels/t/level.xml", level + "</gos>");
        CoGame::loadLevel("/levels/t", {{"/playerShip", "/templs/tps/player"}}, nullptr);
        ASSERT_TRUE(g_currentEnv);
        if (CoCamera* cam = CoCamera::find(g_currentEnv.get()))
            cam->moveTo(Vec2(960, -300), 1, 0);
    }
    // The director enters its build state, which makes the ship builder.
    static void build() { DirectorPhases::director(g_currentEnv.get())->setStateByName("build"); }

    // A level object, or an object of the builder's hud for a path beginning "hud/".
    static GameObject* go(const std::string& path)
    {
        size_t cut = path.find('/');
        const std::string first = path.substr(0, cut);
        GameObject* o = first == "hud" && bar() ? bar()->m_parent : g_currentEnv->findGo("/levels/t/" + first);
        while (o && cut != std::string::npos) {
            size_t next = path.find('/', cut + 1);
            o = o->findChild(path.substr(cut + 1, next == std::string::npos ? std::string::npos : next - cut - 1));
            cut = next;
        }
        return o;
    }
    static CoShipBuilder* builder() { return CoShipBuilder::find(g_currentEnv.get()); }
    static GameObject* bar() { return g_currentEnv->findGoWithComponent("builderLeftBar"); }
    static CoTutorial* tutorial() { return componentOf<CoTutorial>(go("tutorial")); }
    // The live boxes of the tutorial.
    static std::vector<GameObject*> boxes()
    {
        std::vector<GameObject*> out;
        if (GameObject* t = go("tutorial"))
            t->collectWithComponent("tutorialBox", out);
        return out;
    }
    // The one live box, which must be made from that template.
    static CoTutorialBox* shown(const std::string& templName)
    {
        std::vector<GameObject*> live = boxes();
        EXPECT_EQ(live.size(), 1u) << templName;
        if (live.size() != 1)
            return nullptr;
        EXPECT_EQ(live[0]->templName(), templName);
        return componentOf<CoTutorialBox>(live[0]);
    }
    static GameObject* target(CoTutorialBox* box, size_t i = 0)
    {
        return box && box->m_targets.size() > i ? box->m_targets[i].get() : nullptr;
    }
    // Where a box placed against that object's "ui" point sits: the centre of its full bounds
    // at the point plus the offset, less half its size times the anchor.
    static Vec2 anchored(CoTutorialBox* box, GameObject* anchor, float ax, float ay, float ox, float oy)
    {
        const Vec2 p = goPosition(anchor) + Vec2(ox, oy);
        const float w = box->m_width + 2 * box->m_margin;
        const float h = box->m_height + 2 * box->m_margin;
        const Vec2 c = Vec2(box->m_width, box->m_height) * 0.5f;
        return Vec2(p.m[0] - c.m[0] - w / 2 * ax, p.m[1] - c.m[1] - h / 2 * ay);
    }
    static void frame(Vec2 pointer = Vec2(1800, 100))
    {
        pollInput();
        mousePosition = pointer;
        g_currentEnv->m_woThinker->think(1.0f / 60);
    }
    // One frame with the pointer over that point of the world "default".
    static void frameOver(Vec2 worldPoint) { frame(g_currentEnv->getWoGraphical("default")->toSpace("ui", worldPoint)); }
    static Vec2 worldOf(const std::string& path) { return goPosition(go(path)); }
    // Frames with the pointer resting on the resource display: the builder shows its information,
    // the tier tutorial's question is answered by it, and the next step shows.
    static void overDisplay()
    {
        for (int i = 0; i < 3; ++i)
            frame(goPosition(bar()->findChild("resourceDisplay")));
    }
    // A gun of that template put on the player's ship beside its block "a", welded to it as a drop
    // from the tray welds it; not welded, as a gun still held (a grab lets go of its welds).
    static GameObject* addGun(const std::string& templ, bool welded = true)
    {
        StrongPtr<GameObject> gun = g_currentEnv->findTempl("/templs/tp/" + templ)->instantiateChild(go("ship"), false);
        gun->getPlacement()->setTransform(makeTranslation(Vec2(376, -300)));
        gun->init();
        if (welded)
            BuilderPlacement::rebuildJoints(go("ship"));
        return gun.get();
    }
    // The player chooses the gun tab.
    static void pressTab(const char* tab = "tabGun")
    {
        componentOf<CoUiButton>(bar()->findDescendant(tab))->m_pressEvent->fire();
    }

    RenderTestTree tree;
    // More pieces of the player's ship.
    std::string shipExtra;
};

TEST_F(TutorialTest, ABeatenLevelHasNoTutorialAndNoneRunsWithoutABuilder)
{
    tree.putObjects("templs/levelInfos/levelInfos.xml",
                    "<gos><go name=\"stub\"/><go name=\"1-1\"><levelInfo><displayName>Alpha</displayName>"
                    "</levelInfo></go><go name=\"1-2\"><levelInfo><displayName>Big Fish</displayName></levelInfo>"
                    "</go></gos>");
    const struct {
        int lastLevel;
        bool kept;
    } cases[] = {{0, false}, {1, true}};
    for (const auto& c : cases) {
        tree.putObjects("templs/playerData/playerData.xml",
                        "<gos><go name=\"playerData\"><playerData><beatLevels><entry>alpha</entry></beatLevels>"
                        "<lastLevel>" + std::to_string(c.lastLevel) + "</lastLevel></playerData></go></gos>");
        // The progress saved by the case before is read before the template.
        std::filesystem::remove_all(tree.install() + "data/objects/save");
        std::filesystem::remove_all(tree.save() + "/objects");
        load("firstLevel", "<go name=\"levelLogic\"><levelLogic/></go>");
        EXPECT_EQ(go("tutorial") != nullptr && !go("tutorial")->isDestroyed(), c.kept) << c.lastLevel;
        // No builder yet: the tutorial waits and shows nothing.
        for (int i = 0; i < 3; ++i)
            frame();
        EXPECT_TRUE(boxes().empty());
        if (c.kept) {
            EXPECT_FALSE(tutorial()->m_state);
        }
        build();
        frame();
        EXPECT_EQ(boxes().size(), c.kept ? 1u : 0u) << c.lastLevel;
    }
}

// Try again, or the level entered anew, loads the level afresh: the steps the player answered in
// this run of the game are not asked again, the chain goes on from the first one not answered
// (past a tip about the answer to the step before); another level's tutorial, and a new game,
// start from the first step.
TEST_F(TutorialTest, AStepAnsweredIsNotAskedAgainWhenTheLevelIsPlayedAgain)
{
    tree.putObjects("templs/levelInfos/levelInfos.xml",
                    "<gos><go name=\"stub\"/><go name=\"1-1\"><levelInfo><displayName>Alpha</displayName>"
                    "</levelInfo></go><go name=\"1-2\"><levelInfo><displayName>Big Fish</displayName></levelInfo>"
                    "</go></gos>");
    auto playLevel = [&](int index, const std::string& tutorialName) {
        tree.putObjects("templs/playerData/playerData.xml", "<gos><go name=\"playerData\"><playerData><lastLevel>" +
                                                                std::to_string(index) +
                                                                "</lastLevel></playerData></go></gos>");
        std::filesystem::remove_all(tree.install() + "data/objects/save");
        std::filesystem::remove_all(tree.save() + "/objects");
        load(tutorialName, "<go name=\"levelLogic\"><levelLogic/></go>");
        build();
        frame();
    };
    CoTutorial::forgetAnswered();
    // The first level: the gun put on the ship answers the first step.
    playLevel(0, "firstLevel");
    ASSERT_TRUE(shown("firstLevelIntro"));
    addGun("fireGun");
    frame();
    frame();
    ASSERT_TRUE(shown("firstLevelGunGui"));
    EXPECT_EQ(CoTutorial::answeredSteps("alpha"), 1);
    // Played again (the ship's copy has no gun this time): the gun bulbs' box, not answered, at once.
    playLevel(0, "firstLevel");
    EXPECT_TRUE(shown("firstLevelGunGui"));
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(CoTutorial::answeredSteps("alpha"), 1);

    // The second level: the dial's question answered, its tip shown; then the tip answered too,
    // which counts once, however long the level goes on.
    playLevel(1, "tier");
    ASSERT_TRUE(shown("tierIntro"));
    overDisplay();
    ASSERT_TRUE(shown("tierTip"));
    EXPECT_EQ(CoTutorial::answeredSteps("bigFish"), 1);
    // Played again before the tip was answered: neither the question nor the tip about its answer
    // comes back.
    playLevel(1, "tier");
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_TRUE(boxes().empty());
    CoTutorial::forgetAnswered();
    playLevel(1, "tier");
    overDisplay();
    ASSERT_TRUE(shown("tierTip"));
    frameOver(worldOf("ship/a"));
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(CoTutorial::answeredSteps("bigFish"), 2);
    // Played again after both were answered: nothing is shown.
    playLevel(1, "tier");
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_TRUE(boxes().empty());

    // A new game starts from the first step.
    CoTutorial::forgetAnswered();
    playLevel(1, "tier");
    EXPECT_TRUE(shown("tierIntro"));

    // The material tutorial, played again once the enemy piece was pointed at: the tip about that
    // piece's icons, which the builder no longer shows, is passed too, and the steps after it ask.
    CoTutorial::forgetAnswered();
    playLevel(1, "material");
    pressTab("tabStructure");
    frame();
    ASSERT_TRUE(shown("materialPiece"));
    frameOver(worldOf("enemyShip000/piece352"));
    frameOver(worldOf("enemyShip000/piece352"));
    ASSERT_TRUE(shown("materialPieceTip"));
    // (The builder opens on the gun tray: the step that asks for it passes at once.)
    playLevel(1, "material");
    frame();
    EXPECT_TRUE(shown("materialGun"));
}

TEST_F(TutorialTest, FirstLevelPointsAtThePeaGunThenAtTheGunBulbUntilTheBattleIntro)
{
    load("firstLevel");
    build();
    frame();
    CoTutorialBox* intro = shown("firstLevelIntro");
    ASSERT_TRUE(intro);
    GameObject* pea = go("hud/leftBar/pieceTrayGun/t1");
    ASSERT_TRUE(pea);
    EXPECT_EQ(target(intro), pea);
    EXPECT_EQ(goPosition(intro->m_owner), anchored(intro, pea, 0, 1, 640, 0));

    frame();
    ASSERT_EQ(boxes().size(), 1u);
    // A gun taken from the tray and still held (it holds no weld yet) is not on the ship: the
    // step stays, as it does for a gun dropped loose.
    GameObject* gun = addGun("fireGun", false);
    builder()->select(gun);
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(shown("firstLevelIntro"), intro);
    // Dropped beside a block, welded to the ship: the step is answered.
    BuilderPlacement::rebuildJoints(go("ship"));
    ASSERT_TRUE(componentOf<CoPiece>(gun)->holdsWeld());
    frame();
    EXPECT_TRUE(boxes().empty());
    frame();
    CoTutorialBox* gunUi = shown("firstLevelGunGui");
    ASSERT_TRUE(gunUi);
    GameObject* bulb = bar()->findDescendant("attachBulb00");
    EXPECT_EQ(target(gunUi), bulb);
    EXPECT_EQ(goPosition(gunUi->m_owner), anchored(gunUi, go("hud/topCenter"), 0.5f, 0, 0, 216));
    // It stays, even once the gun is gone, until the battle intro begins.
    gun->kill();
    for (int i = 0; i < 5; ++i)
        frame();
    ASSERT_EQ(boxes().size(), 1u);
    StrongPtr<GameObject> last(boxes()[0]);
    StrongPtr<GameObject> tutorialGo(go("tutorial"));
    DirectorPhases::setPhase(g_currentEnv.get(), "battleIntro");
    frame();
    EXPECT_TRUE(last->isDestroyed());
    EXPECT_TRUE(tutorialGo->isDestroyed());
}

// The first box follows the tray the player has open: with the structure tray open the pea gun is
// hidden, and the box points at the gun tab until the gun tray is back.
TEST_F(TutorialTest, FirstLevelPointsAtTheGunTabWhileTheGunTrayIsClosed)
{
    load("firstLevel");
    build();
    frame();
    ASSERT_TRUE(shown("firstLevelIntro"));
    for (int round = 0; round < 2; ++round) {
        pressTab("tabStructure");
        frame();
        CoTutorialBox* tab = shown("firstLevelOpenGuns");
        ASSERT_TRUE(tab) << round;
        EXPECT_EQ(target(tab), bar()->findDescendant("tabGun"));
        EXPECT_EQ(goPosition(tab->m_owner), anchored(tab, bar()->findDescendant("tabGun"), -1, -1, 120, 40));
        frame();
        EXPECT_EQ(shown("firstLevelOpenGuns"), tab);
        pressTab();
        frame();
        CoTutorialBox* intro = shown("firstLevelIntro");
        ASSERT_TRUE(intro) << round;
        EXPECT_EQ(target(intro), go("hud/leftBar/pieceTrayGun/t1"));
    }
    // A gun on the ship ends the step whichever tray is open.
    pressTab("tabStructure");
    frame();
    addGun("fireGun");
    frame();
    EXPECT_TRUE(boxes().empty());
    frame();
    EXPECT_TRUE(shown("firstLevelGunGui"));
}

TEST_F(TutorialTest, AimFollowsTheRightIndicatorThenWaitsForAFlagThatFoundItsPiece)
{
    // The enemy in view: the first step hands over on entry, the piece box comes the next pass.
    load("aim");
    build();
    frame();
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(CoCamera::find(g_currentEnv.get())->m_rightIndicator);
    frame();
    CoTutorialBox* piece = shown("aimPiece");
    ASSERT_TRUE(piece);
    EXPECT_EQ(target(piece), go("enemyShip000/name1096"));
    // Open, its lower right corner hangs up and to the left of the piece, and goes along with it
    // as the view moves.
    WoGraphical* world = g_currentEnv->getWoGraphical("default");
    auto hangsUpLeft = [&](const char* view) {
        const Vec2 at = world->toSpace("ui", worldOf("enemyShip000/name1096")) + StateAimAimPiece::kUpLeft;
        const Vec2 corner = goPosition(piece->m_owner) + piece->m_boxMax;
        EXPECT_NEAR(corner.m[0], at.m[0], 0.5f) << view;
        EXPECT_NEAR(corner.m[1], at.m[1], 0.5f) << view;
    };
    for (int i = 0; i < 12; ++i)
        frame();
    hangsUpLeft("as the builder opens");
    CoCamera::find(g_currentEnv.get())->moveTo(Vec2(1100, -250), 1, 0);
    frame();
    hangsUpLeft("moved");

    // The enemy far to the right: the arrow box points at the indicator until the view gets there.
    load("aim", "", 4000);
    build();
    CoCamera* cam = CoCamera::find(g_currentEnv.get());
    frame();
    frame();
    ASSERT_TRUE(cam->m_rightIndicator);
    CoTutorialBox* arrow = shown("aimShipArrow");
    ASSERT_TRUE(arrow);
    EXPECT_EQ(target(arrow), cam->m_rightIndicator.get());
    EXPECT_EQ(goPosition(arrow->m_owner), anchored(arrow, go("hud/centerCenter"), 0.5f, 0.5f, 0, 0));
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(boxes().size(), 1u);
    cam->moveTo(Vec2(4000, -300), 1, 0);
    for (int i = 0; i < 3 && !cam->m_rightIndicator; ++i)
        frame();
    frame();
    frame();
    ASSERT_TRUE(shown("aimPiece"));

    // A flag that has not found its piece does not count; the first flag that has ends the chain.
    StrongPtr<GameObject> flag = g_currentEnv->findTempl("/templs/tp/flag")->instantiate(g_currentEnv->m_rootDir.get(), true);
    frame();
    EXPECT_EQ(boxes().size(), 1u);
    componentOf<CoTargetFlag>(flag.get())->attach(go("enemyShip000/piece352"));
    frame();
    EXPECT_TRUE(boxes().empty());
    frame();
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(tutorial()->m_nextState);
}

TEST_F(TutorialTest, MaterialWalksFromTheEnemyPieceToAnExplosiveGun)
{
    ErrorCapture errors;
    load("material");
    build();
    frame();
    pressTab("tabStructure");
    frame();
    CoTutorialBox* pieceBox = shown("materialPiece");
    ASSERT_TRUE(pieceBox);
    GameObject* enemyPiece = go("enemyShip000/piece352");
    EXPECT_EQ(target(pieceBox), enemyPiece);
    // Open, it hangs centred above the piece, and goes along with it as the view moves.
    WoGraphical* world = g_currentEnv->getWoGraphical("default");
    auto hangsAbove = [&](const char* view) {
        const Vec2 piece = world->toSpace("ui", worldOf("enemyShip000/piece352"));
        const Vec2 at = goPosition(pieceBox->m_owner);
        EXPECT_NEAR(at.m[0] + (pieceBox->m_boxMin.m[0] + pieceBox->m_boxMax.m[0]) / 2, piece.m[0], 0.5f) << view;
        EXPECT_NEAR(at.m[1] + pieceBox->m_boxMax.m[1], piece.m[1] - StateMaterialPiece::kAbove, 0.5f) << view;
    };
    for (int i = 0; i < 12; ++i)
        frame();
    hangsAbove("as the builder opens");
    CoCamera::find(g_currentEnv.get())->moveTo(Vec2(1100, -250), 1, 0);
    frame();
    hangsAbove("moved");
    // Its pointer comes straight down at the middle of the piece's picture as drawn on the screen
    // (a square on its centre) and, as drawn with its outline, hides none of it: it ends above the
    // picture with open sky between them that a player sees even in the smallest window the game
    // opens (640 x 480, three units to a pixel), and so near that it reads as pointing at the
    // piece: the sky between is less than a quarter of the picture's height.
    {
        const Rect piece = drawn::onScreen(enemyPiece);
        ASSERT_FALSE(piece.isEmpty());
        auto* multi = dynamic_cast<ShapeMulti*>(componentOf<CoShapeSource>(pieceBox->m_owner)->shape());
        ASSERT_TRUE(multi && multi->m_children.size() == 2u);
        auto* face = dynamic_cast<ShapeConvexPoly*>(multi->m_children[1].get());
        ASSERT_NE(face, nullptr);
        Vec2 tip(0, -1e9f);
        for (const Vec2& v : face->m_vertices)
            if (v.m[1] > tip.m[1])
                tip = v;
        tip = tip + goPosition(pieceBox->m_owner);
        EXPECT_NEAR(tip.m[0], piece.center().m[0], 0.5f);
        const drawn::Hint hint = drawn::hintOnScreen(pieceBox->m_owner);
        ASSERT_EQ(hint.pointers.size(), 1u);
        float drawnEnd = -1e9f;
        for (const Vec2& v : hint.pointers[0])
            drawnEnd = std::max(drawnEnd, v.m[1]);
        const float sky = piece.y0 - drawnEnd;
        EXPECT_GE(sky, 3.0f) << "the pointer as drawn ends at " << drawnEnd << ", the picture " << piece;
        EXPECT_LT(sky, piece.height() / 4) << "the pointer as drawn ends at " << drawnEnd << ", the picture " << piece;
    }
    CoCamera::find(g_currentEnv.get())->moveTo(Vec2(960, -300), 1, 0);
    frame();

    // Another piece's information does not advance; the marked piece's does.
    frameOver(worldOf("enemyShip000/name1096"));
    frame(goPosition(go("hud/topCenter")));
    EXPECT_TRUE(shown("materialPiece"));
    frameOver(worldOf("enemyShip000/piece352"));
    ASSERT_EQ(builder()->m_infoSubject.get(), enemyPiece);
    frameOver(worldOf("enemyShip000/piece352"));
    CoTutorialBox* tip = shown("materialPieceTip");
    ASSERT_TRUE(tip);
    GameObject* info = builder()->m_infoBox.get();
    ASSERT_EQ(tip->m_targets.size(), 2u);
    EXPECT_EQ(target(tip, 0), info->findChild("explosive"));
    EXPECT_EQ(target(tip, 1), info->findChild("crush"));

    // Off the piece onto empty space: the information stays, the tip goes.
    frameOver(Vec2(900, -600));
    EXPECT_EQ(builder()->m_infoSubject.get(), enemyPiece);
    EXPECT_TRUE(boxes().empty());
    frame();
    CoTutorialBox* tab = shown("materialSelectGuns");
    ASSERT_TRUE(tab);
    EXPECT_EQ(target(tab), bar()->findDescendant("tabGun"));
    frame();
    EXPECT_EQ(boxes().size(), 1u);
    GameObject* tray = bar()->findDescendant("pieceTrayGun");
    EXPECT_FALSE(tray->isActiveInTree());
    pressTab();
    frame();
    EXPECT_TRUE(boxes().empty());
    frame();
    CoTutorialBox* gunTray = shown("materialGun");
    ASSERT_TRUE(gunTray);
    EXPECT_EQ(target(gunTray), tray);

    // The fire gun in the tray does not advance; the cannon does.
    builder()->showInfo(tray->findChild("t0"), CoShipBuilder::kInfoTrayPiece);
    frame();
    frame();
    EXPECT_TRUE(shown("materialGun"));
    builder()->showInfo(tray->findChild("t2"), CoShipBuilder::kInfoTrayPiece);
    frame();
    frame();
    CoTutorialBox* gunTip = shown("materialGunTip");
    ASSERT_TRUE(gunTip);
    EXPECT_EQ(target(gunTip), builder()->m_infoBox->findChild("attachIcon"));

    // A ballistic gun does not end it; an explosive one does, and no box follows.
    addGun("peaGunLv0");
    frame();
    frame();
    EXPECT_TRUE(shown("materialGunTip"));
    addGun("cannonLv0");
    frame();
    EXPECT_TRUE(boxes().empty());
    frame();
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(errors.count(), 0u) << errors.messages().front();
}

TEST_F(TutorialTest, MaterialOpenTrayIsPassedInOnePassAndAMissingPlayerIsLogged)
{
    load("material");
    build();
    pressTab();
    frame();
    frame();
    frameOver(worldOf("enemyShip000/piece352"));
    frameOver(worldOf("enemyShip000/piece352"));
    ASSERT_TRUE(shown("materialPieceTip"));
    frameOver(Vec2(900, -600));
    // The gun-tab step: its box is made and removed within its first pass.
    int made = 0;
    // Owned by another object: a handler holds its owner.
    go("tutorial")->m_childAdded.connect(go("enemyShip000"), [&made](GameObject*) { return ++made > 0; });
    frame();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(boxes().empty());
    frame();
    ASSERT_TRUE(shown("materialGun"));
    builder()->showInfo(bar()->findDescendant("t1"), CoShipBuilder::kInfoTrayPiece);
    frame();
    frame();
    ASSERT_TRUE(shown("materialGunTip"));

    LogRecorder log("tut");
    go("ship")->kill();
    frame();
    frame();
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"can't find player", "can't find player"}));
    EXPECT_TRUE(shown("materialGunTip"));
}

// The tip points into the resource information, shown while the pointer rests on the display:
// both go with the pointer, whether it moves onto empty sky or onto a piece (whose information
// then shows).
TEST_F(TutorialTest, TheTierTipAndTheResourceInformationGoWithThePointer)
{
    const struct {
        const char* name;
        bool toPiece;
    } cases[] = {{"onto empty sky", false}, {"onto a piece", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load("tier");
        build();
        frame();
        CoTutorialBox* intro = shown("tierIntro");
        ASSERT_TRUE(intro);
        GameObject* display = bar()->findChild("resourceDisplay");
        EXPECT_EQ(target(intro), display);
        EXPECT_EQ(goPosition(intro->m_owner), anchored(intro, go("hud/centerCenter"), 0.5f, 0.5f, 0, 0));

        overDisplay();
        CoTutorialBox* tip = shown("tierTip");
        ASSERT_TRUE(tip);
        EXPECT_EQ(target(tip), builder()->m_infoBox.get());
        EXPECT_EQ(goPosition(tip->m_owner), anchored(tip, go("hud/topCenter"), 0.5f, 0, 0, 108));
        // While the pointer rests on the display, its information and the tip stay.
        for (int i = 0; i < 3; ++i)
            frame(goPosition(display));
        EXPECT_TRUE(shown("tierTip"));
        EXPECT_TRUE(builder()->infoShown());
        EXPECT_EQ(builder()->m_infoSubject.get(), display);

        for (int i = 0; i < 2; ++i)
            frameOver(c.toPiece ? worldOf("ship/a") : Vec2(900, -600));
        EXPECT_TRUE(boxes().empty());
        if (c.toPiece) {
            EXPECT_EQ(builder()->m_infoSubject.get(), go("ship/a"));
            EXPECT_TRUE(builder()->infoShown());
        } else {
            EXPECT_FALSE(builder()->infoShown());
        }
        // Nothing comes back while the pointer stays away.
        for (int i = 0; i < 3; ++i)
            frameOver(Vec2(900, -600));
        EXPECT_TRUE(boxes().empty());
        EXPECT_FALSE(builder()->infoShown());
    }
}

TEST_F(TutorialTest, DataFaultsAreReportedAndTheTutorialGoesOn)
{
    // An unknown name: one report, and the tutorial stays idle until the build is over.
    {
        ErrorCapture errors;
        load("FirstLevel");
        build();
        for (int i = 0; i < 3; ++i)
            frame();
        EXPECT_EQ(errors.messages(), std::vector<std::string>{"Invalid tutorial <FirstLevel>"});
        EXPECT_FALSE(tutorial()->m_state);
        EXPECT_TRUE(boxes().empty());
        StrongPtr<GameObject> t(go("tutorial"));
        DirectorPhases::setPhase(g_currentEnv.get(), "battleIntro");
        frame();
        EXPECT_TRUE(t->isDestroyed());
    }
    // Missing targets of the aim and material chains: their own reports, the box without a target.
    const struct {
        const char* name;
        const char* box;
        const char* report;
    } cases[] = {{"aim", "aimPiece", "Cannont find aim tutorial target"},
                 {"material", "materialPiece", "Cannont find material tutorial target"}};
    for (const auto& c : cases) {
        ErrorCapture errors;
        load(c.name);
        go("enemyShip000/piece352")->kill();
        go("enemyShip000/name1096")->kill();
        build();
        frame();
        frame();
        CoTutorialBox* box = shown(c.box);
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->m_targets.empty());
        EXPECT_EQ(errors.messages(), std::vector<std::string>{c.report});
    }
    // No pea gun in the tray, no anchor objects, no box template: each reported, nothing made
    // from nothing, and the chain still moves on.
    {
        ErrorCapture errors;
        tree.putObjects("templs/tutorial/boxes.xml",
                        "<gos><go name=\"firstLevelIntro\"><placement><spaceName>ui</spaceName></placement>"
                        "<shapeSource/><tutorialBox/></go></gos>");
        load("firstLevel");
        build();
        bar()->findDescendant("t1")->kill();
        go("hud/topCenter")->kill();
        frame();
        CoTutorialBox* intro = shown("firstLevelIntro");
        ASSERT_TRUE(intro);
        EXPECT_TRUE(intro->m_targets.empty());
        addGun("peaGunLv0");
        frame();
        frame();
        EXPECT_TRUE(boxes().empty());
        EXPECT_EQ(errors.messages(), (std::vector<std::string>{"Cannot find tutorial target peaGunLv0",
                                                               "Cannot find tutorial box anchor peaGunLv0",
                                                               "Cannot find tutorial box template "
                                                               "/templs/tutorial/firstLevelGunGui"}));
    }
}

// The scripted build tutorial's steps, called directly on a level with a hud: its start button
// and the corner its boxes hang from.
TEST_F(TutorialTest, BuildTutorialAnnouncesItselfAndItsScriptedStepsRunWhenCalled)
{
    LogRecorder log;
    // The marked piece of the player's ship, welded to nothing yet.
    shipExtra = "<go templs=\"/templs/tp/block\" name=\"piece27\">" + at(260, -300, true) + "</go>";
    load("", "<go name=\"hud\"><placement><spaceName>ui</spaceName></placement>" + marker("topRight", 1920, 0) +
                 "<go name=\"panel\"><placement/><go name=\"buttonStartBattle\">" + at(1700, 1000, true) +
                 "<uiButton/>" + marker("label", 0, 0) + "</go></go></go>"
                 "<go name=\"weld\"><placement/><weld/></go>"
                 "<go name=\"buildTutorial\"><buildTutorial/></go>");
    GameObject* tutorialGo = go("buildTutorial");
    auto* build = componentOf<CoBuildTutorial>(tutorialGo);
    ASSERT_TRUE(build);
    EXPECT_TRUE(log.contains("CoBuildTutorial: CoBuildTutorial"));
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(build->m_step, 0);
    EXPECT_FALSE(build->m_box);

    GameObject* marked = go("ship/piece27");
    log.clear();
    build->enterGunplace();
    EXPECT_EQ(log.lines(), std::vector<std::string>{"CoBuildTutorial.enterGunplace: enter"});
    EXPECT_EQ(build->m_step, 1);
    ASSERT_TRUE(build->m_box);
    StrongPtr<GameObject> gunBox = build->m_box;
    EXPECT_EQ(gunBox->templName(), "builderPlaceGun");
    auto* box = componentOf<CoTutorialBox>(gunBox.get());
    EXPECT_EQ(target(box), marked);
    EXPECT_EQ(goPosition(gunBox.get()), anchored(box, go("hud/topRight"), 1, -1, -200, 200));

    build->updateGunPlace();
    EXPECT_EQ(build->m_step, 1);
    GameObject* gun = addGun("peaGunLv0");
    auto* weld = componentOf<CoWeld>(go("weld"));
    weld->addPiece(marked);
    weld->addPiece(gun);
    ASSERT_EQ(componentOf<CoPiece>(marked)->getWelds().size(), 1u);
    build->updateGunPlace();
    EXPECT_TRUE(gunBox->isDestroyed());
    EXPECT_EQ(build->m_step, 2);
    ASSERT_TRUE(build->m_box);
    EXPECT_EQ(build->m_box->templName(), "builderPressGo");
    GameObject* label = go("hud/panel/buttonStartBattle/label");
    box = componentOf<CoTutorialBox>(build->m_box.get());
    EXPECT_EQ(target(box), label);
    EXPECT_EQ(goPosition(build->m_box.get()), anchored(box, label, 1, 1, -200, -100));

    StrongPtr<GameObject> goBox = build->m_box;
    StrongPtr<GameObject> keep(tutorialGo);
    componentOf<CoUiButton>(go("hud/panel/buttonStartBattle"))->m_pressEvent->fire();
    EXPECT_TRUE(goBox->isDestroyed());
    EXPECT_TRUE(keep->isDestroyed());
}

TEST_F(TutorialTest, BuildTutorialStepsLogWhatTheyMissAndUseNothingMissing)
{
    load("", "<go name=\"buildTutorial\"><buildTutorial/></go>");
    auto* build = componentOf<CoBuildTutorial>(go("buildTutorial"));
    LogRecorder log;
    build->enterGunplace();
    build->updateGunPlace();
    build->enterPressGo();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "CoBuildTutorial.enterGunplace: enter", "CoBuildTutorial.enterGunplace: !target",
                               "CoBuildTutorial.enterGunplace: !hud", "CoBuildTutorial.updateGunPlace: !target",
                               "CoBuildTutorial.enterPressGo: enter", "CoBuildTutorial.updateGunPlace: !hud"}));
    // The box is made even without a target or an anchor.
    EXPECT_TRUE(build->m_box);
    EXPECT_EQ(build->m_step, 2);

    go("ship")->kill();
    log.clear();
    build->updateGunPlace();
    EXPECT_EQ(log.lines(), std::vector<std::string>{"CoBuildTutorial.updateGunPlace: !playerShip"});
}

} // namespace
