/*
 * Tests the ship builder and the pieces around it: switching tools with held keys, the hover mark
 * and info box, picking through the builder's own controls, finding the player ship, reporting
 * missing parts, the resource and piece panels, the material icon table, the highlight modes and
 * tints, tray pieces in enemy edit mode and the Go button. The fixture writes every template into
 * an in-memory tree. load() then builds a level from it and makes the loaded environment current.
 * Each frame() polls input, places the pointer and runs one think step of the world thinker, so
 * load() must come before any frame. The destructor resets the process-wide environment, keys,
 * focus stack and input queue so the next test starts clean.
 */
#include "builder/CoBuilderHudButtonGo.h"
#include "builder/CoBuilderSelectable.h"
#include "builder/CoBuilderTrayPiece.h"
#include "builder/CoShipBuilder.h"

#include "AnimProbe.h"
#include "SpriteTestData.h"
#include "base/Log.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/WoThinker.h"
#include "flow/CoDirector.h"
#include "flow/CoGame.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "physical/CoFilterGroupFamily.h"
#include "physical/WoPhysical.h"
#include "platform/Input.h"
#include "platform/InputFocusGroup.h"
#include "render/CoSpriteRender.h"
#include "render/CoTextRender.h"
#include "render/Texture.h"
#include "render/WoGraphical.h"
#include "ship/CoResourceManager.h"
#include "support/DirectorPhases.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "ui/CoUiButton.h"
#include "ui/CoUiDispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The builder's template up to its hud's first child, the build space (a pointer target over the
// whole screen); a test adds the hud's other children and closes the three objects.
const char* kBuilderHead = R"(<gos>
  <go name="shipBuilder"><placement><spaceName>ui</spaceName></placement><shipBuilder/>
    <go name="hud"><placement/><focusGroup/><uiDispatch/>
      <go name="buildSpace"><placement/><renderLayer/>
        <shapeSource><shape><convexPoly><vertices><entry>0, 0</entry><entry>1920, 0</entry>
          <entry>1920, 1080</entry><entry>0, 1080</entry></vertices></convexPoly></shape></shapeSource>
        <uiTarget/></go>)";

// A 40 x 40 square centred on the origin, the same size as the sprite frame the constructor stores
// for pieces, so a piece's shape and its picture cover the same area.
const char* kSquare = "<shapeSource><shape><convexPoly><vertices><entry>-20, -20</entry><entry>20, -20</entry>"
                      "<entry>20, 20</entry><entry>-20, 20</entry></vertices></convexPoly></shape></shapeSource>";

// A level object's placement; a child's goes by its offset from its parent.
std::string at(float x, float y, bool child = false)
{
    // Top-level objects get an absolute transform and children an offset from their parent. For
    // example, at(200, 100, true) gives "<placement><childOffset><translate>200.000000,
    // 100.000000</translate></childOffset></placement>", since std::to_string prints six decimals.
    const char* tag = child ? "childOffset" : "transform";
    return std::string("<placement><") + tag + "><translate>" + std::to_string(x) + ", " + std::to_string(y) +
           "</translate></" + tag + "></placement>";
}

// A builder like the shipped one, tools with a placement only, the info panels with probes on
// their icons, pieces with a 40 x 40 opaque picture, and the player ship "/playerShip/ship".
class ShipBuilderTest : public ::testing::Test {
protected:
    // Set once for the whole suite, before any constructor below stores sprites.
    static void SetUpTestSuite() { setTextureUploads(false); }

