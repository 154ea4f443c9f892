// The grab tool's handle and rotation, driven by the pointer over the grab tool's level: the handle
// over the selected piece with its move, rotate and delete buttons, the turn about a weld or the
// piece's origin with its markers, and the system pointer hidden exactly while they show.
#include "GrabToolFixture.h"

#include "builder/CoGrabDingus.h"
#include "effects/CoTileLineBetween.h"
#include "ui/CoUiTarget.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDeg = kPi / 180;

class GrabHandle : public GrabTool {
protected:
    GameObject* handle() { return tool() ? tool()->m_handle.get() : nullptr; }
    GameObject* button(HandleButton b)
    {
        static const char* names[] = {"buttonTranslate", "buttonTranslateMore", "buttonRotate", "buttonRotateMore",
                                      "buttonDelete"};
        return handle() ? handle()->findDescendant(names[b]) : nullptr;
    }
    Vec2 uiOf(const Vec2& p) { return env->getWoGraphical("default")->toSpace("ui", p); }
    // One frame with the pointer on that point of the level.
    void pointTo(const Vec2& p) { frame(uiOf(p) - cursor); }
    void click(const Vec2& p)
    {
        aimAt(p);
        frame();
        onMouseDown(1);
        frame();
        onMouseUp(1);
        frame();
    }
    // Lays the view so that the pressed point, where presses are handled, is on the button of
    // the selected piece's handle, and lets the handle and the hover follow.
    void aimAtButton(HandleButton b)
    {
        aimAt(goPosition(builder->m_selected.get()) + kHandleButtonOffset[b]);
        frames(2);
        ASSERT_TRUE(button(b));
        ASSERT_NEAR(length(goPosition(button(b)) - cursor), 0, 1e-3);
    }
    void pressButton(HandleButton b)
    {
        aimAtButton(b);
        onMouseDown(1);
        frame();
    }
    // The piece's transforms turned by angle about the pivot.
    static Mat3 turned(const Mat3& m, const Vec2& pivot, float angle)
    {
        return makeTranslation(pivot) * makeRotation(angle) * makeTranslation(-pivot) * m;
    }
    static void expectNear(const Mat3& a, const Mat3& b, const std::string& what)
    {
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(a.m[i], b.m[i], 1e-4) << what << " element " << i;
    }
    GameObject* marker(int i) { return tool()->m_rotationMarkers[i].get(); }
    std::map<std::string, Mat3> transforms()
    {
        std::map<std::string, Mat3> out;
        for (const char* n : {"root", "left", "right", "wheel"})
            out[n] = transformOf(part(n));
        return out;
    }
    // Ready for the next case: the ship's copy back as it was before the drops saved it.
    void reset()
    {
        env->killAll();
        env = nullptr;
        ship = nullptr;
        sounds.m_played.clear();
        resetInput();
        put(kShipFile, kShip);
    }
};

float alphaOf(GameObject* go)
{
    auto* render = componentOf<CoSwfRender>(go);
    return render ? render->m_colorScale.m[3] : -1;
}
} // namespace

TEST_F(GrabHandle, APressMakesAHandleThatFollowsThePieceAndFadesByTheToolsState)
{
    loadLevel();
    aimAt(kOnRight);
    frame();
    onMouseDown(1);
    frame();
    GameObject* h = handle();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->m_parent, go("builder")->findDescendant("buildSpace"));
    EXPECT_EQ(h->getPlacement()->m_spaceName, "ui");
    auto followsThePiece = [&](const char* when) {
        Vec2 at = uiOf(goPosition(part("right")));
        EXPECT_NEAR(length(goPosition(handle()) - at), 0, 1e-3) << when;
        EXPECT_NEAR(length(goPosition(button(kDelete)) - (at + kHandleButtonOffset[kDelete])), 0, 1e-3) << when;
    };
    followsThePiece("at the press");

    // The handle starts clear and rises at 4 per second towards the value of the tool's state;
    // a lower value is taken at once.
    float expected = 0;
    auto step = [&](float target, const char* when) {
        expected = target < expected ? target : std::min(expected + 4 * kDt, target);
        EXPECT_NEAR(tool()->m_handleAlpha, expected, 1e-5) << when;
        EXPECT_NEAR(alphaOf(handle()), expected, 1e-5) << when;
    };
    step(0.25f, "pressed");
    onMouseUp(1);
    frame();
    step(0.5f, "idle");
    for (int i = 0; i < 9; ++i) {
        frame();
        step(0.5f, "idle");
    }
    EXPECT_EQ(expected, 0.5f);
    // Over a button of the handle, then off it again.
    Vec2 overButton = goPosition(button(kRotate)) - cursor;
    for (int i = 0; i < 8; ++i) {
        frame(overButton);
        step(0.9f, "hovering");
    }
    EXPECT_TRUE(componentOf<CoUiTarget>(button(kRotate))->m_hovered);
    frame();
    frame();
    step(0.5f, "left the button");
    EXPECT_EQ(expected, 0.5f);

    // A held press makes the handle anew, and becomes a move.
    onMouseDown(1);
    frame();
    EXPECT_TRUE(h->isDestroyed());
    h = handle();
    expected = 0;
    step(0.25f, "pressed");
    frames(31);
    ASSERT_EQ(tool()->m_state, CoBuilderToolGrab::kMoving);
    frames(3, Vec2(20, 30));
    EXPECT_NEAR(tool()->m_handleAlpha, 0.25f, 1e-6);
    followsThePiece("moved");
    release(Vec2(20, 30));
    followsThePiece("dropped");
    EXPECT_EQ(handle(), h);

    // The selection goes with a press on empty space; the handle goes with it.
    click(Vec2(0, -150));
    EXPECT_EQ(builder->m_selected.get(), nullptr);
    EXPECT_TRUE(h->isDestroyed());
    EXPECT_EQ(handle(), nullptr);
}

