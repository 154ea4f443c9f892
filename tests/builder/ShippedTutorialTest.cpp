// The first level's tutorial over the game's own data, built as a first start does: its box
// shows its wording, points at the gun bulb, and leaves the tray, the build space beside the ship
// and the go button free for the pointer. Every step of every level's tutorial shows its box clear
// of both ships and of the left bar. Every hint box of the game holds its text's lines and takes its
// outline and text along when a tutorial places it.
#include "app/MainLoop.h"
#include "builder/BuilderPlacement.h"
#include "builder/CoBuilderLeftBar.h"
#include "builder/CoBuilderSelectable.h"
#include "builder/CoShipBuilder.h"
#include "builder/CoTutorial.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "core/WoThinker.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelInfo.h"
#include "effects/CoShapeRenderFill.h"
#include "flow/CoCutscene.h"
#include "flow/CoGame.h"
#include "flow/LevelScript.h"
#include "physical/CoShapeSource.h"
#include "physical/ShapeConvexPoly.h"
#include "physical/ShapeMulti.h"
#include "platform/Config.h"
#include "platform/Input.h"
#include "platform/Localize.h"
#include "platform/Screen.h"
#include "render/CoTextRender.h"
#include "render/Font.h"
#include "render/RenderManager.h"
#include "render/WoGraphical.h"
#include "ship/CoBuilderSaveable.h"
#include "ship/CoPiece.h"
#include "ship/CoShip.h"
#include "ship/CoTeamOwned.h"
#include "swf/CoSwfRender.h"
#include "ui/CoTutorialBox.h"
#include "ui/CoUiButton.h"
#include "ui/CoUiDispatch.h"

#include "support/DevTreeCopy.h"
#include "support/DrawnRects.h"
#include "support/PointAt.h"
#include "support/ErrorCapture.h"
#include "support/GlStart.h"
#include "support/GameTeardown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <fstream>
#include <map>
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
    CoTutorial::forgetAnswered();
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
    // Where a dragged piece will hold: rivets, or on a wheel a ring (which a newcomer took for a
    // piece that would fall off). Each hint's lines fit its box (a test below).
    EXPECT_NE(shown(shownBoxes[0]).find("\nRivets (a ring on a wheel) show where it holds.\n"), std::string::npos)
        << shown(shownBoxes[0]);
    auto* introBox = componentOf<CoTutorialBox>(shownBoxes[0]);
    ASSERT_EQ(introBox->m_targets.size(), 1u);
    EXPECT_EQ(introBox->m_targets[0].get(), pea->pieceGo.get());
    // Opened, it stays, drawn whole on the screen.
    for (int i = 0; i < 15; ++i)
        think();
    EXPECT_EQ(boxes(tutorial), shownBoxes);
    std::string where;
    EXPECT_TRUE(drawnOnScreen(shownBoxes[0], &where)) << where;

    // The pea gun taken out of its tray by the pointer, as a player takes it: while it is held it
    // is not on the ship yet, and the box stays, also once the gun, let go over the tray, has gone
    // back. Dragged onto the block beside the root and let go there, it is welded to the ship: the
    // pea gun's box gives way in the next pass and the gun bulb's box comes the pass after.
    const Vec2 slot = goPosition(pea->slotGo.get());
    const Vec2 onShip = g_currentEnv->getWoGraphical("default")->toSpace("ui", goPosition(ship) + Vec2(102.5f, -77.5f));
    auto pass = [](const Vec2& pointer) {
        pollInput();
        mousePosition = pointer;
        think();
    };
    auto gunsOn = [ship] {
        std::vector<GameObject*> guns;
        ship->collectWithComponent("gun", guns);
        return guns.size();
    };
    for (const bool backToTray : {true, false}) {
        SCOPED_TRACE(backToTray ? "let go over the tray" : "let go on the ship");
        pass(slot);
        onPointerMove(slot);
        onMouseDown(1);
        pass(slot);
        EXPECT_EQ(gunsOn(), 1u) << "the press took no gun out of the tray";
        const Vec2 end = backToTray ? slot : onShip;
        for (int i = 1; i <= 10; ++i)
            pass(slot + (end - slot) * (float(i) / 10));
        EXPECT_EQ(boxes(tutorial), shownBoxes);
        onPointerMove(end);
        onMouseUp(1);
        pass(end);
        if (backToTray) {
            EXPECT_EQ(gunsOn(), 0u);
            for (int i = 0; i < 5; ++i)
                pass(slot);
            EXPECT_EQ(boxes(tutorial), shownBoxes);
        }
    }
    EXPECT_EQ(gunsOn(), 1u);
    if (boxes(tutorial).size() == 1)
        think();
    EXPECT_TRUE(boxes(tutorial).empty());
    think();
    shownBoxes = boxes(tutorial);
    ASSERT_EQ(shownBoxes.size(), 1u);
    GameObject* bulbBox = shownBoxes[0];
    EXPECT_EQ(bulbBox->templName(), "firstLevelGunGui");
    EXPECT_EQ(shown(bulbBox).find("$("), std::string::npos) << shown(bulbBox);
    EXPECT_NE(shown(bulbBox).find("\nA piece holds only where rivets or a ring showed:\n"), std::string::npos)
        << shown(bulbBox);
    auto* box = componentOf<CoTutorialBox>(bulbBox);
    ASSERT_EQ(box->m_targets.size(), 1u);
    // It points at the last bulb of the row, the bulb itself (not its attach point), which
    // draws; no bulb stands at the next attach point.
    GameObject* bulb = box->m_targets[0].get();
    ASSERT_NE(bulb, nullptr);
    EXPECT_NE(componentOf<CoSwfRender>(bulb), nullptr) << bulb->templName();
    int last = -1;
    for (int i = 0; GameObject* attach = barGo->findDescendant("attachBulb0" + std::to_string(i)); ++i)
        if (length(goPosition(attach) - goPosition(bulb)) < 1)
            last = i;
    EXPECT_EQ(last, 3) << "the first level allows four guns";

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

    // The gun taken off the ship again, which saves it as it started: the tests after this one
    // play the first level from its starting ship.
    std::vector<GameObject*> guns;
    ship->collectWithComponent("gun", guns);
    for (GameObject* gun : guns)
        if (auto* saveable = componentOf<CoBuilderSaveable>(CoPiece::owning(gun)->m_owner))
            saveable->removeFromShip();
    think();
}

