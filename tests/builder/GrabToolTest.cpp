// The grab tool driven by the pointer over a small level: a ship of a root with two blocks welded
// to it and a wheel on a motor, the ground (which no piece may overlap), a build zone, and a
// builder whose build space and left bar take mouse button 1.
#include "ship/ShipLevel.h"

#include "builder/BuilderOverlapChecks.h"
#include "builder/BuilderPlacement.h"
#include "builder/CoBuilderSelectable.h"
#include "builder/CoBuilderToolGrab.h"
#include "builder/CoShipBuilder.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "flow/CoCamera.h"
#include "physical/CoShapeSource.h"
#include "physical/ShapeMulti.h"
#include "physical/WoPhysical.h"
#include "platform/Cursor.h"
#include "platform/Input.h"
#include "platform/InputFocusGroup.h"
#include "platform/Screen.h"
#include "render/WoGraphical.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "support/SoundSpy.h"
#include "swf/CoSwfRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>

namespace {
constexpr float kDt = 1.0f / 60;
const char* kShipFile = "proj/bin/data/objects/save/playerShips/levelShip_t/ship.xml";
const char* kShipPath = "/save/playerShips/levelShip_t/ship";
constexpr int kAlt = 308;  // "buildModMultiGrab"
constexpr int kCtrl = 306; // "buildModDelete"

std::string box(float x0, float y0, float x1, float y1)
{
    auto s = [](float v) { return std::to_string(v); };
    return "<shape><convexPoly><vertices><entry>" + s(x0) + ", " + s(y0) + "</entry><entry>" + s(x1) + ", " + s(y0) +
           "</entry><entry>" + s(x1) + ", " + s(y1) + "</entry><entry>" + s(x0) + ", " + s(y1) +
           "</entry></vertices></convexPoly></shape>";
}

// 40 x 40 rivetable blocks and a radius-20 wheel, pickable by their shapes (see kPickByShape).
std::string pieces()
{
    const std::string common = "<body><collideBelong><entry>shipPhysical</entry></collideBelong></body>"
                               "<renderLayer/><builderSaveable/><builderRivetable/><piece/><builderSelectable/>"
                               "<shapeRenderFill/>";
    return "<gos><go name=\"block\"><placement/><shapeSource><density>2</density>" + box(-20, -20, 20, 20) +
           "</shapeSource>" + common +
           "</go><go name=\"wheel\"><placement/><shapeSource><density>2</density><shape><circle><radius>20</radius>"
           "</circle></shape></shapeSource>" +
           common + "</go></gos>";
}

const char* kJoints = R"(<gos>
  <go name="weldJoint"><placement/><weldJoint/></go>
  <go name="motorJoint"><placement/><revoluteJoint/></go>
  <go name="weld"><placement/><builderSaveable/><renderLayer/><transformAttach/>
    <weld><jointTempl>/templs/ship/weldJoint</jointTempl></weld></go>
  <go name="motor"><placement/><builderSaveable/><renderLayer/><transformAttach/>
    <weld><isPeg>true</isPeg><jointTempl>/templs/ship/motorJoint</jointTempl></weld></go>
</gos>)";

// The previews keep the scale 2 of their template; the invalid area has a shape to replace.
const char* kTools = R"(<gos>
  <go name="grab"><placement/><builderToolGrab>
    <invalidTempl>/templs/gfx/invalid</invalidTempl>
    <futureWeld>/templs/gfx/futureWeld</futureWeld>
    <futureMotor>/templs/gfx/futureMotor</futureMotor>
  </builderToolGrab></go>
  <go name="bareGrab"><placement/><builderToolGrab/></go>
  <go name="delete"><placement/></go>
</gos>)";
const char* kFx = R"(<gos>
  <go name="invalid"><placement/><renderLayer/><shapeSource/><shapeRenderFill/></go>
  <go name="futureWeld"><placement/><renderLayer/><swfRender><scale>2</scale></swfRender></go>
  <go name="futureMotor"><placement/><renderLayer/><swfRender><scale>2</scale></swfRender></go>
</gos>)";