    ShipBuilderTest()
    {
        // One 40 x 40 frame of a single opaque colour, stored at the path every piece template's
        // spriteSource names.
        SpriteTestData data;
        SpriteFileData d;
        d.image = data.frame(40, 40, Rgba{200, 200, 200, 255}, 20, 20);
        tree.putSprite("/t/block.png", d);
        tree.putObjects("templs/game/game.xml", "<gos><go name=\"game\"><game/></go></gos>");
        // The panels sit at offset (1000, 900) under the hud, and the info box placeholder sits at
        // (300, 50) under the panels. Since the builder and the hud have no offset of their own,
        // the box lands at (1300, 950) on the ui screen, which the hover and gun-icon tests check.
        tree.putObjects("templs/builder/shipBuilder.xml", std::string(kBuilderHead) + R"(
              <go name="panels"><placement><childOffset><translate>1000, 900</translate></childOffset></placement>
                <go name="infoBox"><placement><childOffset><translate>300, 50</translate></childOffset></placement></go>
              </go>
            </go>
          </go></gos>)");
        // Four tools, each only a placement; setTool picks one by template name, and an unknown
        // name gets its own test.
        tree.putObjects("templs/builder/tools/tools.xml", R"(<gos>
          <go name="grab"><placement/></go><go name="delete"><placement/></go>
          <go name="enemyEdit"><placement/></go><go name="eyeDrop"><placement/></go></gos>)");
        // If the system font cannot be opened, the stream iterators read nothing and the stored
        // asset is an empty string.
        std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        tree.put("proj/bin/data/assets/fonts/DejaVuSans.ttf", std::string(std::istreambuf_iterator<char>(font), {}));
        // Every panel gets a child named "label"; label() and var() find it by that name to read
        // the panel's text and variables.
        const std::string label = "<go name=\"label\"><placement/><renderLayer/><textRender><font>"
                                  "<face>/fonts/DejaVuSans.ttf</face></font></textRender></go>";
        std::string icons;
        // The four damage-type icons, each with a probe that records animation requests. Their
        // order matches the names array of the material icon test.
        for (const char* name : {"ballistic", "fire", "explosive", "crush"})
            icons += std::string("<go name=\"") + name + "\"><placement/><animator/><animProbe/></go>";
        // The three info panels the builder makes: resources, piece (with the icons) and gun. The
        // gun panel's "attachIcon" sits at (-40, 25) from the panel, which is where the gun test
        // expects the damage icon.
        tree.putObjects("templs/ui/builderHud/hud.xml",
                        "<gos><go name=\"tooltipResources\"><placement/>" + label + "</go>" +
                            "<go name=\"tooltipPiece\"><placement/>" + label + icons + "</go>" +
                            "<go name=\"tooltipGun\"><placement/>" + label +
                            "<go name=\"attachIcon\"><placement><childOffset><translate>-40, 25</translate>"
                            "</childOffset></placement></go></go></gos>");
        // The damage-type icon a gun's hintDamageType of "fire" selects; the gun panel test finds
        // a child with this template name.
        tree.putSwfTemplates("ui/builder/materialHint/damageTypeIcons/icons.xml",
                        "<gos><go name=\"fire\"><placement/><animator/><animProbe/></go></gos>");
        // "block" is a full piece costing 10 material, made of wood. "root" inherits it and
        // changes the material to steel, "gunBlock" adds a gun cost of 1, and "flag" is selectable
        // and drawn but has no piece.
        tree.putObjects("templs/tp/pieces.xml", std::string(R"(<gos>
          <go name="block"><placement/>)") + kSquare + R"(
            <body><collideBelong><entry>shipPhysical</entry></collideBelong></body>
            <renderLayer/><builderSaveable/><builderRivetable/><health><maxHp>100</maxHp></health>
            <piece><costMaterial>10</costMaterial><ringMenuLabel>block</ringMenuLabel></piece>
            <shipMaterial><name>wood</name></shipMaterial>
            <spriteSource><sprite>/t/block.png</sprite></spriteSource><spriteRender/><builderSelectable/></go>
          <go name="root" templs="/templs/tp/block"><shipMaterial><name>steel</name></shipMaterial></go>
          <go name="gunBlock" templs="/templs/tp/block"><piece><costGun>1</costGun></piece></go>
          <go name="flag"><placement/><renderLayer><layer>5</layer></renderLayer><targetFlag/>
            <spriteSource><sprite>/t/block.png</sprite></spriteSource><spriteRender/><builderSelectable/></go>
          </gos>)");
        // The player ship template carries filter group 5, the same group as the level's "player"
        // ship, so the builder can match the two.
        putPlayerShip("><filterGroupFamily><filterGroup>5</filterGroup></filterGroupFamily>");
    }
    ~ShipBuilderTest() override
    {
        // Objects are killed before the global environment pointer is dropped, and keys 303 and
        // 306 are released, because the tool test presses them.
        if (g_currentEnv)
            g_currentEnv->killAll();
        g_currentEnv = nullptr;
        for (int key : {303, 305, 306})
            onKeyUp(key);
        // The focus stack and the input queue are process-wide, so a group or queued event left
        // behind would reach the next test.
        for (auto& group : focusStack())
            group->m_handlers.clear();
        focusStack().clear();
        inputQueue.clear();
        pollInput();
    }

    void putPlayerShip(const std::string& inner)
    {
        // The text passed in goes right after the opening tag's name, so it must close that tag
        // itself. For example, " templs=\"/templs/tps/shipBase\">" gives <go name="ship"
        // templs="/templs/tps/shipBase"></go>, a ship whose filter group is inherited from
        // shipBase.
        tree.putObjects("templs/tps/base.xml", R"(<gos><go name="shipBase">
          <filterGroupFamily><filterGroup>5</filterGroup></filterGroupFamily></go></gos>)");
        tree.putObjects("templs/tps/player/ship.xml", "<gos><go name=\"ship\"" + inner + "</go></gos>");
    }

    // The fixture: a decoy ship of another filter group listed first, the player's ship (root and
    // two blocks), an enemy ship with one piece and a target flag. The builder is made last.
    void load(const std::string& extra = "", bool withBuilder = true)
    {
        // The decoy has filter group 2 and comes first, so a search by group that took the first
        // ship would pick the wrong one. The player's pieces sit at child offsets (100, 100),
        // (200, 100) and (300, 100), the enemy piece at (600, 100) and the flag at absolute (800,
        // 100). Any extra objects follow, and the builder is always last.
        std::string level = "<gos>"
                            "<go name=\"decoy\"><placement/><ship/><filterGroupFamily><filterGroup>2</filterGroup>"
                            "</filterGroupFamily></go>"
                            "<go name=\"player\"><placement/><ship/><resourceManager/><filterGroupFamily><filterGroup>5"
                            "</filterGroup></filterGroupFamily>" +
                            std::string("<go name=\"root\" templs=\"/templs/tp/root\">") + at(100, 100, true) + "</go>" +
                            "<go name=\"a\" templs=\"/templs/tp/block\">" + at(200, 100, true) + "</go>" +
                            "<go name=\"b\" templs=\"/templs/tp/block\">" + at(300, 100, true) + "</go></go>" +
                            "<go name=\"enemy\"><placement/><ship/><filterGroupFamily><filterGroup>3</filterGroup>"
                            "</filterGroupFamily><go name=\"e\" templs=\"/templs/tp/block\">" +
                            at(600, 100, true) + "</go></go>" + "<go name=\"flag\" templs=\"/templs/tp/flag\">" + at(800, 100) +
                            "</go>" + extra +
                            (withBuilder ? "<go name=\"builder\" templs=\"/templs/builder/shipBuilder\"/>" : "") + "</gos>";
        tree.putObjects("levels/b/level.xml", level);
        // Maps "/playerShip" to the player templates, so "/playerShip/ship" resolves to the
        // template putPlayerShip wrote.
        CoGame::loadLevel("/levels/b", {{"/playerShip", "/templs/tps/player"}}, nullptr);
        // An ASSERT in a helper returns only from the helper, so a caller goes on after a failed
        // load unless it checks again.
        ASSERT_TRUE(g_currentEnv);
    }
    static GameObject* go(const std::string& path)
    {
        // Resolves a slash-separated path: the first segment under "/levels/b/", then one child
        // per segment. For "builder/hud/buildSpace", cut is 7, next is 11, and the child name is
        // substr(8, 3) = "hud". A missing segment leaves o null, which ends the loop and returns
        // null.
        size_t cut = path.find('/');
        GameObject* o = g_currentEnv->findGo("/levels/b/" + path.substr(0, cut));
        while (o && cut != std::string::npos) {
            size_t next = path.find('/', cut + 1);
            o = o->findChild(path.substr(cut + 1, next == std::string::npos ? std::string::npos : next - cut - 1));
            cut = next;
        }
        return o;
    }
    static CoShipBuilder* builder() { return CoShipBuilder::find(g_currentEnv.get()); }
    // The highlight mode of the object at that path; the tests expect 0 for unmarked, 1 for
    // selected and 2 for hovered.
    static int mode(const std::string& path) { return componentOf<CoBuilderSelectable>(go(path))->m_mode; }
    // One frame with the pointer at that point of the "ui" screen.
    static void frame(Vec2 pointer = Vec2(1500, 700))
    {
        // The pointer is set after polling and before the think step, so the builder's think in
        // this frame sees this point. The default point (1500, 700) is not over any piece of the
        // level.
        pollInput();
        mousePosition = pointer;
        g_currentEnv->m_woThinker->think(1.0f / 60);
    }
    // One frame with the pointer over that point of the world "default".
    static void frameOver(Vec2 worldPoint)
    {
        // Converts a world point to the "ui" screen, so tests can name a piece's world position
        // and let the conversion find where the pointer must be.
        frame(g_currentEnv->getWoGraphical("default")->toSpace("ui", worldPoint));
    }
    static CoTextRender* label(GameObject* panel)
    {
        return componentOf<CoTextRender>(panel->findDescendant("label"));
    }
    static std::string var(GameObject* panel, const std::string& name)
    {
        // A missing variable comes back as "<unset>", so tables can expect an absent variable as a
        // plain string, as the gun pieces' "material" does.
        const StringTable& vars = label(panel)->m_variables;
        auto it = vars.find(name);
        return it == vars.end() ? "<unset>" : it->second;
    }

    // The files the fixture writes; a test may overwrite an entry, such as the builder template,
    // before calling load().
    RenderTestTree tree;
};

TEST_F(ShipBuilderTest, HeldActionsSwitchToolsAndReleasingOneMakesANewGrabTool)
{
    // The first think after load makes the grab tool under the build space.
    load();
    frame();
    CoShipBuilder* b = builder();
    ASSERT_TRUE(b->m_tool);
    EXPECT_EQ(b->m_tool->templName(), "grab");
    GameObject* space = go("builder/hud/buildSpace");
    EXPECT_EQ(b->m_tool->m_parent, space);
    // A strong reference keeps the first grab tool queryable after the builder destroys it.
    StrongPtr<GameObject> firstGrab = b->m_tool;

    onKeyDown(306); // Ctrl: "buildModDelete"
    frame();
    EXPECT_EQ(b->m_tool->templName(), "delete");
    EXPECT_EQ(b->m_heldAction, "buildModDelete");
    EXPECT_TRUE(firstGrab->isDestroyed());
    StrongPtr<GameObject> deleteTool = b->m_tool;

    // A second held action while one is active is ignored: the tool and the held action stay those
    // of Ctrl.
    onKeyDown(303); // Right Shift: "buildModClone", while Ctrl is held
    frame();
    EXPECT_EQ(b->m_tool, deleteTool);
    EXPECT_EQ(b->m_heldAction, "buildModDelete");

    // Both keys are released within one frame; the builder goes back to grab with a new object,
    // not the first one.
    onKeyUp(303);
    onKeyUp(306);
    frame();
    EXPECT_TRUE(deleteTool->isDestroyed());
    EXPECT_EQ(b->m_tool->templName(), "grab");
    EXPECT_NE(b->m_tool, firstGrab);
    EXPECT_EQ(b->m_heldAction, "");

    // Every setTool makes a fresh object under the build space, even for the current tool.
    StrongPtr<GameObject> before = b->m_tool;
    b->setTool("grab");
    EXPECT_NE(b->m_tool, before);
    EXPECT_TRUE(before->isDestroyed());
    EXPECT_EQ(b->m_tool->m_parent, space);
    EXPECT_FALSE(b->m_tool->isDestroyed());
}

TEST_F(ShipBuilderTest, HoverMarksPiecesAndFlagsWhileTheInfoBoxFollowsPiecesOnlyAndShowsWhileOverOne)
{
    load();
    frame();
    CoShipBuilder* b = builder();
    // The template's "infoBox" is only a placeholder; the first real panel replaces it and takes
    // its place.
    StrongPtr<GameObject> placeholder = go("builder/hud/panels/infoBox");
    ASSERT_TRUE(placeholder);
    ASSERT_EQ(b->m_infoBox, placeholder);

    GameObject* a = go("player/a");
    GameObject* flag = go("flag");
    GameObject* enemy = go("enemy/e");
    struct Step {
        Vec2 pointer;
        GameObject* hovered;
        GameObject* subject;
        bool newBox;
        bool shown;
    };
    // Each step moves the pointer over a world point for one frame, then checks the hovered
    // object, the info subject, whether the box was remade and whether it is shown. A flag can be
    // hovered but has no info of its own, so the previous piece's box stays and is hidden.
    const Step steps[] = {
        {Vec2(200, 100), a, a, true, true},           // over a piece: mark and its info box
        {Vec2(450, 400), nullptr, a, false, false},   // off it: the mark goes, the box is kept hidden
        {Vec2(205, 95), a, a, false, true},           // back on the same piece: the box shows again
        {Vec2(800, 100), flag, a, false, false},      // a flag is marked, the box unchanged and hidden
        {Vec2(600, 100), enemy, enemy, true, true},   // an enemy piece shows its information too
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        // The box is captured before the frame, so newBox tells whether this frame replaced it.
        StrongPtr<GameObject> box = b->m_infoBox;
        frameOver(s.pointer);
        EXPECT_EQ(b->m_hovered.get(), s.hovered) << i;
        EXPECT_EQ(b->m_infoSubject.get(), s.subject) << i;
        EXPECT_EQ(b->m_infoBox != box, s.newBox) << i;
        EXPECT_EQ(b->infoShown(), s.shown) << i;
        if (s.newBox) {
            EXPECT_TRUE(box->isDestroyed()) << i;
            EXPECT_EQ(b->m_infoBox->m_parent, go("builder/hud/panels")) << i;
        }
        // Only the hovered object has mode 2; everything else in the list drops back to 0.
        for (const char* path : {"player/a", "flag", "enemy/e"})
            EXPECT_EQ(mode(path), go(path) == s.hovered ? 2 : 0) << i << " " << path;
    }
    EXPECT_TRUE(placeholder->isDestroyed());
    // The panel takes the placeholder's place: same child offset under the same parent.
    EXPECT_EQ(b->m_infoBox->getPlacement()->m_transform.translation(), Vec2(1300, 950));

    // Selecting marks and shows; selecting nothing clears the mark and keeps the box.
    GameObject* blockB = go("player/b");
    // Selecting gives mode 1 and makes the selected piece the info subject.
    b->select(blockB);
    EXPECT_EQ(mode("player/b"), 1);
    EXPECT_EQ(b->m_infoSubject.get(), blockB);
    StrongPtr<GameObject> box = b->m_infoBox;
    // Clearing the selection removes only the mark; the box and its subject stay for the next
    // hover.
    b->select(nullptr);
    EXPECT_EQ(b->m_selected, nullptr);
    EXPECT_EQ(mode("player/b"), 0);
    EXPECT_EQ(b->m_infoBox, box);
    EXPECT_EQ(b->m_infoSubject.get(), blockB);

    // The left bar asks after the builder's think in each pass: a hover it reports keeps the box
    // shown through the next pass, and the box goes in the pass after it stops asking. A tutorial
    // tip that points into the box keeps it meanwhile.
    const Vec2 nowhere(450, 400);
    // The selection asked for the box in the previous pass, so it stays shown for exactly one more
    // pass.
    frameOver(nowhere);
    EXPECT_TRUE(b->infoShown()) << "the selection asked for the box in the pass before";
    frameOver(nowhere);
    EXPECT_FALSE(b->infoShown());
    // A showInfo before each pass keeps the box shown through that pass's think, as the left bar
    // does.
    for (int i = 0; i < 3; ++i) {
        b->showInfo(blockB, CoShipBuilder::kInfoPiece);
        EXPECT_TRUE(b->infoShown()) << i;
        frameOver(nowhere);
        EXPECT_TRUE(b->infoShown()) << i;
    }
    frameOver(nowhere);
    EXPECT_FALSE(b->infoShown());
    // holdInfo keeps the box shown with no showInfo calls, until it is released.
    b->holdInfo(true);
    frameOver(nowhere);
    EXPECT_TRUE(b->infoShown());
    b->holdInfo(false);
    frameOver(nowhere);
    EXPECT_FALSE(b->infoShown());
}

// The builder's controls lie over the world (the left bar, its widgets and its panel): with the
// ship's root behind a panel of the hud and a button on it, the pointer on either hovers no piece
// and tells nothing about it, also when a tool asks at a press. On the build space the piece
// under the pointer is hovered and told about.
TEST_F(ShipBuilderTest, APieceBehindTheBuildersControlsIsNotPickedThroughThem)
{
    // A 150 x 1080 panel centred at (75, 540) covers the left strip x 0 to 150 of the screen. The
    // 60 x 60 button centred at offset (0, -440) from it lies at (75, 100).
    const std::string box = "<shapeSource><shape><convexPoly><vertices><entry>-75, -540</entry><entry>75, -540</entry>"
                            "<entry>75, 540</entry><entry>-75, 540</entry></vertices></convexPoly></shape></shapeSource>";
    const std::string button = "<shapeSource><shape><convexPoly><vertices><entry>-30, -30</entry><entry>30, -30</entry>"
                               "<entry>30, 30</entry><entry>-30, 30</entry></vertices></convexPoly></shape></shapeSource>";
    tree.putObjects("templs/builder/shipBuilder.xml", std::string(kBuilderHead) + R"(
          <go name="bar"><placement><childOffset><translate>75, 540</translate></childOffset></placement>
            <renderLayer><layer>1</layer></renderLayer>)" + box + R"(<uiTarget/>
            <go name="dial"><placement><childOffset><translate>0, -440</translate></childOffset></placement>
              <renderLayer><layer>1</layer></renderLayer>)" + button + R"(<uiTarget/></go></go>
          <go name="infoBox"><placement/></go>
        </go>
      </go></gos>)");
    load();
    frame();
    CoShipBuilder* b = builder();
    GameObject* root = go("player/root");
    const Vec2 rootUi = g_currentEnv->getWoGraphical("default")->toSpace("ui", goPosition(root));
    // The root is at world (100, 100); its ui point must fall inside the bar for the cases to mean
    // anything.
    ASSERT_LT(rootUi.m[0], 150) << "the root lies behind the bar";
    const Vec2 onA = g_currentEnv->getWoGraphical("default")->toSpace("ui", goPosition(go("player/a")));
    // The first two cases point at the bar and the dial over the root, where nothing is picked.
    // The third points at piece "a" on the build space. The fourth checks that leaving the build
    // space for the bar drops the hover again.
    const struct {
        const char* over;
        Vec2 pointer;
        GameObject* picked;
    } cases[] = {
        {"the bar's panel", rootUi + Vec2(0, 10), nullptr},
        {"a button on the bar", rootUi, nullptr},
        {"the build space", onA, go("player/a")},
        {"the bar's panel again", rootUi + Vec2(0, 10), nullptr},
    };
    // The dial, not the bar, is the topmost target at the root's ui point, so the second case
    // really is on the button.
    ASSERT_EQ(componentOf<CoUiDispatch>(go("builder/hud"))->targetAt(rootUi), go("builder/hud/bar/dial"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.over);
        // The subject from before the case is kept while the pointer is over a control; only a
        // pick changes it.
        GameObject* subject = b->m_infoSubject.get();
        // Three frames check that the result holds from pass to pass, not just on the first pass.
        for (int i = 0; i < 3; ++i) {
            frame(c.pointer);
            EXPECT_EQ(b->m_hovered.get(), c.picked) << i;
            EXPECT_EQ(b->m_infoSubject.get(), c.picked ? c.picked : subject) << i;
            EXPECT_EQ(b->infoShown(), c.picked != nullptr) << i;
        }
        // A tool asks at a press, the pointer come there in the same frame.
        mousePosition = c.pointer;
        EXPECT_EQ(b->hoverUnderPointer(), c.picked);
    }
    // The root behind the controls was never marked as hovered.
    EXPECT_EQ(mode("player/root"), 0);
}

TEST_F(ShipBuilderTest, FindsThePlayerShipByTheFilterGroupOfItsTemplateSetOrInherited)
{
    // The player template's group is either written directly or inherited from shipBase; both must
    // find the level's "player" and not the decoy that comes first.
    for (bool inherited : {false, true}) {
        putPlayerShip(inherited ? " templs=\"/templs/tps/shipBase\">"
                                : "><filterGroupFamily><filterGroup>5</filterGroup></filterGroupFamily>");
        load();
        frame();
        EXPECT_EQ(builder()->m_ship.get(), go("player")) << inherited;
        // Everything is killed before the next load writes and loads the level again.
        g_currentEnv->killAll();
    }
}

TEST_F(ShipBuilderTest, AMissingShipIsReportedOnceWhileTheSearchGoesOn)
{
    // No ship in the level has group 9, so the builder's search finds nothing on every frame.
    putPlayerShip("><filterGroupFamily><filterGroup>9</filterGroup></filterGroupFamily>");
    ErrorCapture errors;
    LogRecorder log("shipBuilder");
    load();
    for (int i = 0; i < 5; ++i)
        frame();
    // Five frames give one error and one log line, not one per frame.
    EXPECT_EQ(builder()->m_ship, nullptr);
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_TRUE(errors.contains("0"));
    EXPECT_EQ(log.texts(), std::vector<std::string>{"no ship to build on wat"});
    // The search still runs: a ship of that group appears and is found.
    builder()->m_ship = nullptr;
    componentOf<CoFilterGroupFamily>(go("enemy"))->setFilterGroup(9);
    frame();
    EXPECT_EQ(builder()->m_ship.get(), go("enemy"));
    EXPECT_EQ(errors.count(), 1u);
}

TEST_F(ShipBuilderTest, AShipSetBeforeTheFirstThinkIsKept)
{
    load();
    // A ship set before the first think is not replaced by the search, and no tool is made.
    builder()->m_ship = go("enemy");
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(builder()->m_ship.get(), go("enemy"));
    // The director starts the tool then; the builder made none.
    EXPECT_EQ(builder()->m_tool, nullptr);
}

TEST_F(ShipBuilderTest, MissingPartsAndToolsAreReportedOnceAndNothingIsHovered)
{
    // A builder with no hud, so its hud, build space and info box are all missing.
    tree.putObjects("templs/builder/bare.xml", "<gos><go name=\"bare\"><placement/><shipBuilder/></go></gos>");
    ErrorCapture errors;
    // Without the usual builder, the bare one is the only builder in the level.
    load("<go name=\"bare\" templs=\"/templs/builder/bare\"/>", false);
    CoShipBuilder* b = componentOf<CoShipBuilder>(go("bare"));
    for (int i = 0; i < 3; ++i)
        frameOver(Vec2(200, 100));
    b->setTool("grab");
    b->showInfo(go("player/a"), CoShipBuilder::kInfoPiece);
    EXPECT_EQ(b->m_tool, nullptr);
    EXPECT_EQ(b->m_hovered, nullptr);
    EXPECT_EQ(b->m_infoSubject, nullptr);
    // Each missing part is named in exactly one error message, however many frames and calls ask
    // for it.
    for (const char* part : {"\"hud\"", "\"buildSpace\"", "\"infoBox\""})
        EXPECT_EQ(std::count_if(errors.messages().begin(), errors.messages().end(),
                                [&](const std::string& m) { return m.find(part) != std::string::npos; }),
                  1)
            << part;

    // A tool template that does not exist: one report, no tool, no hover step.
    errors.clear();
    // A full builder again, so only the unknown tool name can cause errors.
    load();
    frame();
    // Three failed setTool calls with frames in between give a single report, and the hover step
    // does not run without a tool.
    for (int i = 0; i < 3; ++i) {
        builder()->setTool("noSuchTool");
        frameOver(Vec2(200, 100));
    }
    EXPECT_EQ(builder()->m_tool, nullptr);
    EXPECT_EQ(builder()->m_hovered, nullptr);
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_TRUE(errors.contains("/templs/builder/tools/noSuchTool"));
}

TEST_F(ShipBuilderTest, KillingTheBuilderLetsThePhysicsWorldStepAgain)
{
    load();
    frame();
    WoPhysical* world = g_currentEnv->woPhysical();
    // The physics world is made inactive by hand; killing the builder must make it active again.
    world->m_active = false;
    go("builder")->kill();
    EXPECT_TRUE(world->isActive());
}

TEST_F(ShipBuilderTest, ResourcePanelShowsUsageTiersAndTheMedalMarksInWords)
{
    // The level info sets gold and silver marks of 50 and 80 for material and 2 and 3 for guns.
    load("<go name=\"logic\"><levelLogic/></go><go name=\"info\"><levelInfo><goldMaterial>50</goldMaterial>"
         "<silverMaterial>80</silverMaterial><goldGun>2</goldGun><silverGun>3</silverGun></levelInfo></go>");
    frame();
    // The level logic is linked to the info after the first frame, before any panel is made.
    componentOf<CoLevelLogic>(go("logic"))->m_levelInfo = go("info");
    auto* resources = componentOf<CoResourceManager>(go("player"));
    // The medal in words is the lower of the two tiers.
    const struct {
        int material, guns;
        const char *starsMaterial, *starsGuns, *medal;
    } cases[] = {{50, 2, "2", "2", "$(medalGold)"},
                 {51, 3, "1", "1", "$(medalSilver)"},
                 {80, 4, "1", "0", "$(medalBronze)"},
                 {81, 0, "0", "2", "$(medalBronze)"},
                 {0, 0, "2", "2", "$(medalGold)"}};
    for (const auto& c : cases) {
        resources->m_usedMaterial = c.material;
        resources->m_usedGuns = c.guns;
        // Each panel is made on its own and killed after its checks, so the cases do not affect
        // one another.
        StrongPtr<GameObject> panel = CoShipBuilder::makeResourceInfo(go("logic"), go("builder"));
        ASSERT_TRUE(panel);
        EXPECT_EQ(var(panel.get(), "material"), std::to_string(c.material));
        EXPECT_EQ(var(panel.get(), "guns"), std::to_string(c.guns));
        EXPECT_EQ(var(panel.get(), "starsMaterial"), c.starsMaterial) << c.material;
        EXPECT_EQ(var(panel.get(), "starsGuns"), c.starsGuns) << c.guns;
        EXPECT_EQ(var(panel.get(), "medal"), c.medal) << c.material << " " << c.guns;
        // The marks the dial and the bulbs' hints stand for.
        EXPECT_EQ(var(panel.get(), "goldMaterial"), "50");
        EXPECT_EQ(var(panel.get(), "silverMaterial"), "80");
        EXPECT_EQ(var(panel.get(), "goldGuns"), "2");
        EXPECT_EQ(var(panel.get(), "silverGuns"), "3");
        EXPECT_EQ(label(panel.get())->m_text, "$(resourceTooltip)");
        EXPECT_EQ(panel->templName(), "tooltipResources");
        panel->kill();
    }
    // Shown through the builder, the panel replaces the info box.
    builder()->showInfo(go("logic"), CoShipBuilder::kInfoResources);
    EXPECT_EQ(builder()->m_infoBox->templName(), "tooltipResources");
    EXPECT_EQ(builder()->m_infoSubject.get(), go("logic"));
}

TEST_F(ShipBuilderTest, PiecePanelTextCostsAndGunPanel)
{
    // "half" sets a material cost of 2.5 and "three" overrides it with 3, while "inheritsHalf"
    // takes 2.5 from its parent. "gunless" has a gun cost but no gun, and "fireGun" adds a gun
    // with a damage hint.
    tree.putObjects("templs/tq/more.xml", R"(<gos>
      <go name="plain"><placement/><piece><ringMenuLabel>plain</ringMenuLabel></piece></go>
      <go name="half" templs="/templs/tq/plain"><piece><costMaterial>2.5</costMaterial></piece></go>
      <go name="three" templs="/templs/tq/half"><piece><costMaterial>3</costMaterial></piece></go>
      <go name="inheritsHalf" templs="/templs/tq/half"/>
      <go name="gunless" templs="/templs/tq/plain"><piece><costGun>1</costGun></piece></go>
      <go name="gunlessChild" templs="/templs/tq/gunless"/>
      <go name="fireGun" templs="/templs/tq/plain"><piece><costGun>1</costGun></piece>
        <gun><hintDamageType>fire</hintDamageType></gun></go>
      </gos>)");
    load();
    frame();
    const struct {
        const char* templ;
        const char* panel;
        const char* text;
        const char* material;
    } cases[] = {
        {"plain", "tooltipPiece", "$(structureTooltip)", "0"},
        {"half", "tooltipPiece", "$(structureTooltip)", "2.5"},
        {"inheritsHalf", "tooltipPiece", "$(structureTooltip)", "2.5"},
        {"three", "tooltipPiece", "$(structureTooltip)", "3"},
        {"gunless", "tooltipPiece", "$(gunTooltip)", "<unset>"},
        {"gunlessChild", "tooltipPiece", "$(gunTooltip)", "<unset>"},
        {"fireGun", "tooltipGun", "$(gunTooltip)", "<unset>"},
    };
    for (const auto& c : cases) {
        GoTempl* templ = g_currentEnv->findTempl(std::string("/templs/tq/") + c.templ);
        ASSERT_TRUE(templ) << c.templ;
        StrongPtr<GameObject> panel = CoShipBuilder::makePieceInfo(templ, go("builder"));
        ASSERT_TRUE(panel) << c.templ;
        EXPECT_EQ(panel->templName(), c.panel) << c.templ;
        EXPECT_EQ(label(panel.get())->m_text, c.text) << c.templ;
        EXPECT_EQ(var(panel.get(), "material"), c.material) << c.templ;
        EXPECT_EQ(var(panel.get(), "name"), "plain") << c.templ;
        panel->kill();
    }

    // The gun's damage icon sits on "attachIcon" and plays "on" once.
    StrongPtr<GameObject> panel = CoShipBuilder::makePieceInfo(g_currentEnv->findTempl("/templs/tq/fireGun"), go("builder"));
    GameObject* icon = nullptr;
    for (const StrongPtr<GameObject>& child : panel->m_children)
        if (child && child->templName() == "fire")
            icon = child.get();
    ASSERT_TRUE(icon);
    EXPECT_EQ(goPosition(icon), goPosition(panel->findDescendant("attachIcon")));
    // The panel is at (1300, 950) and "attachIcon" is offset (-40, 25) from it, so the icon lands
    // at (1260, 975).
    EXPECT_EQ(goPosition(icon), Vec2(1300 - 40, 950 + 25));
    EXPECT_EQ(componentOf<CoAnimProbe>(icon)->m_requests, (std::vector<AnimRequest>{{"on", false, true}}));
}

TEST_F(ShipBuilderTest, MaterialIconsFollowTheMaterialTable)
{
    std::string templs = "<gos>";
    // Six materials of the table plus "jelly", which is not in it, and "none", which has no
    // shipMaterial at all.
    for (const char* m : {"normal", "wood", "bone", "stone", "brass", "steel", "jelly"})
        templs += std::string("<go name=\"") + m + "\"><placement/><piece/><shipMaterial><name>" + m +
                  "</name></shipMaterial></go>";
    tree.putObjects("templs/tm/m.xml", templs + "<go name=\"none\"><placement/><piece/></go></gos>");
    load();
    frame();
    const struct {
        const char* material;
        const char* icons[4]; // ballistic, fire, explosive, crush
    } cases[] = {
        {"normal", {"on", "on", "on", "on"}},  {"wood", {"off", "on", "off", "on"}},
        {"bone", {"on", "off", "off", "on"}},  {"stone", {"off", "off", "on", "on"}},
        {"brass", {"off", "on", "off", "off"}}, {"steel", {"off", "off", "on", "off"}},
    };
    const char* names[] = {"ballistic", "fire", "explosive", "crush"};
    // The capture starts after load, so it holds only what the panels report.
    ErrorCapture errors;
    for (const auto& c : cases) {
        StrongPtr<GameObject> panel =
            CoShipBuilder::makePieceInfo(g_currentEnv->findTempl(std::string("/templs/tm/") + c.material), go("builder"));
        ASSERT_TRUE(panel);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(componentOf<CoAnimProbe>(panel->findDescendant(names[i]))->m_requests,
                      (std::vector<AnimRequest>{{c.icons[i], false, true}}))
                << c.material << " " << names[i];
        panel->kill();
    }
    EXPECT_EQ(errors.messages(), std::vector<std::string>{});

    // Outside the table: reported with this exact text, icons left alone, the panel still made.
    for (const char* odd : {"jelly", "none"}) {
        StrongPtr<GameObject> panel =
            CoShipBuilder::makePieceInfo(g_currentEnv->findTempl(std::string("/templs/tm/") + odd), go("builder"));
        ASSERT_TRUE(panel);
        for (const char* n : names)
            EXPECT_TRUE(componentOf<CoAnimProbe>(panel->findDescendant(n))->m_requests.empty()) << odd;
        panel->kill();
    }
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_EQ(errors.messages()[0], "templ /templs/tm/jelly has unhandled material nammed jelly");
}

// The highlight's six modes; the builder's marks and the grab tool's flags choose them.
TEST(BuilderSelectable, ModesChooseTintsByPrecedence)
{
    // The marks follow a precedence. Grabbed and valid gives 3 if attached and 5 if not. Grabbed
    // and invalid gives 4 whether attached or not. Otherwise, selected gives 1 even while hovered,
    // hovered alone gives 2, and nothing gives 0.
    const struct {
        bool hovered, selected, grabbed, valid, attached;
        int mode;
    } cases[] = {
        {false, false, false, true, true, 0}, {false, true, false, true, true, 1},
        {true, true, false, true, true, 1},   {true, false, false, true, true, 2},
        {true, true, true, true, true, 3},    {false, false, true, false, true, 4},
        {false, false, true, false, false, 4}, {true, true, true, true, false, 5},
    };
    for (const auto& c : cases) {
        CoBuilderSelectable s;
        s.markHovered(c.hovered);
        s.markSelected(c.selected);
        s.markValid(c.valid);
        s.markAttached(c.attached);
        s.markGrabbed(c.grabbed);
        EXPECT_EQ(s.m_mode, c.mode);
    }
    // Each mode's colour addition and scale offset; the scale a render gets is one plus the
    // offset, as the steady-mode test shows.
    const struct {
        int mode;
        Vec4 add, scaleOffset;
    } tints[] = {
        {0, Vec4(0, 0, 0, 0), Vec4(1, 1, 1, 1)},
        {1, Vec4(0.2f, 0.2f, 0.2f, 0), Vec4(0, 0, 0, 0)},
        {2, Vec4(0.2f, 0.2f, 0.2f, 0), Vec4(0, 0, 0, 0)},
        {3, Vec4(0.2f, 0.4f, 0.2f, 0), Vec4(0, 0, 0, 0)},
        {4, Vec4(0.3f, 0, 0, 0), Vec4(-0.5f, -0.7f, -0.7f, -0.5f)},
        {5, Vec4(0, 0, 0, 0), Vec4(-0.25f, -0.25f, -0.25f, -0.25f)},
    };
    for (const auto& t : tints) {
        EXPECT_EQ(CoBuilderSelectable::modeAdd(t.mode), t.add) << t.mode;
        EXPECT_EQ(CoBuilderSelectable::modeScaleOffset(t.mode), t.scaleOffset) << t.mode;
    }
}
// A selectable object with a drawn child: the tint reaches the whole tree.
struct Tinted {
    // The selectable is added after the child is attached, and the tests expect both renders to
    // carry the tint.
    Tinted() : go(new GameObject), child(new GameObject)
    {
        go->addComponent("spriteRender", StrongPtr<Component>(top = new CoSpriteRender));
        child->addComponent("spriteRender", StrongPtr<Component>(below = new CoSpriteRender));
        go->addChild(child.get());
        go->addComponent("builderSelectable", StrongPtr<Component>(sel = new CoBuilderSelectable));
    }
    // The factor of mode 2's tint that both renders show.
    void expectHoverFactor(float f, const std::string& where) const
    {
        // Mode 2 adds 0.2 times the factor to red, green and blue, leaves alpha unchanged and
        // keeps a scale of 1.
        for (CoSpriteRender* r : {top, below}) {
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(r->m_colorAdd.m[i], 0.2f * f, 1e-5f) << where;
            EXPECT_EQ(r->m_colorAdd.m[3], 0.0f) << where;
            EXPECT_EQ(r->m_colorScale, Vec4(1, 1, 1, 1)) << where;
        }
    }
    StrongPtr<GameObject> go, child;
    CoSpriteRender* top = nullptr;
    CoSpriteRender* below = nullptr;
    CoBuilderSelectable* sel = nullptr;
};

TEST(BuilderSelectable, HoverFadesInThenPulsesAndRepeatedFlagsRestartNothing)
{
    Tinted t;
    t.sel->markHovered(true);
    EXPECT_EQ(t.sel->m_phase, CoBuilderSelectable::kFadeIn);
    t.expectHoverFactor(0, "start");
    const struct {
        float dt;
        float factor;
        int phase;
    } fade[] = {
        {0.125f, 0.25f, 1}, {0.3125f, 0.875f, 1}, {0.015625f, 0.90625f, 2}, // past 0.9 after 0.45 s: the pulse
        {0.5f, 0.9f, 2},    {0.5f, 1.0f, 2},      {0.5f, 0.9f, 2},          {0.5f, 0.8f, 2},
        {0.5f, 0.9f, 2},    {0.5f, 1.0f, 2},                                // a period of 2 s
    };
    for (const auto& f : fade) {
        t.sel->think(f.dt);
        EXPECT_EQ(t.sel->m_phase, f.phase) << f.dt;
        t.expectHoverFactor(f.factor, std::to_string(f.factor));
        // Flags set to the values they have restart nothing.
        float time = t.sel->m_time;
        t.sel->markHovered(true);
        t.sel->markSelected(false);
        t.sel->markGrabbed(false);
        t.sel->markValid(true);
        EXPECT_EQ(t.sel->m_time, time);
        EXPECT_EQ(t.sel->m_phase, f.phase);
    }

    // Leaving a steady mode for the hovered one pulses at once.
    for (int from : {1, 3, 4, 5}) {
        Tinted u;
        u.sel->markHovered(true);
        if (from == 1)
            u.sel->markSelected(true);
        else {
            u.sel->markValid(from != 4);
            u.sel->markAttached(from != 5);
            u.sel->markGrabbed(true);
        }
        ASSERT_EQ(u.sel->m_mode, from);
        u.sel->markSelected(false);
        u.sel->markGrabbed(false);
        EXPECT_EQ(u.sel->m_mode, 2) << from;
        EXPECT_EQ(u.sel->m_phase, CoBuilderSelectable::kPulse) << from;
        u.expectHoverFactor(0.9f, "from " + std::to_string(from));
    }
}

TEST(BuilderSelectable, SteadyModesApplyTheirFullTint)
{
    const struct {
        bool valid, attached;
        Vec4 add, scale;
    } cases[] = {
        {false, true, Vec4(0.3f, 0, 0, 0), Vec4(0.5f, 0.3f, 0.3f, 0.5f)},
        {true, false, Vec4(0, 0, 0, 0), Vec4(0.75f, 0.75f, 0.75f, 0.75f)},
        {true, true, Vec4(0.2f, 0.4f, 0.2f, 0), Vec4(1, 1, 1, 1)},
    };
    for (const auto& c : cases) {
        Tinted t;
        t.sel->markValid(c.valid);
        t.sel->markAttached(c.attached);
        t.sel->markGrabbed(true);
        for (CoSpriteRender* r : {t.top, t.below}) {
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(r->m_colorAdd.m[i], c.add.m[i], 1e-6f);
                EXPECT_NEAR(r->m_colorScale.m[i], c.scale.m[i], 1e-6f);
            }
        }
        // Back to mode 0: exactly the untinted look.
        t.sel->markGrabbed(false);
        // Ungrabbing returns the child's render to exactly no addition and a scale of 1, with
        // nothing left over from the tint.
        EXPECT_EQ(t.sel->m_mode, 0);
        EXPECT_EQ(t.below->m_colorAdd, Vec4(0, 0, 0, 0));
        EXPECT_EQ(t.below->m_colorScale, Vec4(1, 1, 1, 1));
    }
}

