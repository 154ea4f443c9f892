#pragma once
// The grab tool driven by the pointer over a small level: a ship of a root with two blocks welded
// to it and a wheel on a motor, the ground (which no piece may overlap), a build zone, and a
// builder whose build space and left bar take mouse button 1. The grab handle and the rotation
// markers are made from small templates of their own.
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
#include "support/InputReset.h"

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

// The handle: five 16 x 16 buttons in a row 80 units above the piece's origin (clear of the points
// the tests press on), each following the handle; a render on the root shows the handle's alpha.
std::string handleXml()
{
    auto button = [](const char* name, float x, bool drag) {
        return std::string("<go name=\"") + name +
               "\" templs=\"/templs/builder/grabDingus/button\"><placement><childOffset><translate>" +
               std::to_string(x) + ", -80</translate></childOffset></placement>" +
               (drag ? "<uiButton><dragButton>true</dragButton></uiButton>" : "") + "</go>";
    };
    return "<gos><go name=\"grabDingus\"><placement><spaceName>ui</spaceName></placement>"
           "<renderLayer><layer>10</layer></renderLayer><swfRender/>"
           "<grabDingus><alphaIdle>0.5</alphaIdle><alphaHover>0.9</alphaHover><alphaMoving>0.25</alphaMoving>"
           "</grabDingus>" +
           button("buttonTranslate", -60, true) + button("buttonTranslateMore", -30, true) +
           button("buttonRotate", 0, true) + button("buttonRotateMore", 30, true) +
           button("buttonDelete", 60, false) +
           "</go><go name=\"button\"><placement><spaceName>ui</spaceName></placement><renderLayer/><shapeSource>" +
           box(-8, -8, 8, 8) +
           "</shapeSource><uiTarget/><uiButton/><animator/><transformAttach><targetGo>parent</targetGo>"
           "</transformAttach></go></gos>";
}
const Vec2 kHandleButtonOffset[5] = {Vec2(-60, -80), Vec2(-30, -80), Vec2(0, -80), Vec2(30, -80), Vec2(60, -80)};
enum HandleButton { kTranslate, kTranslateMore, kRotate, kRotateMore, kDelete };

const char* kRotateHelpers = R"(<gos>
  <go name="dingus"><placement/><renderLayer/><swfRender/></go>
  <go name="dingusEnd"><placement/><renderLayer/><swfRender/></go>
  <go name="line"><placement/><renderLayer/><spriteSource/><tileLineBetween/></go>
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
        putTemplates("templs/builder/grabDingus/grabDingus.xml", handleXml());
        putTemplates("templs/builder/tools/rotateHelpers/rotateHelpers.xml", kRotateHelpers);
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
        clearTestInput();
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
    SoundSpy sounds{"grabStart", "grabEndGood", "grabEndLoose", "grabEndBad", "pieceDelete"};
    Vec2 cursor;
    StrongPtr<GameObject> ship;
    CoShipBuilder* builder = nullptr;
};

const Vec2 kOnRoot(0, -10);
const Vec2 kOnLeft(-40, -10);
const Vec2 kOnRight(40, -10);
const Vec2 kOnWheel(0, 32);
} // namespace