TEST_F(GrabHandle, ANewPieceGetsItsHandleOnlyOnceItLeavesTheLeftBar)
{
    loadLevel();
    GoTempl* shipTempl = ship->templ();
    StrongPtr<GoTempl> t = env->findTempl("/templs/gt/block")->createDerived(shipTempl->m_dir, shipTempl);
    t->rename(ship->getComponentOrWarn<CoShip>()->makeUniqueName("block"));
    StrongPtr<GameObject> piece = t->instantiateChild(ship.get(), false);
    piece->getPlacement()->setTransform(at(72, 0));
    piece->init();
    Vec2 overBar(-300, 0);
    aimAt(Vec2(72, 0) - overBar);
    frame(overBar);
    onMouseDown(1);
    frame(overBar);
    builder->select(piece.get());
    tool()->startMove(false, true);
    frames(3, overBar);
    EXPECT_EQ(handle(), nullptr);
    frames(2);
    ASSERT_TRUE(handle());
    EXPECT_NEAR(length(goPosition(handle()) - uiOf(goPosition(piece.get()))), 0, 1e-3);
    // Back over the bar it keeps its handle, and drops where it began.
    frames(2, overBar);
    EXPECT_TRUE(handle());
    EXPECT_NEAR(length(goPosition(handle()) - uiOf(Vec2(72, 0))), 0, 1e-3);
    release(overBar);
    EXPECT_EQ(sounds.m_played.back(), "grabEndGood");
    EXPECT_TRUE(handle());
}

TEST_F(GrabHandle, TheDeleteButtonTakesAnyOwnPieceButTheRootOffTheShip)
{
    for (const char* name : {"root", "right"}) {
        loadLevel();
        bool root = std::string(name) == "root";
        StrongPtr<GameObject> piece(part(name));
        click(root ? kOnRoot : kOnRight);
        ASSERT_EQ(builder->m_selected.get(), piece.get());
        EXPECT_EQ(button(kDelete)->m_active, !root) << name;
        // Pressed and let go where the button is: on the root's handle the press lands on the
        // build space behind it.
        aimAt(goPosition(piece.get()) + kHandleButtonOffset[kDelete]);
        frames(2);
        onMouseDown(1);
        frame();
        onMouseUp(1);
        frame();
        EXPECT_EQ(sounds.count("pieceDelete"), root ? 0 : 1) << name;
        EXPECT_EQ(piece->isDestroyed(), !root) << name;
        EXPECT_EQ(ship->templ()->findChild(name) != nullptr, root) << name;
        EXPECT_EQ(builder->m_selected.get(), nullptr) << name;
        EXPECT_EQ(handle(), nullptr) << name;
        if (!root) {
            // Its weld went with it; the file written by the ship's next think has neither.
            EXPECT_EQ(joints().size(), 2u);
            frame();
            errors.clear();
            ship = nullptr;
            builder = nullptr;
            piece = nullptr;
            env->killAll();
            load("<gos/>", "again");
            ship = env->findTempl(kShipPath)->instantiate(env->getEnvDir("/activeLevel"), false);
            ship->init();
            EXPECT_EQ(part("right"), nullptr);
            EXPECT_EQ(joints().size(), 2u);
            EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.messages()[0] : "");
        }
        piece = nullptr;
        reset();
    }
}