// The ship: root at the origin, blocks overlapping it by 4 units on each side, the wheel's
// centre inside the root's lower edge. Its joints are where the rivet search puts them.
const char* kShip = R"(<gos><go name="ship"><placement/><ship><nextId>5</nextId></ship>
  <teamOwned><teamId>0</teamId></teamOwned><filterGroupFamily><filterGroup>-5</filterGroup></filterGroupFamily>
  <go name="root" templs="/templs/gt/block"><placement><childOffset><translate>0, 0</translate></childOffset>
    </placement><renderLayer><layer>1</layer></renderLayer></go>
  <go name="left" templs="/templs/gt/block"><placement><childOffset><translate>-36, 0</translate></childOffset>
    </placement></go>
  <go name="right" templs="/templs/gt/block"><placement><childOffset><translate>36, 0</translate></childOffset>
    </placement></go>
  <go name="wheel" templs="/templs/gt/wheel"><placement><childOffset><translate>0, 18</translate></childOffset>
    </placement></go>
  <go name="weld2" templs="/templs/ship/weld"><placement><childOffset><translate>-18, 0</translate></childOffset>
    </placement><weld><pieces><entry>parent.root</entry><entry>parent.left</entry></pieces></weld></go>
  <go name="weld3" templs="/templs/ship/weld"><placement><childOffset><translate>18, 0</translate></childOffset>
    </placement><weld><pieces><entry>parent.root</entry><entry>parent.right</entry></pieces></weld></go>
  <go name="motor4" templs="/templs/ship/motor"><placement><childOffset><translate>0, 18</translate></childOffset>
    </placement><weld><pieces><entry>parent.root</entry><entry>parent.wheel</entry></pieces></weld></go>
</go></gos>)";

// The builder: its hud dispatches the pointer over the build space and the left bar (which lies
// left of x = -100 on screen and is drawn above the build space).
std::string builderXml(float leftBarRight)
{
    return "<go name=\"builder\"><shipBuilder/>"
           "<go name=\"hud\"><placement><spaceName>ui</spaceName></placement><focusGroup/><uiDispatch/>"
           "<go name=\"buildSpace\"><placement/><renderLayer/><shapeSource>" +
           box(-5000, -5000, 5000, 5000) +
           "</shapeSource><uiTarget/></go>"
           "<go name=\"leftBar\"><placement/><renderLayer><layer>5</layer></renderLayer><shapeSource>" +
           box(-5000, -5000, leftBarRight, 5000) +
           "</shapeSource><uiTarget/><builderLeftBar/></go>"
           "<go name=\"infoBox\"><placement/></go></go></go>";
}

// Pieces are picked by their shapes, as their art would pick them.
const bool kPickByShape = [] {
    WoGraphical::pickTests().push_back([](GameObject* o, const Vec2& p) {
        auto* s = componentOf<CoShapeSource>(o);
        return s && o->hasComponent("shapeRenderFill") && o->hasComponent("piece") && s->containsPoint(p);
    });
    return true;
}();

Mat3 at(float x, float y)
{
    return makeTranslation(Vec2(x, y));
}

struct Joint {
    std::string name;
    std::set<std::string> pieces;
    bool peg;
    bool operator<(const Joint& o) const { return name < o.name; }
};

class GrabTool : public ::testing::Test, public ShipLevel {
protected:
    GrabTool()
    {
        (void)kPickByShape;
        // Without a window the system pointer maps through the screen's letterbox: give it one.
        viewportRect = computeScreenGeometry(1920, 1080).viewport;
        resetInput();
        putTemplates("templs/gt/pieces.xml", pieces());
        putTemplates("templs/ship/weld.xml", kJoints);
        putTemplates("templs/builder/tools/tools.xml", kTools);
        putTemplates("templs/gfx/gfx.xml", kFx);
        put(kShipFile, kShip);
    }
    ~GrabTool() override
    {
        if (env)
            env->killAll();
        env = nullptr;
        resetInput();
    }
    static void resetInput()
    {
        for (int b : {1, 2, 3})
            onMouseUp(b);
        for (int k : {kAlt, kCtrl})
            onKeyUp(k);
        for (auto& group : focusStack())
            group->m_handlers.clear();
        focusStack().clear();
        inputQueue.clear();
        pollInput();
    }