// Whether a convex polygon and a rectangle share more than an edge (separating axes: the
// rectangle's two and the polygon's edge normals).
bool polygonOverlaps(const std::vector<Vec2>& poly, const Rect& r)
{
    const float inset = 0.5f;
    const Rect in(r.x0 + inset, r.y0 + inset, r.x1 - inset, r.y1 - inset);
    const Vec2 corners[4] = {Vec2(in.x0, in.y0), Vec2(in.x1, in.y0), Vec2(in.x1, in.y1), Vec2(in.x0, in.y1)};
    float lo[2] = {FLT_MAX, FLT_MAX}, hi[2] = {-FLT_MAX, -FLT_MAX};
    for (const Vec2& v : poly)
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min(lo[k], v.m[k]);
            hi[k] = std::max(hi[k], v.m[k]);
        }
    if (hi[0] < in.x0 || lo[0] > in.x1 || hi[1] < in.y0 || lo[1] > in.y1)
        return false;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        const Vec2 n(b.m[1] - a.m[1], a.m[0] - b.m[0]);
        auto along = [&n](const Vec2& p) { return n.m[0] * p.m[0] + n.m[1] * p.m[1]; };
        float pl = FLT_MAX, ph = -FLT_MAX, rl = FLT_MAX, rh = -FLT_MAX;
        for (const Vec2& v : poly) {
            pl = std::min(pl, along(v));
            ph = std::max(ph, along(v));
        }
        for (const Vec2& c : corners) {
            rl = std::min(rl, along(c));
            rh = std::max(rh, along(c));
        }
        if (ph < rl || rh < pl)
            return false;
    }
    return true;
}

std::string describe(const Rect& r)
{
    return "(" + std::to_string(int(r.x0)) + ", " + std::to_string(int(r.y0)) + ") - (" + std::to_string(int(r.x1)) +
           ", " + std::to_string(int(r.y1)) + ")";
}