TEST_F(GrabHandle, TheMoveButtonsMoveThePieceOrItsGroupAndDropOnRelease)
{
    struct Case {
        const char* what;
        HandleButton b;
        bool alt;
        size_t grabbed;
    } cases[] = {
        {"translate", kTranslate, false, 1},
        {"translate with Alt", kTranslate, true, 4},
        {"translate more", kTranslateMore, false, 4},
    };
    for (const Case& c : cases) {
        loadLevel();
        click(kOnLeft);
        std::map<std::string, Mat3> before = transforms();
        if (c.alt)
            onKeyDown(kAlt);
        pressButton(c.b);
        // No hold: the move starts with the press.
        EXPECT_EQ(tool()->m_state, CoBuilderToolGrab::kMoving) << c.what;
        EXPECT_EQ(tool()->m_grabbed.size(), c.grabbed) << c.what;
        EXPECT_EQ(sounds.count("grabStart"), 1) << c.what;
        const Vec2 d(10, -60);
        frames(3, d);
        for (const auto& [n, m] : before) {
            bool moved = c.grabbed > 1 || n == "left";
            EXPECT_NEAR(length(transformOf(part(n)).translation() - m.translation() - (moved ? d : Vec2(0, 0))), 0,
                        1e-3)
                << n << " " << c.what;
        }
        onKeyUp(kAlt);
        release(d);
        EXPECT_EQ(tool()->m_state, CoBuilderToolGrab::kIdle) << c.what;
        EXPECT_EQ(sounds.m_played.back(), "grabEndLoose") << c.what;
        EXPECT_EQ(int(joints().size()), rivetSpotCount()) << c.what;
        reset();
    }
}

TEST_F(GrabHandle, ARotationTurnsAQuarterForAQuarterCircleAboutItsPivot)
{
    struct Case {
        const char* what;
        Vec2 press;      // on the piece, for the rotate action; unused for a button
        int button;      // -1: the rotate action on the piece, else the handle's button
        bool alt;
        bool mirrored;   // the piece is mirrored first
        Vec2 pivot;      // expected
        size_t grabbed;
        float sweep;     // the pointer's quarter circle, through the angle pi either way
    } cases[] = {
        {"welded piece about its weld", Vec2(-30, -5), -1, false, false, Vec2(-18, 0), 1, 90 * kDeg},
        {"mirrored piece stays mirrored", Vec2(-30, -5), -1, false, true, Vec2(-18, 0), 1, 90 * kDeg},
        // Two welds equally far from (0, 5) and the farthest: the earlier one.
        {"tie between welds", Vec2(0, 5), -1, false, false, Vec2(-18, 0), 1, 90 * kDeg},
        {"group with Alt about the origin", Vec2(-30, -5), -1, true, false, Vec2(-36, 0), 4, 90 * kDeg},
        {"rotate button", Vec2(0, 0), kRotate, false, false, Vec2(-18, 0), 1, -90 * kDeg},
        {"rotate more button", Vec2(0, 0), kRotateMore, false, false, Vec2(-36, 0), 4, -90 * kDeg},
    };
    for (const Case& c : cases) {
        loadLevel();
        GameObject* selected = c.press.m[0] > -16 && c.button < 0 ? part("root") : part("left");
        if (c.mirrored) {
            Mat3 m = transformOf(selected);
            m.setXMirror(true);
            selected->getPlacement()->setTransform(m);
        }
        std::map<std::string, Mat3> before = transforms();
        float start = 150 * kDeg;
        if (c.button < 0) {
            if (c.alt)
                onKeyDown(kAlt);
            aimAt(c.press);
            frame();
            onMouseDown(3);
            frame();
        } else {
            click(kOnLeft);
            pressButton(HandleButton(c.button));
            // The pointer is far from the pivot at once: its angle there is where the turn starts.
            Vec2 d = env->getWoGraphical("ui")->toSpace("default", cursor) - c.pivot;
            start = std::atan2(d.m[1], d.m[0]);
        }
        CoBuilderToolGrab* t = tool();
        ASSERT_EQ(t->m_state, CoBuilderToolGrab::kRotating) << c.what;
        EXPECT_EQ(builder->m_selected.get(), selected) << c.what;
        EXPECT_NEAR(length(t->m_pivot - c.pivot), 0, 1e-4) << c.what;
        EXPECT_EQ(t->m_grabbed.size(), c.grabbed) << c.what;
        const Vec2 dir(std::cos(start), std::sin(start));
        if (c.button < 0) {
            // Nothing turns until the pointer is more than 20 units from the pivot.
            pointTo(c.pivot + dir * 19);
            EXPECT_TRUE(t->m_rotationPending) << c.what;
            pointTo(c.pivot + dir * 21);
            EXPECT_FALSE(t->m_rotationPending) << c.what;
        }
        for (const auto& [n, m] : transforms())
            EXPECT_EQ(m, before[n]) << n << " " << c.what;
        Vec2 p;
        for (int i = 0; i <= 9; ++i) {
            const float turn = c.sweep * float(i) / 9;
            p = c.pivot + Vec2(std::cos(start + turn), std::sin(start + turn)) * 40;
            pointTo(p);
            for (const auto& [n, m] : before) {
                bool held = c.grabbed > 1 || part(n) == selected;
                expectNear(transformOf(part(n)), held ? turned(m, c.pivot, turn) : m,
                           n + " " + c.what + " step " + std::to_string(i));
            }
        }
        EXPECT_EQ(transformOf(selected).isMirrored(), c.mirrored) << c.what;
        EXPECT_NEAR(t->m_handleAlpha, 0.25f, 1e-6) << c.what;

        // The markers: the pivot and the pointer end at the piece's angle, the line between them.
        const Mat3 m = transformOf(selected);
        const float angle = std::atan2(-m.m[3], m.m[4]);
        ASSERT_TRUE(marker(0) && marker(1) && marker(2)) << c.what;
        EXPECT_EQ(marker(0)->templName(), "dingus");
        EXPECT_EQ(marker(1)->templName(), "dingusEnd");
        expectNear(transformOf(marker(0)), makeTranslation(c.pivot) * makeRotation(angle), c.what + std::string(" dingus"));
        expectNear(transformOf(marker(1)), makeTranslation(p) * makeRotation(angle), c.what + std::string(" end"));
        auto* line = componentOf<CoTileLineBetween>(marker(2));
        ASSERT_TRUE(line);
        EXPECT_NEAR(length(line->m_p0 - c.pivot), 0, 1e-4) << c.what;
        EXPECT_NEAR(length(line->m_p1 - p), 0, 1e-4) << c.what;
        EXPECT_EQ(cursorShowCount(), -1) << c.what;

        // The release drops: joints are made again from the turned pieces.
        if (c.button < 0)
            onMouseUp(3);
        else
            onMouseUp(1);
        pollInput();
        // Alt held to the end: letting go of it switches the tool, as Ctrl does.
        onKeyUp(kAlt);
        EXPECT_EQ(t->m_state, CoBuilderToolGrab::kIdle) << c.what;
        EXPECT_EQ(int(joints().size()), rivetSpotCount()) << c.what;
        EXPECT_EQ(cursorShowCount(), 0) << c.what;
        reset();
    }
}