    // The level, the ship made from its file, the builder editing it with the named tool.
    void loadLevel(const std::string& extra = "", const std::string& tool = "grab")
    {
        std::string ground = "<go name=\"ground\"><placement/><shapeSource>" + box(-400, 100, 400, 140) +
                             "</shapeSource><body><filterGroup>2</filterGroup></body><builderNonoverlap/></go>";
        std::string zone = "<go name=\"zone\"><placement/><shapeSource>" + box(-200, -200, 200, 200) +
                           "</shapeSource><buildZone/></go>";
        cursor = cursorPos();
        ASSERT_TRUE(load("<gos>" + ground + zone + builderXml(cursor.m[0] - 100) + extra + "</gos>"));
        // Nothing falls while the ship is built.
        env->woPhysical()->m_active = false;
        ship = env->findTempl(kShipPath)->instantiate(env->getEnvDir("/activeLevel"), false);
        ship->init();
        builder = go("builder")->getComponentOrWarn<CoShipBuilder>();
        builder->m_ship = ship;
        builder->setTool(tool);
        frame(cursor);
    }
    GameObject* part(const std::string& name) { return ship->findChild(name); }
    CoBuilderToolGrab* tool() { return componentOf<CoBuilderToolGrab>(builder->m_tool.get()); }
    Mat3 transformOf(GameObject* go) { return go->getPlacement()->m_transform; }
    Vec2 positionOf(const std::string& name) { return transformOf(part(name)).translation(); }

    // Lays the level's view so that the pointer at the cursor's screen point lies on p: presses
    // are handled where the system cursor is, so the test moves the level instead.
    void aimAt(const Vec2& p)
    {
        WoGraphical* ui = env->getWoGraphical("ui");
        WoGraphical* world = env->getWoGraphical("default");
        world->m_center = p - (cursor - ui->m_center) * (ui->m_zoom / world->m_zoom);
    }
    // One frame with the pointer at the cursor point moved by d (level units at zoom 1).
    void frame(const Vec2& d = Vec2(0, 0))
    {
        pollInput();
        mousePosition = cursor + d;
        run(1, kDt);
    }
    void frames(int n, const Vec2& d = Vec2(0, 0))
    {
        for (int i = 0; i < n; ++i)
            frame(d);
    }
    // Presses on p, then holds still until the move starts.
    void grabAt(const Vec2& p, int holdFrames = 32)
    {
        aimAt(p);
        frame();
        onMouseDown(1);
        frames(holdFrames);
    }
    void release(const Vec2& d)
    {
        onMouseUp(1);
        frame(d);
    }
    // Grabs at p, moves the pointer by d over a few frames and lets go.
    void dragBy(const Vec2& p, const Vec2& d)
    {
        grabAt(p);
        frames(3, d * 0.5f);
        frames(3, d);
        release(d);
    }

    std::vector<Joint> joints()
    {
        std::vector<GameObject*> found;
        ship->collectWithComponent("weld", found);
        std::vector<Joint> out;
        for (GameObject* w : found) {
            auto* weld = w->getComponentOrWarn<CoWeld>();
            Joint j{w->templName(), {}, weld->m_isPeg};
            for (const StrongPtr<GameObject>& p : weld->m_pieces)
                j.pieces.insert(p->templName());
            out.push_back(j);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    int rivetSpotCount()
    {
        std::vector<GameObject*> found;
        ship->collectWithComponent("piece", found);
        std::vector<RivetSpot> spots;
        findRivetSpots(found, spots);
        return int(spots.size());
    }
    std::vector<GameObject*> previews()
    {
        std::vector<GameObject*> out;
        for (const StrongPtr<GameObject>& c : builder->m_tool->m_children)
            if (!c->isDestroyed() && c->hasComponent("swfRender"))
                out.push_back(c.get());
        return out;
    }
    int reports(const std::string& fragment)
    {
        int n = 0;
        for (const std::string& m : errors.messages())
            n += m.find(fragment) != std::string::npos;
        return n;
    }
    CoBuilderSelectable* highlight(const std::string& name)
    {
        return part(name)->getComponentOrWarn<CoBuilderSelectable>();
    }

    ErrorCapture errors;
    SoundSpy sounds{"grabStart", "grabEndGood", "grabEndLoose", "grabEndBad"};
    Vec2 cursor;
    StrongPtr<GameObject> ship;
    CoShipBuilder* builder = nullptr;
};

const Vec2 kOnRoot(0, -10);
const Vec2 kOnLeft(-40, -10);
const Vec2 kOnRight(40, -10);
const Vec2 kOnWheel(0, 32);
} // namespace

TEST_F(GrabTool, TheFixtureShipHasOneJointPerRivetSpot)
{
    loadLevel();
    EXPECT_EQ(rivetSpotCount(), 3);
    std::vector<Joint> j = joints();
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0].pieces, (std::set<std::string>{"root", "wheel"}));
    EXPECT_TRUE(j[0].peg);
}