// Every step of every shipped level's tutorial, walked as a player walks it and seen where the game
// puts the camera when the level's builder opens (its view is in design units, the same in a window
// of 1280 x 720 and of 1920 x 1080): the box lies on the screen, clear of both ships and of the left
// bar, and its pointers cross neither, except to reach their own target.
TEST_F(ShippedTutorialTest, EveryStepsBoxStandsClearOfBothShipsAndTheLeftBar)
{
    ErrorCapture errors;
    // As a new game: the first test answered the first level's first step.
    CoTutorial::forgetAnswered();
    if (!g_currentEnv)
        mainLoop().runFrame();
    ASSERT_TRUE(game());
    std::map<std::string, int> seen;
    const size_t count = CoLevelInfo::levels(g_currentEnv.get()).size();
    ASSERT_GE(count, 6u);
    for (int level = 0; level < int(count); ++level) {
        // As a restart enters it; a first start ends its intro with the camera at the same place.
        g_skipIntro = true;
        game()->startLevel(level, true);
        mainLoop().runFrame();
        Env* env = g_currentEnv.get();
        for (int i = 0; i < 10 && !env->findGoWithComponent("shipBuilder"); ++i)
            mainLoop().runFrame();
        GameObject* builderGo = env->findGoWithComponent("shipBuilder");
        ASSERT_NE(builderGo, nullptr) << level;
        GameObject* barGo = env->findGoWithComponent("builderLeftBar");
        ASSERT_NE(barGo, nullptr);
        auto* bar = componentOf<CoBuilderLeftBar>(barGo);
        WoGraphical* world = env->getWoGraphical("default");
        const Vec2 parked = mousePosition = Vec2(1500, 40);

        // The ships and the bar where the screen shows them, in "ui" units.
        std::vector<std::pair<GameObject*, Rect>> ships;
        for (const StrongPtr<GameObject>& go : env->gosWithComponent("ship")) {
            const Rect b = componentOf<CoShip>(go.get())->getBounds();
            ships.emplace_back(go.get(), Rect().merged(world->toSpace("ui", Vec2(b.x0, b.y0)))
                                             .merged(world->toSpace("ui", Vec2(b.x1, b.y1))));
        }
        ASSERT_EQ(ships.size(), 2u) << level;
        GameObject* back = barGo->findChild("back");
        auto* backArt = back ? componentOf<CoSwfRender>(back) : nullptr;
        ASSERT_NE(backArt, nullptr);
        Rect barRect(0, 0, goPosition(back).m[0], 1080);
        while (backArt->containsPoint(Vec2(barRect.x1 + 1, 540)))
            barRect.x1 += 1;

        GameObject* tutorial = env->findGo("/activeLevel/tutorial");
        if (!tutorial)
            continue;
        const std::string name = componentOf<CoTutorial>(tutorial)->m_tutorialName;
        // Held, so that no later box is taken for one already checked.
        std::vector<StrongPtr<GameObject>> checked;
        // The passes think without a frame: a frame would read the display's pointer over the
        // player's one.
        for (int pass = 0; pass < 400; ++pass) {
            think();
            if (!env->findGo("/activeLevel/tutorial"))
                break;
            std::vector<GameObject*> shownBoxes = boxes(tutorial);
            if (shownBoxes.empty() || std::find(checked.begin(), checked.end(), shownBoxes[0]) != checked.end())
                continue;
            GameObject* boxGo = shownBoxes[0];
            // Opened whole.
            for (int i = 0; i < 12; ++i)
                think();
            const std::string step = boxGo->templName();
            checked.emplace_back(boxGo);
            ++seen[name + "/" + step];
            SCOPED_TRACE(std::to_string(level) + " " + name + " " + step);
            auto* box = componentOf<CoTutorialBox>(boxGo);
            const Vec2 at = goPosition(boxGo);
            const Rect drawn(at.m[0] - box->m_margin, at.m[1] - box->m_margin, at.m[0] + box->m_width + box->m_margin,
                             at.m[1] + box->m_height + box->m_margin);
            EXPECT_TRUE(drawn.x0 >= 0 && drawn.y0 >= 0 && drawn.x1 <= 1920 && drawn.y1 <= 1080)
                << "the box " << describe(drawn) << " runs off the screen";
            EXPECT_FALSE(drawn.overlaps(barRect)) << "the box " << describe(drawn) << " lies on the left bar";
            for (const auto& [ship, screen] : ships)
                EXPECT_FALSE(drawn.overlaps(screen)) << "the box " << describe(drawn) << " lies on the ship "
                                                    << ship->templName() << " " << describe(screen);
            // The pointers: every shape after the box's rectangle.
            auto* source = componentOf<CoShapeSource>(boxGo);
            auto* multi = dynamic_cast<ShapeMulti*>(source->shape());
            ASSERT_NE(multi, nullptr);
            for (size_t i = 1; i < multi->m_children.size(); ++i) {
                auto* poly = dynamic_cast<ShapeConvexPoly*>(multi->m_children[i].get());
                ASSERT_NE(poly, nullptr);
                std::vector<Vec2> points;
                for (const Vec2& v : poly->m_vertices)
                    points.push_back(v + at);
                GameObject* target = i - 1 < box->m_targets.size() ? box->m_targets[i - 1].get() : nullptr;
                auto below = [target](GameObject* root) {
                    for (GameObject* p = target; p; p = p->m_parent)
                        if (p == root)
                            return true;
                    return false;
                };
                if (!below(barGo)) {
                    EXPECT_FALSE(polygonOverlaps(points, barRect)) << "pointer " << i << " crosses the left bar";
                }
                for (const auto& [ship, screen] : ships) {
                    if (!below(ship)) {
                        EXPECT_FALSE(polygonOverlaps(points, screen))
                            << "pointer " << i << " crosses the ship " << ship->templName() << " " << describe(screen);
                    }
                }
            }

            // The builder's info box, when it shows: the hint's box lies clear of it, and no pointer
            // runs across its text (a pointer at one of its icons comes in from beside the text).
            if (GameObject* info = componentOf<CoShipBuilder>(env->findGoWithComponent("shipBuilder"))->m_infoBox.get()) {
                const Rect panel = ::drawn::treeOnScreen(info);
                const Rect text = info->findChild("label") ? ::drawn::onScreen(info->findChild("label")) : Rect();
                const ::drawn::Hint hint = ::drawn::hintOnScreen(boxGo);
                EXPECT_FALSE(::drawn::cover(hint.box, panel))
                    << "the box " << describe(hint.box) << " lies on the info box " << describe(panel);
                for (size_t i = 0; i < hint.pointers.size(); ++i)
                    EXPECT_LE(::drawn::areaInside(hint.pointers[i], text), 1.0f)
                        << "pointer " << i << " runs across the info box's text " << describe(text);
            }

            // What the box asks, done as a player does it.
            auto pointAt = [&](GameObject* go, bool inWorld) {
                ASSERT_NE(go, nullptr);
                ::pointAt(*world, *go, inWorld);
            };
            if (step == "firstLevelIntro" && seen["firstLevel/firstLevelOpenGuns"] == 0) {
                // The player opens the structure tray first: the box that points at the gun tab
                // comes instead, and the gun's box again once the gun tray is back.
                bar->selectTab(0);
            } else if (step == "firstLevelOpenGuns") {
                bar->selectTab(1);
            } else if (step == "firstLevelIntro") {
                // The pea gun put on the block beside the root and welded there, as a drop does.
                GameObject* ship = env->findGo("/activeLevel/ship");
                StrongPtr<GameObject> gun =
                    env->findTempl("/templs/ship/pieces/guns/peaGunLv0")->instantiateChild(ship, false);
                gun->getPlacement()->setTransform(makeTranslation(goPosition(ship) + Vec2(102.5f, -77.5f)));
                gun->init();
                BuilderPlacement::rebuildJoints(ship);
            } else if (step == "tierIntro") {
                pointAt(barGo->findDescendant("resourceDisplay"), false);
            } else if (step == "aimShipArrow" || step == "materialIntro") {
                ADD_FAILURE() << "the builder's first view leaves the enemy out";
                break;
            } else if (step == "materialPiece") {
                pointAt(env->findGo("/activeLevel/enemyShip000")->findDescendant("piece352"), true);
            } else if (step == "materialPieceTip") {
                mousePosition = parked;
            } else if (step == "materialSelectGuns") {
                bar->selectTab(1);
            } else if (step == "materialGun") {
                for (const auto& s : bar->m_slots)
                    if (s.pieceGo->templName() == "peaGunLv0")
                        pointAt(s.slotGo.get(), false);
            }
        }
        mousePosition = parked;
    }
    // Every step of the shipped tutorials was seen.
    // (The builder opens on the gun tab, so the step that asks for it ends in the pass that makes
    // its box, and the box is never drawn; the enemy is in view from the start, so the steps that
    // ask the player to scroll to it end at once.)
    EXPECT_EQ(seen["firstLevel/firstLevelIntro"], 2);
    for (const char* step : {"firstLevel/firstLevelOpenGuns", "firstLevel/firstLevelGunGui", "tier/tierIntro",
                             "tier/tierTip", "aim/aimPiece", "material/materialPiece", "material/materialPieceTip",
                             "material/materialGun", "material/materialGunTip"})
        EXPECT_EQ(seen[step], 1) << step;
    for (const std::string& m : errors.messages())
        EXPECT_EQ(m.find("utorial"), std::string::npos) << m;
}

