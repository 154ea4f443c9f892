#pragma once
// A level for the builder's left bar and resource display: a level logic over a one-level list
// (its budget, thresholds and unlocked pieces as the test gives them), a ground, a build zone, the
// player's ship (a root and a block welded to it) made from its saved file, and a builder whose
// hud dispatches the pointer over the build space and the bar. The bar's gun slot "g0" lies under
// the system cursor, where presses are handled.
#include "ship/ShipLevel.h"

#include "LeftBarXml.h"
#include "builder/CoBuilderLeftBar.h"
#include "builder/CoShipBuilder.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "physical/WoPhysical.h"
#include "platform/Cursor.h"
#include "platform/Input.h"
#include "platform/InputButtonHandler.h"
#include "platform/InputFocusGroup.h"
#include "platform/Screen.h"
#include "render/Texture.h"
#include "render/WoGraphical.h"
#include "ship/CoResourceManager.h"
#include "support/InputReset.h"

#include <fstream>
#include <iterator>
#include <string>

namespace leftBarLevel {

constexpr float kDt = 1.0f / 60;
inline const char* kShipFile = "proj/bin/data/objects/save/playerShips/levelShip_t/ship.xml";
inline const char* kShipPath = "/save/playerShips/levelShip_t/ship";

// 40 x 40 rivetable blocks, drawn by their shapes; "gun" costs a gun slot, "fixed" keeps layer 3.
// The same in "enemyPieces", where "gun" costs nothing.
inline std::string pieces(const std::string& gunCost)
{
    using leftBarXml::rect;
    const std::string common = "<body><collideBelong><entry>shipPhysical</entry></collideBelong></body>"
                               "<renderLayer/><builderSaveable/><builderRivetable/><builderSelectable/>"
                               "<shapeRenderFill/>";
    return "<gos><go name=\"block\"><placement/><shapeSource><density>2</density>" + rect(-20, -20, 20, 20) +
           "</shapeSource>" + common + "<piece><costMaterial>10</costMaterial></piece></go>" +
           "<go name=\"gun\" templs=\"block\"><piece><costMaterial>0</costMaterial>" + gunCost + "</piece></go>" +
           "<go name=\"fixed\" templs=\"block\"><piece><fixedLayer>3</fixedLayer></piece></go></gos>";
}

inline const char* kJoints = R"(<gos>
  <go name="weldJoint"><placement/><weldJoint/></go>
  <go name="motorJoint"><placement/><revoluteJoint/></go>
  <go name="weld"><placement/><builderSaveable/><renderLayer/><transformAttach/>
    <weld><jointTempl>/templs/ship/weldJoint</jointTempl></weld></go>
  <go name="motor"><placement/><builderSaveable/><renderLayer/><transformAttach/>
    <weld><isPeg>true</isPeg><jointTempl>/templs/ship/motorJoint</jointTempl></weld></go>
</gos>)";

inline const char* kTools = R"(<gos>
  <go name="grab"><placement/><builderToolGrab>
    <invalidTempl>/templs/gfx/invalid</invalidTempl>
    <futureWeld>/templs/gfx/future</futureWeld>
    <futureMotor>/templs/gfx/future</futureMotor>
  </builderToolGrab></go>
  <go name="delete"><placement/></go>
</gos>)";
inline const char* kFx = R"(<gos>
  <go name="invalid"><placement/><renderLayer/><shapeSource/></go>
  <go name="future"><placement/><renderLayer/><swfRender/></go>
</gos>)";

inline const char* kShip = R"(<gos><go name="ship"><placement/><ship><nextId>5</nextId></ship>
  <teamOwned><teamId>0</teamId></teamOwned><resourceManager/>
  <filterGroupFamily><filterGroup>-5</filterGroup></filterGroupFamily>
  <go name="root" templs="/templs/lb/pieces/block"><placement/><renderLayer><layer>1</layer></renderLayer></go>
  <go name="left" templs="/templs/lb/pieces/block"><placement><childOffset><translate>-36, 0</translate></childOffset>
    </placement></go>
  <go name="weld2" templs="/templs/ship/weld"><placement><childOffset><translate>-18, 0</translate></childOffset>
    </placement><weld><pieces><entry>parent.root</entry><entry>parent.left</entry></pieces></weld></go>