TEST_F(ShipBuilderTest, TrayPieceStandsForItsTemplateOrItsEnemyVariant)
{
    // The real and enemy piece templates both exist, along with two templates whose names lead to
    // no enemy variant.
    tree.putObjects("templs/ship/pieces/a/pieces.xml", "<gos><go name=\"pieces\"><placement/><piece/></go></gos>");
    tree.putObjects("templs/ship/enemyPieces/a/pieces.xml", "<gos><go name=\"pieces\"><placement/><piece/></go></gos>");
    tree.putObjects("templs/other/odd.xml", "<gos><go name=\"odd\"><placement/><piece/></go>"
                                            "<go name=\"lonelypieces\"><placement/><piece/></go></gos>");
    load("<go name=\"t1\"><placement/><builderTrayPiece><pieceTempl>/templs/ship/pieces/a/pieces</pieceTempl>"
         "</builderTrayPiece></go>"
         "<go name=\"t2\"><placement/><builderTrayPiece><pieceTempl>/templs/other/odd</pieceTempl></builderTrayPiece></go>"
         "<go name=\"t3\"><placement/><builderTrayPiece><pieceTempl>/templs/other/lonelypieces</pieceTempl>"
         "</builderTrayPiece></go>");
    frame();
    DirectorPhases phases;
    CoDirector* director = DirectorPhases::director(g_currentEnv.get());
    auto tray = [](const char* name) { return componentOf<CoBuilderTrayPiece>(go(name)); };
    ErrorCapture errors;
    const struct {
        const char* tray;
        bool enemyEdit;
        const char* result; // "" for null
        size_t reports;
    } cases[] = {
        {"t1", false, "/templs/ship/pieces/a/pieces", 0},
        {"t2", false, "/templs/other/odd", 0},
        {"t1", true, "/templs/ship/enemyPieces/a/pieces", 0}, // only the first "pieces" is replaced
        {"t2", true, "", 1},                                  // no "pieces" in the name
        {"t3", true, "", 1},                                  // "/templs/other/lonelyenemyPieces" is none
    };
    for (const auto& c : cases) {
        errors.clear();
        director->m_enemyEditMode = c.enemyEdit;
        GoTempl* t = tray(c.tray)->getPieceTempl();
        EXPECT_EQ(t ? t->fullName() : std::string(), c.result) << c.tray << c.enemyEdit;
        EXPECT_EQ(errors.count(), c.reports) << c.tray << c.enemyEdit;
    }

    // A null template is "not available": no info box.
    StrongPtr<GameObject> box = builder()->m_infoBox;
    // Enemy edit mode is still on from the last case, so t2 has no template, and the box and
    // subject stay as they were.
    builder()->showInfo(go("t2"), CoShipBuilder::kInfoTrayPiece);
    EXPECT_EQ(builder()->m_infoBox, box);
    EXPECT_EQ(builder()->m_infoSubject, nullptr);
    director->m_enemyEditMode = false;
    builder()->showInfo(go("t1"), CoShipBuilder::kInfoTrayPiece);
    EXPECT_NE(builder()->m_infoBox, box);
    EXPECT_EQ(builder()->m_infoSubject.get(), go("t1"));
}