TEST_F(GrabTool, AClickSelectsWithoutMovingOrSound)
{
    loadLevel();
    Mat3 before = transformOf(part("root"));
    aimAt(kOnRoot);
    frame();
    onMouseDown(1);
    frames(20, Vec2(2, 0)); // under 0.5 s, under 3 units
    release(Vec2(2, 0));
    frames(40, Vec2(2, 0));
    EXPECT_EQ(builder->m_selected.get(), part("root"));
    EXPECT_EQ(tool()->m_state, CoBuilderToolGrab::kIdle);
    EXPECT_EQ(transformOf(part("root")), before);
    EXPECT_TRUE(sounds.m_played.empty());
    EXPECT_EQ(joints().size(), 3u);
    EXPECT_EQ(joints()[1].name, "weld2");
}

TEST_F(GrabTool, HoldingOrDraggingStartsAMoveThatKeepsThePressedPointUnderThePointer)
{
    struct Case {
        const char* what;
        int framesStill; // frames held still after the press
        Vec2 drag;       // then one frame with the pointer moved by this
        bool moving;     // the move has started
    } cases[] = {
        {"held 0.4 s", 24, Vec2(0, 0), false},
        {"held 0.5 s", 31, Vec2(0, 0), true},
        {"dragged 4 units at once", 1, Vec2(4, 0), true},
        {"dragged 2 units", 1, Vec2(2, 0), false},
    };
    for (const Case& c : cases) {
        loadLevel();
        Vec2 start = positionOf("root");
        aimAt(kOnRoot);
        frame();
        onMouseDown(1);
        frames(c.framesStill);
        frame(c.drag);
        EXPECT_EQ(tool()->m_state == CoBuilderToolGrab::kMoving, c.moving) << c.what;
        EXPECT_EQ(sounds.count("grabStart"), c.moving ? 1 : 0) << c.what;
        if (c.moving) {
            // The move follows from the next frame on: the pressed point stays under the pointer.
            frame(c.drag + Vec2(5, -7));
            Vec2 p = positionOf("root");
            EXPECT_NEAR(p.m[0], start.m[0] + 5, 1e-3) << c.what;
            EXPECT_NEAR(p.m[1], start.m[1] - 7, 1e-3) << c.what;
        }
        onMouseUp(1);
        frame();
        env->killAll();
        env = nullptr;
        sounds.m_played.clear();
        resetInput();
    }
}

TEST_F(GrabTool, AltMovesTheWeldedGroupRigidlyAndWithoutItOnlyThePieceLeavesItsWelds)
{
    for (bool alt : {true, false}) {
        loadLevel();
        std::map<std::string, Vec2> start;
        for (const char* n : {"root", "left", "right", "wheel"})
            start[n] = positionOf(n);
        if (alt)
            onKeyDown(kAlt);
        grabAt(kOnLeft);
        frame(Vec2(3, -30));
        EXPECT_EQ(tool()->m_grabbed.size(), alt ? 4u : 1u);
        EXPECT_EQ(tool()->m_group, alt);
        for (const char* n : {"root", "left", "right", "wheel"}) {
            bool moved = alt || std::string(n) == "left";
            Vec2 expected = start[n] + (moved ? Vec2(3, -30) : Vec2(0, 0));
            EXPECT_NEAR(positionOf(n).m[0], expected.m[0], 1e-3) << n << " alt " << alt;
            EXPECT_NEAR(positionOf(n).m[1], expected.m[1], 1e-3) << n << " alt " << alt;
        }
        // The held pieces are out of every weld until the drop.
        EXPECT_TRUE(part("left")->getComponentOrWarn<CoPiece>()->getWelds().empty()) << alt;
        EXPECT_EQ(part("root")->getComponentOrWarn<CoPiece>()->getWelds().size(), alt ? 0u : 2u);
        onKeyUp(kAlt);
        release(Vec2(3, -30));
        env->killAll();
        env = nullptr;
        resetInput();
    }
}