</go></gos>)";

// The default trays: a block in the structure tray; in the gun tray "gun" over g0, "fixed" over
// g1 and "locked" (never unlocked) over g2, each slot 60 units below the one before.
inline std::string structureTray()
{
    using namespace leftBarXml;
    return slot("s0", 0, 0) + trayPiece("block", 0, 0, "/templs/lb/pieces/block", "block");
}
inline std::string gunTray()
{
    using namespace leftBarXml;
    return slot("g0", 0, 0) + slot("g1", 0, 60) + slot("g2", 0, 120) +
           trayPiece("gun", 0, 0, "/templs/lb/pieces/gun", "gun") +
           trayPiece("fixed", 0, 60, "/templs/lb/pieces/fixed", "fixed") +
           trayPiece("locked", 0, 120, "/templs/lb/pieces/block", "nope");
}

} // namespace leftBarLevel

// What the bar's trays hold and its resource display ("" for a plain pointer target).
struct LeftBarContents {
    std::string structure = leftBarLevel::structureTray();
    std::string guns = leftBarLevel::gunTray();
    std::string display;
};

// The level's budget and medal thresholds.
struct LeftBarBudget {
    int maxMaterial = 100;
    int maxGuns = 4;
    int goldGun = 2;
    int silverGun = 3;
    int goldMaterial = 30;
    int silverMaterial = 60;
};

class LeftBarLevel : public ShipLevel {
public:
    using Budget = LeftBarBudget;
    using Contents = LeftBarContents;

    LeftBarLevel()
    {
        using namespace leftBarLevel;
        setTextureUploads(false);
        viewportRect = computeScreenGeometry(1920, 1080).viewport;
        resetInput();
        // The first template folder of the process regenerates "/swf": opened before the test's
        // own "/swf" templates are written.
        StrongPtr<TemplDir>(new TemplDir)->open("/objects/");
        putTemplates("templs/lb/pieces/pieces.xml", pieces("<costGun>1</costGun>"));
        putTemplates("templs/lb/enemyPieces/pieces.xml", pieces(""));
        putTemplates("templs/ship/weld.xml", kJoints);
        putTemplates("templs/builder/tools/tools.xml", kTools);
        putTemplates("templs/gfx/gfx.xml", kFx);
        putTemplates("templs/builder/grabDingus/grabDingus.xml", leftBarXml::grabHandle());
        putTemplates("templs/lbar/parts.xml", leftBarXml::kBarParts);
        putTemplates("templs/ui/builderHud/clearConfirm.xml", leftBarXml::clearConfirm());
        putTemplates("templs/ui/builderHud/tooltips.xml",
                     "<gos><go name=\"tooltipResources\"><placement/></go><go name=\"tooltipPiece\"><placement/></go>"
                     "<go name=\"tooltipGun\"><placement/></go></gos>");
        putTemplates("swf/ui/buttonCheat.xml", leftBarXml::cheatButton());
        putTemplates("swf/ui/options/options.xml", leftBarXml::kOptions);
        put(kShipFile, kShip);
        std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        put("proj/bin/data/assets/fonts/DejaVuSans.ttf", std::string(std::istreambuf_iterator<char>(font), {}));
    }
    ~LeftBarLevel()
    {
        ship = nullptr;
        builderGo = nullptr;
        if (env)
            env->killAll();
        env = nullptr;
        resetInput();
    }
    static void resetInput()
    {
        onMouseUp(1);
        clearTestInput();
    }