TEST_F(GrabHandle, ThePointerIsHiddenExactlyWhileTheRotationMarkersExist)
{
    enum End { kRelease, kBadDrop, kToolSwitched, kLevelGone };
    struct Case {
        const char* what;
        End end;
    } cases[] = {
        {"release", kRelease},
        {"bad drop", kBadDrop},
        {"tool switched", kToolSwitched},
        {"level killed", kLevelGone},
    };
    // With nothing to hold, a rotation neither starts nor hides the pointer.
    loadLevel();
    tool()->startRotate(false, false);
    frame();
    EXPECT_EQ(tool()->m_state, CoBuilderToolGrab::kIdle);
    EXPECT_EQ(marker(0), nullptr);
    EXPECT_EQ(cursorShowCount(), 0);
    reset();
    for (const Case& c : cases) {
        loadLevel();
        // A loose block just above the ground: turned 45 degrees it reaches into it.
        dragBy(kOnRight, Vec2(0, 75));
        std::map<std::string, Mat3> before = transforms();
        const Vec2 origin = goPosition(part("right"));
        aimAt(origin + Vec2(5, -5));
        frame();
        onMouseDown(3);
        frame();
        EXPECT_EQ(cursorShowCount(), -1) << c.what;
        StrongPtr<GameObject> markers[3] = {marker(0), marker(1), marker(2)};
        pointTo(origin + Vec2(30, 0));
        pointTo(origin + Vec2(30, 30));
        EXPECT_TRUE(tool()->m_placementCheck.m_invalid) << c.what;
        // Turned back almost level, the block is clear of the ground again.
        if (c.end == kRelease)
            pointTo(origin + Vec2(30, 0.5f));
        EXPECT_EQ(cursorShowCount(), -1) << c.what;
        StrongPtr<GameObject> grab = builder->m_tool;
        switch (c.end) {
        case kRelease:
        case kBadDrop:
            onMouseUp(3);
            pollInput();
            EXPECT_EQ(sounds.m_played.back(), c.end == kRelease ? "grabEndLoose" : "grabEndBad") << c.what;
            break;
        case kToolSwitched:
            onKeyDown(kCtrl);
            pollInput();
            EXPECT_TRUE(grab->isDestroyed()) << c.what;
            break;
        case kLevelGone:
            env->killAll();
            break;
        }
        EXPECT_EQ(cursorShowCount(), 0) << c.what;
        for (const StrongPtr<GameObject>& m : markers)
            EXPECT_TRUE(m->isDestroyed()) << c.what;
        if (c.end == kBadDrop || c.end == kToolSwitched) {
            for (const auto& [n, m] : before)
                EXPECT_EQ(transformOf(part(n)), m) << n << " " << c.what;
        }
        if (c.end != kLevelGone) {
            EXPECT_EQ(int(joints().size()), rivetSpotCount()) << c.what;
        }
        onKeyUp(kCtrl);
        onMouseUp(3);
        grab = nullptr;
        for (StrongPtr<GameObject>& m : markers)
            m = nullptr;
        reset();
    }
}