TEST_F(GrabTool, ADropRebuildsOneFreshJointPerRivetSpotAndSavesTheShip)
{
    loadLevel();
    // Away from everything: loose; the other joints are made anew under new names.
    dragBy(kOnRight, Vec2(100, -100));
    EXPECT_EQ(sounds.m_played.back(), "grabEndLoose");
    std::vector<Joint> j = joints();
    EXPECT_EQ(int(j.size()), rivetSpotCount());
    ASSERT_EQ(j.size(), 2u);
    for (const Joint& joint : j)
        EXPECT_TRUE(joint.name == "weld5" || joint.name == "weld6") << joint.name;
    EXPECT_TRUE(part("right")->getComponentOrWarn<CoPiece>()->getWelds().empty());

    // Over the corner where the root and the left block overlap: one joint for all three.
    Vec2 p = positionOf("right");
    dragBy(p + Vec2(0, -10), Vec2(-18, -36) - p);
    EXPECT_EQ(sounds.m_played.back(), "grabEndGood");
    j = joints();
    EXPECT_EQ(int(j.size()), rivetSpotCount());
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0].pieces, (std::set<std::string>{"left", "right", "root"}));
    EXPECT_FALSE(j[0].peg);
    EXPECT_EQ(j[1].pieces, (std::set<std::string>{"root", "wheel"}));
    EXPECT_TRUE(j[1].peg);
    EXPECT_EQ(j[0].name, "weld7");
    EXPECT_EQ(j[1].name, "weld8");

    // The copy's file is written on the ship's next think; reloaded it gives the same ship.
    frame();
    std::map<std::string, Mat3> placed;
    for (const char* n : {"root", "left", "right", "wheel"})
        placed[n] = transformOf(part(n));
    ship = nullptr;
    builder = nullptr;
    env->killAll();
    load("<gos/>", "again");
    ship = env->findTempl(kShipPath)->instantiate(env->getEnvDir("/activeLevel"), false);
    ship->init();
    for (const auto& [n, m] : placed)
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(transformOf(part(n)).m[i], m.m[i], 1e-3) << n;
    std::vector<Joint> again = joints();
    ASSERT_EQ(again.size(), j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        EXPECT_EQ(again[i].name, j[i].name);
        EXPECT_EQ(again[i].pieces, j[i].pieces);
        EXPECT_EQ(again[i].peg, j[i].peg);
    }
    EXPECT_EQ(ship->getComponentOrWarn<CoShip>()->m_nextId, 9);
}

TEST_F(GrabTool, AnInvalidPlacementIsShownAndPutsEverythingBackExactly)
{
    struct Case {
        const char* what;
        Vec2 drag;
    } cases[] = {
        {"into the ground", Vec2(0, 110)},
        {"out of the zone", Vec2(-200, 0)},
    };
    for (const Case& c : cases) {
        loadLevel();
        onKeyDown(kAlt);
        std::map<GameObject*, Mat3> before;
        for (const char* n : {"root", "left", "right", "wheel"})
            before[part(n)] = transformOf(part(n));
        grabAt(kOnLeft);
        frames(2, c.drag);
        CoBuilderToolGrab* t = tool();
        EXPECT_TRUE(t->m_placementCheck.m_invalid) << c.what;
        GameObject* shown = t->m_placementCheck.m_invalidShape.get();
        ASSERT_TRUE(shown) << c.what;
        EXPECT_EQ(shown->m_parent, builder->m_tool.get());
        auto* area = static_cast<ShapeMulti*>(shown->getComponentOrWarn<CoShapeSource>()->shape());
        ASSERT_TRUE(area) << c.what;
        EXPECT_FALSE(area->m_children.empty()) << c.what;
        EXPECT_GT(area->m_area, 0) << c.what;
        EXPECT_TRUE(previews().empty()) << c.what;
        for (const char* n : {"root", "left", "right", "wheel"}) {
            EXPECT_FALSE(highlight(n)->m_attached) << n;
            EXPECT_FALSE(highlight(n)->m_valid) << n;
        }
        onKeyUp(kAlt);
        // Checked as the release is handled: afterwards the bodies write back their own rounding.
        onMouseUp(1);
        pollInput();
        EXPECT_EQ(sounds.m_played.back(), "grabEndBad") << c.what;
        for (const auto& [go, m] : before)
            EXPECT_EQ(transformOf(go), m) << go->templName() << " " << c.what;
        frame(c.drag);
        EXPECT_TRUE(shown->isDestroyed());
        EXPECT_FALSE(t->m_placementCheck.m_invalidShape);
        EXPECT_EQ(joints().size(), 3u);
        env->killAll();
        env = nullptr;
        resetInput();
    }
}