    // The level with its logic and ship, and the builder's template (its bar's gun slot g0
    // under the cursor); the builder is made by makeBuilder.
    void loadLevel(const Budget& b = {}, const Contents& contents = {}, const std::string& newPieces = "block gun fixed")
    {
        using leftBarXml::box;
        cursor = cursorPos();
        putTemplates("templs/lb/builder.xml",
                     "<gos><go name=\"builder\"><placement><spaceName>ui</spaceName></placement><shipBuilder/>"
                     "<go name=\"hud\"><placement/><focusGroup/><uiDispatch/>"
                     "<go name=\"buildSpace\"><placement/><renderLayer/>" +
                         box(-5000, -5000, 5000, 5000) + "<uiTarget/></go>" +
                         leftBarXml::bar(cursor.m[0], cursor.m[1], contents.structure, contents.guns,
                                         "<go name=\"back\"><placement/><renderLayer/>" +
                                             box(-5000, -5000, 50, 5000) + "<uiTarget/></go>",
                                         contents.display) +
                         "<go name=\"infoBox\"><placement/></go></go></go></gos>");
        putTemplates("templs/levelInfos/levelInfos.xml",
                     "<gos><go name=\"stub\"/><go name=\"1-1\"><levelInfo><displayName>Test</displayName><maxMaterial>" +
                         std::to_string(b.maxMaterial) + "</maxMaterial><maxGuns>" + std::to_string(b.maxGuns) +
                         "</maxGuns><newPieces>" + newPieces + "</newPieces><goldGun>" + std::to_string(b.goldGun) +
                         "</goldGun><silverGun>" + std::to_string(b.silverGun) + "</silverGun><goldMaterial>" +
                         std::to_string(b.goldMaterial) + "</goldMaterial><silverMaterial>" +
                         std::to_string(b.silverMaterial) + "</silverMaterial></levelInfo></go></gos>");
        std::string ground = "<go name=\"ground\"><placement/>" + box(-400, 100, 400, 140) +
                             "<body><filterGroup>2</filterGroup></body><builderNonoverlap/></go>";
        std::string zone = "<go name=\"zone\"><placement/>" + box(-200, -200, 200, 200) + "<buildZone/></go>";
        load("<gos><go name=\"logic\"><levelLogic/></go>" + ground + zone + "</gos>");
        // Nothing falls while the ship is built.
        env->woPhysical()->m_active = false;
        ship = env->findTempl(leftBarLevel::kShipPath)->instantiate(env->getEnvDir("/activeLevel"), false);
        ship->init();
    }
    // The builder with its bar and the given tool; one frame.
    void makeBuilder(const std::string& tool = "grab")
    {
        builderGo = env->findTempl("/templs/lb/builder")->instantiate(env->getEnvDir("/activeLevel"), true);
        builder = componentOf<CoShipBuilder>(builderGo.get());
        builder->m_ship = ship;
        builder->setTool(tool);
        // The pointer far from the ship, so that no piece of it is hovered.
        aimAt(Vec2(0, -500));
        frame();
    }

    // Lays the level's view so that the pointer at the cursor lies on p.
    void aimAt(const Vec2& p)
    {
        WoGraphical* ui = env->getWoGraphical("ui");
        WoGraphical* world = env->getWoGraphical("default");
        world->m_center = p - (cursor - ui->m_center) * (ui->m_zoom / world->m_zoom);
    }
    // One frame with the pointer at the cursor moved by d.
    void frame(const Vec2& d = Vec2(0, 0))
    {
        pollInput();
        mousePosition = cursor + d;
        run(1, leftBarLevel::kDt);
    }
    void frames(int n, const Vec2& d = Vec2(0, 0))
    {
        for (int i = 0; i < n; ++i)
            frame(d);
    }
    // A press on what lies under the cursor moved by d, then the pointer held there.
    void pressAt(const Vec2& d = Vec2(0, 0))
    {
        frame(d);
        onMouseDown(1);
        frame(d);
    }
    void release(const Vec2& d = Vec2(0, 0))
    {
        onMouseUp(1);
        frame(d);
    }

    GameObject* barGo() { return builderGo->findDescendant("leftBar"); }
    CoBuilderLeftBar* bar() { return componentOf<CoBuilderLeftBar>(barGo()); }
    GameObject* barPart(const std::string& name) { return barGo()->findDescendant(name); }
    CoResourceManager* resources() { return componentOf<CoResourceManager>(ship.get()); }

    Vec2 cursor;
    StrongPtr<GameObject> ship;
    StrongPtr<GameObject> builderGo;
    CoShipBuilder* builder = nullptr;
};
