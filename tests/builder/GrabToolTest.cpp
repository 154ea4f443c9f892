// The grab tool's moves, drops, placement checks and joint rebuilds, driven by the pointer.
#include "GrabToolFixture.h"

#include <gtest/gtest.h>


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

// The pointer leaps onto empty space and presses there in the same frame (a quick click after a
// move, a tap on a touch screen): the drag starts where it was pressed, so the view does not jump
// by the leap, and from there follows the pointer one to one. The middle button's drag too.
TEST_F(GrabTool, ADragStartsWhereItWasPressedWhenThePointerCameThereInTheSameFrame)
{
    for (const int button : {1, 2}) {
        loadLevel("<go name=\"camera\"><camera/></go>");
        auto* cam = go("camera")->getComponentOrWarn<CoCamera>();
        cam->setControlGo(go("builder")->findDescendant("hud"));
        // The view far above the ship: the pointer lies over empty space.
        cam->moveTo(Vec2(0, -2000), 1, 0);
        frame(Vec2(-300, 200));
        WoGraphical* world = env->getWoGraphical("default");
        const Vec2 before = world->m_center;
        onPointerMove(cursor);
        onMouseDown(button);
        frame();
        EXPECT_EQ(world->m_center, before) << "button " << button;
        frame(Vec2(30, -20));
        EXPECT_EQ(world->m_center, before - Vec2(30, -20)) << "button " << button;
        onMouseUp(button);
        frame(Vec2(30, -20));
        EXPECT_EQ(builder->m_selected.get(), nullptr) << "button " << button;
        env->killAll();
        env = nullptr;
        resetInput();
    }
}

// The pointer comes from empty space onto the root and presses in the same frame: the press takes
// the root, where it was pressed, instead of panning from where the last frame found the pointer.
TEST_F(GrabTool, APressTakesThePieceWhereThePointerCameInTheSameFrame)
{
    loadLevel();
    aimAt(kOnRoot);
    frame(Vec2(0, -140));
    ASSERT_EQ(builder->m_hovered.get(), nullptr);
    onPointerMove(cursor);
    onMouseDown(1);
    frame();
    EXPECT_EQ(builder->m_selected.get(), part("root"));
    EXPECT_EQ(tool()->m_state, CoBuilderToolGrab::kPressed);
    release(Vec2(0, 0));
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
    const Mat3 before = transformOf(part("right"));
    grabAt(kOnRight);
    frames(3, Vec2(1, 0));
    // The reports came as boxes while the piece was held: they cut that drag, and the piece is
    // back where it was.
    release(Vec2(1, 0));
    EXPECT_EQ(sounds.m_played.back(), "grabEndBad");
    EXPECT_EQ(transformOf(part("right")), before);
    // Told once, the next drags are judged and dropped without them.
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