TEST_F(GrabTool, PreviewsPulseAtSpotsJoiningHeldAndUnheldPieces)
{
    loadLevel();
    // The right block slid 1 unit: still riveted to the root, so one weld preview there.
    grabAt(kOnRight);
    frame(Vec2(1, 0));
    std::vector<GameObject*> shown = previews();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->templName(), "futureWeld");
    auto* render = shown[0]->getComponentOrWarn<CoSwfRender>();
    // The clock of that think, before the pass added its time.
    float s = 2 * (1.3f + 0.125f * std::cos(4 * (env->m_time - kDt)));
    EXPECT_NEAR(render->m_scaleV.m[0], s, 1e-4);
    EXPECT_NEAR(render->m_scaleV.m[1], s, 1e-4);
    EXPECT_GE(render->m_scaleV.m[0], 2 * 1.175f - 1e-4f);
    EXPECT_LE(render->m_scaleV.m[0], 2 * 1.425f + 1e-4f);
    EXPECT_EQ(render->m_colorAdd, Vec4(0.2f, 0.3f, 0.2f, 0));
    EXPECT_NEAR(shown[0]->getPlacement()->m_transform.m[6], 18.5f, 1.5f);
    EXPECT_TRUE(highlight("right")->m_attached);
    EXPECT_TRUE(highlight("right")->m_valid);
    // Each think makes them anew.
    frame(Vec2(1, 0));
    EXPECT_TRUE(shown[0]->isDestroyed());
    ASSERT_EQ(previews().size(), 1u);
    release(Vec2(1, 0));
    EXPECT_EQ(sounds.m_played.back(), "grabEndGood");
    EXPECT_TRUE(previews().empty());

    // The wheel: a motor preview.
    grabAt(kOnWheel);
    frame(Vec2(0, 1));
    shown = previews();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->templName(), "futureMotor");
    release(Vec2(0, 1));

    // The whole welded group: its contacts are all among held pieces.
    onKeyDown(kAlt);
    grabAt(kOnRoot);
    frame(Vec2(0, -5));
    EXPECT_TRUE(previews().empty());
    EXPECT_FALSE(highlight("root")->m_attached);
    release(Vec2(0, -5));
    EXPECT_EQ(sounds.m_played.back(), "grabEndLoose");
    EXPECT_EQ(joints().size(), 3u);
}

TEST_F(GrabTool, ANewPieceLetGoOverTheLeftBarIsDeletedButOnceOutItStays)
{
    for (bool leaveBar : {false, true}) {
        loadLevel();
        // A piece from the tray: a new template in the ship's, its object selected, then moved.
        GoTempl* shipTempl = ship->templ();
        StrongPtr<GoTempl> t = env->findTempl("/templs/gt/block")->createDerived(shipTempl->m_dir, shipTempl);
        t->rename(ship->getComponentOrWarn<CoShip>()->makeUniqueName("block"));
        StrongPtr<GameObject> piece = t->instantiateChild(ship.get(), false);
        piece->getPlacement()->setTransform(at(72, 0));
        piece->init();
        Vec2 overBar(-300, 0);
        aimAt(Vec2(72, 0) - overBar);
        frame(overBar);
        // The press that took the piece from the tray is still held.
        onMouseDown(1);
        frame(overBar);
        builder->select(piece.get());
        tool()->startMove(false, true);
        EXPECT_EQ(piece->getPlacement()->m_spaceName, "new");
        frames(2, overBar);
        EXPECT_EQ(piece->getPlacement()->m_spaceName, "new");
        if (leaveBar) {
            frames(2);
            EXPECT_EQ(piece->getPlacement()->m_spaceName, "default");
            frames(2, overBar);
        }
        release(overBar);
        frame(overBar);
        EXPECT_EQ(sounds.m_played.back(), leaveBar ? "grabEndGood" : "grabEndBad");
        EXPECT_EQ(piece->isDestroyed(), !leaveBar);
        // Deleted from the ship's template too.
        EXPECT_EQ(t->m_element != nullptr, leaveBar);
        if (leaveBar) {
            EXPECT_EQ(piece->getPlacement()->m_spaceName, "default");
            EXPECT_EQ(joints().size(), 4u);
        } else {
            EXPECT_EQ(builder->m_selected.get(), nullptr);
            EXPECT_EQ(joints().size(), 3u);
        }
        piece = nullptr;
        env->killAll();
        env = nullptr;
        sounds.m_played.clear();
        resetInput();
    }
}