TEST_F(GrabHandle, MissingHandleAndMarkerPartsAreReportedOnceAndSkipped)
{
    struct Case {
        const char* what;
        bool bareHandle; // a handle without buttons or look, else no handle template at all
        std::vector<const char*> missingMarkers;
        std::vector<std::string> reported;
        int hiddenWhileTurning;
    } cases[] = {
        {"no handle, no markers", false, {"dingus", "dingusEnd", "line"},
         {"Grab handle template /templs/builder/grabDingus/grabDingus not found",
          "Rotation marker template /templs/builder/tools/rotateHelpers/dingus not found",
          "Rotation marker template /templs/builder/tools/rotateHelpers/dingusEnd not found",
          "Rotation marker template /templs/builder/tools/rotateHelpers/line not found"},
         0},
        {"bare handle, no pivot marker", true, {"dingus"},
         {"has no buttonTranslate button", "has no buttonTranslateMore button", "has no buttonRotate button",
          "has no buttonRotateMore button", "has no buttonDelete button", "has no grabDingus component",
          "Rotation marker template /templs/builder/tools/rotateHelpers/dingus not found"},
         -1},
    };
    for (const Case& c : cases) {
        if (c.bareHandle)
            putTemplates("templs/builder/grabDingus/grabDingus.xml",
                         "<gos><go name=\"grabDingus\"><placement><spaceName>ui</spaceName></placement><swfRender/>"
                         "</go></gos>");
        loadLevel();
        if (!c.bareHandle)
            env->findTempl("/templs/builder/grabDingus/grabDingus")->remove();
        for (const char* m : c.missingMarkers)
            env->findTempl(std::string("/templs/builder/tools/rotateHelpers/") + m)->remove();
        errors.clear();
        for (int round = 0; round < 2; ++round) {
            aimAt(Vec2(-30, -5));
            frame();
            onMouseDown(3);
            frame();
            ASSERT_EQ(builder->m_selected.get(), part("left")) << c.what;
            EXPECT_EQ(handle() != nullptr, c.bareHandle) << c.what;
            if (c.bareHandle) {
                EXPECT_NEAR(tool()->m_handleAlpha, 4 * kDt, 1e-6) << c.what; // rising towards 1
            }
            if (round == 0) {
                // The reports came as boxes while the button was held: they cut this turn, and
                // the piece stays as it was.
                const Mat3 held = transformOf(part("left"));
                pointTo(tool()->m_pivot + Vec2(30, 0));
                expectNear(transformOf(part("left")), held, c.what);
                EXPECT_EQ(tool()->m_state, CoBuilderToolGrab::kIdle) << c.what;
                onMouseUp(3);
                frame();
                EXPECT_EQ(cursorShowCount(), 0) << c.what;
                continue;
            }
            // Told once, the turn goes on without them: it does not need its markers.
            const Vec2 pivot = tool()->m_pivot;
            pointTo(pivot + Vec2(0, -30));
            Mat3 before = transformOf(part("left"));
            pointTo(pivot + Vec2(30, 0));
            EXPECT_EQ(cursorShowCount(), c.hiddenWhileTurning) << c.what;
            expectNear(transformOf(part("left")), turned(before, pivot, 90 * kDeg), c.what);
            onMouseUp(3);
            frame();
            EXPECT_EQ(cursorShowCount(), 0) << c.what;
        }
        for (const std::string& r : c.reported)
            EXPECT_EQ(reports(r), 1) << r << " " << c.what;
        EXPECT_EQ(errors.count(), c.reported.size()) << c.what;
        reset();
    }
}