TEST_F(ShipBuilderTest, GoButtonMovesTheDirectorFromBuildToBattleIntro)
{
    tree.putObjects("templs/tg/go.xml", R"(<gos>
      <go name="button"><placement/><shapeSource><shape><convexPoly><vertices><entry>-50, -50</entry>
        <entry>50, -50</entry><entry>50, 50</entry><entry>-50, 50</entry></vertices></convexPoly></shape></shapeSource>
        <renderLayer><layer>3</layer></renderLayer><animator/><uiTarget/><uiButton/><builderHudButtonGo/></go>
      <go name="lone"><placement/><builderHudButtonGo/></go></gos>)");
    DirectorPhases phases;
    ErrorCapture errors;
    // The button sits at (100, 900) on the ui screen under its own focus group and dispatcher; no
    // builder is loaded.
    load("<go name=\"screen\"><focusGroup/><uiDispatch/><go name=\"go\" templs=\"/templs/tg/button\">" +
             std::string("<placement><transform><translate>100, 900</translate></transform><spaceName>ui</spaceName>"
                         "</placement></go></go>") +
             "<go name=\"lone\" templs=\"/templs/tg/lone\"/>",
         false);
    EXPECT_EQ(errors.messages(), std::vector<std::string>{"Go button lone has no uiButton"});
    // The director must be in the build phase for the press to move it on.
    CoDirector* director = DirectorPhases::setPhase(g_currentEnv.get(), "build");
    // The pointer comes over the button first, then it is pressed in one frame and released in the
    // next. The phase is checked after a further frame.
    frame(Vec2(100, 900));
    onMouseDown(1);
    frame(Vec2(100, 900));
    onMouseUp(1);
    frame(Vec2(100, 900));
    frame(Vec2(100, 900));
    ASSERT_TRUE(director->m_state);
    EXPECT_EQ(director->m_state->name(), "battleIntro");
}
} // namespace