TEST_F(GrabTool, CtrlDuringAMoveSwitchesTheToolAndUndoesTheMove)
{
    loadLevel();
    Mat3 before = transformOf(part("left"));
    StrongPtr<GameObject> grab = builder->m_tool;
    grabAt(kOnLeft);
    frame(Vec2(0, -60));
    onKeyDown(kCtrl);
    pollInput();
    EXPECT_TRUE(grab->isDestroyed());
    EXPECT_NE(builder->m_tool, grab);
    EXPECT_EQ(sounds.m_played.back(), "grabEndBad");
    EXPECT_EQ(transformOf(part("left")), before);
    EXPECT_EQ(joints().size(), 3u);
    frame(Vec2(0, -60));
    EXPECT_EQ(builder->m_heldAction, "buildModDelete");
    onKeyUp(kCtrl);
    onMouseUp(1);
    frame();
}

TEST_F(GrabTool, APressOnEmptySpaceDeselectsAndPansTheCameraUntilTheRelease)
{
    loadLevel("<go name=\"camera\"><camera/></go>");
    builder->select(part("root"));
    aimAt(Vec2(0, -150));
    frame();
    onMouseDown(1);
    frame();
    auto* cam = go("camera")->getComponentOrWarn<CoCamera>();
    EXPECT_EQ(builder->m_selected.get(), nullptr);
    EXPECT_EQ(cam->m_panGo.get(), builder->m_tool.get());
    release(Vec2(0, 0));
    EXPECT_EQ(cam->m_panGo.get(), nullptr);
    EXPECT_TRUE(sounds.m_played.empty());
}

TEST_F(GrabTool, ThePressLogsTheWholeAddressOfTheTarget)
{
    loadLevel();
    LogRecorder log("btg");
    aimAt(kOnRoot);
    frame();
    onMouseDown(1);
    frame();
    ASSERT_FALSE(log.texts().empty());
    char expected[64];
    std::snprintf(expected, sizeof expected, "target %llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(part("root"))));
    EXPECT_EQ(log.texts().back(), expected);
    release(Vec2(0, 0));
}

TEST_F(GrabTool, KillingTheBuilderOrTheLevelDuringAMovePutsThePiecesBack)
{
    for (bool wholeLevel : {false, true}) {
        loadLevel();
        Mat3 before = transformOf(part("left"));
        StrongPtr<GameObject> left(part("left"));
        grabAt(kOnLeft);
        frame(Vec2(0, -60));
        errors.clear();
        if (wholeLevel) {
            env->killAll();
        } else {
            go("builder")->kill();
            EXPECT_EQ(transformOf(left.get()), before);
            // The ship lives on with its joints made again.
            EXPECT_EQ(joints().size(), 3u);
            frame(Vec2(0, -60));
        }
        EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.messages()[0] : "");
        left = nullptr;
        ship = nullptr;
        env->killAll();
        env = nullptr;
        resetInput();
    }
}

TEST_F(GrabTool, WithoutAJointTemplateTheShipKeepsItsJoints)
{
    loadLevel();
    env->findTempl("/templs/ship/motor")->remove();
    errors.clear();
    dragBy(kOnRight, Vec2(1, 0));
    EXPECT_EQ(sounds.m_played.back(), "grabEndGood");
    EXPECT_EQ(reports("keeps its joints: template /templs/ship/motor is missing"), 1);
    // The right block left its weld at the grab; every other joint stands.
    std::vector<Joint> after = joints();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].name, "motor4");
    EXPECT_EQ(after[1].name, "weld2");
}

TEST_F(GrabTool, MissingToolTemplatesAreReportedOnceAndThePlacementStillJudged)
{
    loadLevel("", "bareGrab");
    errors.clear();
    grabAt(kOnRight);
    frames(3, Vec2(1, 0));
    EXPECT_TRUE(highlight("right")->m_attached);
    release(Vec2(1, 0));
    EXPECT_EQ(sounds.m_played.back(), "grabEndGood");
    dragBy(kOnWheel, Vec2(0, 1));
    grabAt(kOnLeft);
    frames(3, Vec2(0, 110));
    EXPECT_FALSE(highlight("left")->m_valid);
    release(Vec2(0, 110));
    EXPECT_EQ(sounds.m_played.back(), "grabEndBad");
    for (const char* missing : {"futureWeld", "futureMotor", "invalidTempl"})
        EXPECT_EQ(reports(std::string("has no ") + missing + " template"), 1) << missing;
}