// The second level's tier tutorial points into the cost information that the builder shows while
// the pointer rests on the cost dial; once the pointer leaves the dial, that information goes, and
// the tip pointing into it with it.
TEST_F(ShippedTutorialTest, TheCostTooltipGoesWithThePointerOnTheSecondLevel)
{
    ErrorCapture errors;
    CoTutorial::forgetAnswered();
    if (!g_currentEnv)
        mainLoop().runFrame();
    ASSERT_TRUE(game());
    g_skipIntro = true;
    game()->startLevel(1, true);
    mainLoop().runFrame();
    Env* env = g_currentEnv.get();
    for (int i = 0; i < 10 && !env->findGoWithComponent("shipBuilder"); ++i)
        mainLoop().runFrame();
    auto* builder = CoShipBuilder::find(env);
    ASSERT_NE(builder, nullptr);
    GameObject* tutorial = env->findGo("/activeLevel/tutorial");
    ASSERT_NE(tutorial, nullptr);
    ASSERT_EQ(componentOf<CoTutorial>(tutorial)->m_tutorialName, "tier");
    GameObject* display = env->findGoWithComponent("builderLeftBar")->findChild("resourceDisplay");
    ASSERT_NE(display, nullptr);
    const Vec2 sky(1500, 40);
    mousePosition = sky;
    for (int i = 0; i < 10; ++i)
        think();
    ASSERT_EQ(boxes(tutorial).size(), 1u);
    EXPECT_EQ(boxes(tutorial)[0]->templName(), "tierIntro");

    // On the dial: its information, and the tip pointing into it.
    mousePosition = goPosition(display);
    for (int i = 0; i < 20; ++i)
        think();
    EXPECT_TRUE(builder->infoShown());
    EXPECT_EQ(builder->m_infoSubject.get(), display);
    ASSERT_EQ(boxes(tutorial).size(), 1u);
    EXPECT_EQ(boxes(tutorial)[0]->templName(), "tierTip");

    // Off it, onto the sky: both go at once, and stay away.
    mousePosition = sky;
    for (int i = 0; i < 2; ++i)
        think();
    EXPECT_FALSE(builder->infoShown());
    EXPECT_TRUE(boxes(tutorial).empty());
    for (int i = 0; i < 60; ++i)
        think();
    EXPECT_FALSE(builder->infoShown());
    EXPECT_TRUE(boxes(tutorial).empty());
    g_skipIntro = false;
    EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.messages()[0] : "");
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
        // width with its last glyph's advance (the layout wraps by the advance), so nothing
        // wraps, and all of them fit the height.
        EXPECT_EQ(text->m_xAlign, -1);
        EXPECT_EQ(text->m_yAlign, -1);
        const std::string shown = localize(text->m_text, &text->m_variables);
        EXPECT_EQ(shown.find("$("), std::string::npos) << shown;
        EXPECT_EQ(shown.find('\\'), std::string::npos) << shown;
        std::istringstream lines(shown);
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count)
            EXPECT_LE(text->m_font->measure(line, true).m[0], box->m_width) << line;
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
