// Which target the dispatcher hovers and presses, its cursor objects, and the focus groups that
// gate it.
#include "UiFixture.h"

#include "platform/InputButtonHandler.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "ui/CoFocusGroup.h"
#include "ui/CoUiButton.h"

using namespace uitest;

namespace {

const Vec2 kA(200, 200), kB(600, 200), kNowhere(1500, 900);

// Asks, as its object is killed, whether the object's screen has the input: a part of a screen
// that lets go of what it holds as the screen goes (a drag, a pan), told of the kill before the
// screen's focus group (components are told in the order of their names).
class CoAskInputAsKilled : public Component {
    HV_COMPONENT(CoAskInputAsKilled)
public:
    void onKill() override { s_answers.push_back(CoFocusGroup::screenHasInput(m_owner)); }
    static inline std::vector<bool> s_answers;
};

HV_DEFINE_COMPONENT(CoAskInputAsKilled)
{
}

} // namespace

TEST_F(UiTest, NothingUnderThePointerHoversNothingAndAPressFiresNothing)
{
    load(screen("s", target("a", 200, 200)));
    watch("s/a");
    auto* dispatch = co<CoUiDispatch>("s");
    frame(kA);
    EXPECT_EQ(dispatch->m_hoveredGo.get(), go("s/a"));
    EXPECT_TRUE(co<CoUiTarget>("s/a")->m_hovered);
    frame(kNowhere);
    EXPECT_EQ(dispatch->m_hoveredGo.get(), nullptr);
    EXPECT_FALSE(co<CoUiTarget>("s/a")->m_hovered);
    press();
    frame(kNowhere);
    release();
    frame(kNowhere);
    EXPECT_EQ(dispatch->m_pressedGo.get(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"s/a hover+", "s/a hover-"}));
}

TEST_F(UiTest, OverlappingTargetsChooseByLayerThenSpaceThenOrder)
{
    const struct {
        const char* what;
        std::string first, second;
        const char* hovered;
    } cases[] = {
        {"no layers: the later one", target("a", 200, 200), target("b", 220, 200), "b"},
        {"layers: the one drawn later, first in order", target("a", 200, 200, layer(5)), target("b", 220, 200, layer(1)),
         "a"},
        {"layers: the one drawn later, second in order", target("a", 200, 200, layer(1)),
         target("b", 220, 200, layer(5)), "b"},
        {"default first, ui later", target("a", 200, 200), target("b", 220, 200, "", "ui"), "a"},
        {"ui first, default later", target("a", 200, 200, "", "ui"), target("b", 220, 200), "b"},
        {"ui first, default later but drawn before it", target("a", 200, 200, layer(5), "ui"),
         target("b", 220, 200, layer(1)), "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(screen("s", c.first + c.second));
        frame(Vec2(210, 200));
        EXPECT_EQ(co<CoUiDispatch>("s")->m_hoveredGo.get(), go(std::string("s/") + c.hovered));
    }
}

TEST_F(UiTest, ChildBeatsParentAndTheDispatcherObjectBeatsAll)
{
    const std::string square = "<shapeSource><shape><convexPoly><vertices><entry>-50, -50</entry><entry>50, -50</entry>"
                               "<entry>50, 50</entry><entry>-50, 50</entry></vertices></convexPoly></shape></shapeSource>";
    for (bool rootIsTarget : {true, false}) {
        SCOPED_TRACE(rootIsTarget);
        // The root's placement puts its children where it is.
        load("<go name=\"s\"><placement><transform><translate>200, 200</translate></transform></placement>" + square +
             (rootIsTarget ? "<uiTarget/>" : "") + "<focusGroup/><uiDispatch/>" + target("a", 0, 0, target("child", 0, 0)) +
             "</go>");
        frame(kA);
        EXPECT_EQ(co<CoUiDispatch>("s")->m_hoveredGo.get(), go(rootIsTarget ? "s" : "s/a/child"));
    }
}

// A press of the mouse holds the pointer: while it is held only the pressed target lights, and
// only while the pointer is on it (b, slid over, does not); its release goes to it wherever the
// pointer is, telling whether it ended off it. A release let go on a box the game showed ends off
// it wherever the pointer is. Then what lies under the pointer lights again. A press on nothing
// lights nothing it is dragged over.
TEST_F(UiTest, WhileAPressIsHeldOnlyThePressedTargetLightsAndItsReleaseTellsWhereItEnded)
{
    load(screen("s", target("a", 200, 200) + target("b", 600, 200)));
    watch("s/a");
    watch("s/b");
    watchEnd("s/a");
    CoUiTarget* a = co<CoUiTarget>("s/a");
    const struct {
        const char* way;
        std::vector<Vec2> path;
        std::vector<std::string> log;
        bool onBox = false;
    } cases[] = {
        {"let go on it", {kA}, {"s/a press+", "s/a press-", "s/a ended on"}},
        {"slid onto b", {kB}, {"s/a press+", "s/a hover-", "s/a press-", "s/a ended off", "s/b hover+"}},
        {"slid onto nothing", {kNowhere}, {"s/a press+", "s/a hover-", "s/a press-", "s/a ended off"}},
        {"slid over b and back", {kB, kNowhere, kA}, {"s/a press+", "s/a hover-", "s/a hover+", "s/a press-", "s/a ended on"}},
        {"let go on a box over it", {kA}, {"s/a press+", "s/a press-", "s/a ended off"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        frame(kA);
        log.clear();
        press();
        frame(kA);
        for (const Vec2& p : c.path)
            frame(p);
        EXPECT_TRUE(a->m_pressed);
        EXPECT_FALSE(co<CoUiTarget>("s/b")->m_hovered);
        release(c.onBox);
        frame(c.path.back());
        EXPECT_EQ(log, c.log);
        EXPECT_FALSE(a->m_pressed);
        EXPECT_FALSE(a->m_releasedOff);
    }

    frame(kNowhere);
    log.clear();
    press();
    frame(kNowhere);
    frame(kA);
    frame(kB);
    EXPECT_TRUE(log.empty());
    release();
    frame(kB);
    EXPECT_EQ(log, (std::vector<std::string>{"s/b hover+"}));
}

// A press held on a screen when another opens over it: its release reaches the screen on top, and
// the pressed target goes dark at once. Once this screen has the input again, the press ends off
// its target (nothing taken), at its next think or, when a press comes first (in the frame the
// screen on top closed), at that press; and the pointer lights what it is over again.
TEST_F(UiTest, AMousePressWhoseReleaseAnotherScreenTookEndsOffItsTarget)
{
    const struct {
        const char* endsAt;
        bool pressAgain;
        std::vector<std::string> log;
    } cases[] = {
        {"the next think", false, {"s/a hover+", "s/a press+", "s/a hover-", "s/a press-", "s/a ended off", "s/b hover+"}},
        {"the next press",
         true,
         {"s/a hover+", "s/a press+", "s/a hover-", "s/a press-", "s/a ended off", "s/b hover+", "s/b press+"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endsAt);
        load(screen("s", target("a", 200, 200) + target("b", 600, 200)) + "<go name=\"top\" instance=\"false\"><focusGroup/></go>");
        log.clear();
        watch("s/a");
        watch("s/b");
        watchEnd("s/a");
        CoUiTarget* a = co<CoUiTarget>("s/a");
        frame(kA);
        press();
        frame(kA);
        StrongPtr<GameObject> top = g_currentEnv->findTempl("/levels/ui/top")->instantiate(g_currentEnv->getEnvDir("/levels/ui"), true);
        frame(kA);
        release();
        frame(kA);
        EXPECT_TRUE(a->m_pressed);
        top->kill();
        if (c.pressAgain) {
            onPointerMove(kB);
            press();
        }
        frame(kB);
        EXPECT_EQ(log, c.log);
        EXPECT_FALSE(a->m_pressed);
        release();
        frame(kB);
    }
}

// The pointer comes onto a target and taps it between two frames (a touch screen's tap, a quick
// click after a fast move): the press lands where the pointer was pressed, not on what the last
// think found under it.
TEST_F(UiTest, APressLandsWhereThePointerWasPressedThoughItCameThereInTheSameFrame)
{
    const struct {
        Vec2 from;
        std::vector<std::string> log;
    } cases[] = {
        {kA, {"s/a hover+", "s/a hover-", "s/b hover+", "s/b press+", "s/b press-"}},
        {kNowhere, {"s/b hover+", "s/b press+", "s/b press-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log.front());
        load(screen("s", target("a", 200, 200) + target("b", 600, 200)));
        log.clear();
        watch("s/a");
        watch("s/b");
        frame(c.from);
        onPointerMove(kB);
        press();
        release();
        frame(kB);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(co<CoUiDispatch>("s")->m_hoveredGo.get(), go("s/b"));
        EXPECT_EQ(co<CoUiDispatch>("s")->m_pressedGo.get(), nullptr);
    }
}

// A screen covered by another (the options menu over the button that opened it) lights nothing,
// its cursors hidden, wherever the pointer goes; once on top again it lights what the pointer is
// over, the target it lit before too.
TEST_F(UiTest, AScreenUnderAnotherLightsNothingUntilItIsOnTopAgain)
{
    load(screen("s", target("a", 200, 200, "<go name=\"cursor\"><uiTargetCursor/></go>") + target("b", 600, 200)) +
         "<go name=\"top\" instance=\"false\"><focusGroup/></go>");
    watch("s/a");
    watch("s/b");
    GameObject* cursor = go("s/a/cursor");
    const std::vector<Vec2> visits[] = {{kA}, {kB, kA}};
    for (const std::vector<Vec2>& covered : visits) {
        SCOPED_TRACE(covered.size());
        frame(kA);
        ASSERT_TRUE(cursor->m_active);
        log.clear();
        StrongPtr<GameObject> top = g_currentEnv->findTempl("/levels/ui/top")->instantiate(g_currentEnv->getEnvDir("/levels/ui"), true);
        for (const Vec2& p : covered) {
            frame(p);
            press();
            frame(p);
            release();
            frame(p);
        }
        EXPECT_FALSE(co<CoUiTarget>("s/a")->m_hovered);
        EXPECT_FALSE(co<CoUiTarget>("s/b")->m_hovered);
        EXPECT_FALSE(cursor->m_active);
        EXPECT_EQ(co<CoUiDispatch>("s")->m_litGo.get(), nullptr);
        top->kill();
        frame(kA);
        EXPECT_TRUE(co<CoUiTarget>("s/a")->m_hovered);
        EXPECT_TRUE(cursor->m_active);
        EXPECT_EQ(log, (std::vector<std::string>{"s/a hover-", "s/a hover+"}));
    }
}

TEST_F(UiTest, InactiveTargetLosesHoverAndItsCursor)
{
    load(screen("s", target("a", 200, 200, "<go name=\"cursor\"><uiTargetCursor/></go>")));
    GameObject* cursor = go("s/a/cursor");
    EXPECT_EQ(co<CoUiTarget>("s/a")->m_cursor.get(), cursor);
    EXPECT_FALSE(cursor->m_active);
    frame(kA);
    EXPECT_TRUE(cursor->m_active);
    go("s/a")->setActive(false);
    frame(kA);
    EXPECT_EQ(co<CoUiDispatch>("s")->m_hoveredGo.get(), nullptr);
    EXPECT_FALSE(co<CoUiTarget>("s/a")->m_hovered);
    EXPECT_FALSE(cursor->m_active);
}

TEST_F(UiTest, SecondCursorReplacesTheFirstAndTakesItsActivity)
{
    load(screen("s", target("a", 200, 200, "<go name=\"c1\"><uiTargetCursor/></go>")) +
         "<go name=\"c2\" instance=\"false\"><uiTargetCursor/></go>");
    frame(kA);
    GameObject* first = go("s/a/c1");
    EXPECT_TRUE(first->m_active);
    StrongPtr<GameObject> second = g_currentEnv->findTempl("/levels/ui/c2")->instantiateChild(go("s/a"), true);
    EXPECT_TRUE(first->isDestroyed());
    EXPECT_EQ(co<CoUiTarget>("s/a")->m_cursor, second);
    EXPECT_TRUE(second->m_active);
    frame(kNowhere);
    EXPECT_FALSE(second->m_active);
}

TEST_F(UiTest, BrokenCandidatesAndAMissingFocusGroupAreReportedOnce)
{
    ErrorCapture errors;
    load(screen("s", "<go name=\"noPlacement\"><uiTarget/></go><go name=\"noArt\"><placement/><uiTarget/></go>" +
                         target("a", 200, 200)) +
         "<go name=\"lone\"><uiDispatch/>" + target("b", 600, 200) + "</go>");
    for (int i = 0; i < 5; ++i)
        frame(kA);
    EXPECT_EQ(co<CoUiDispatch>("s")->m_hoveredGo.get(), go("s/a"));
    frame(kB);
    EXPECT_EQ(co<CoUiDispatch>("lone")->m_hoveredGo.get(), nullptr);
    EXPECT_EQ(errors.count(), 3u);
    EXPECT_TRUE(errors.contains("Requested missing component placement"));
    EXPECT_TRUE(errors.contains("Requested missing component shapeSource"));
    EXPECT_TRUE(errors.contains("Requested missing component focusGroup"));
}

TEST_F(UiTest, AltFiresOnPressOnly)
{
    load(screen("s", target("a", 200, 200)));
    int alts = 0;
    co<CoUiDispatch>("s")->m_altEvent->connect(go("s"), [&] { ++alts; });
    onMouseDown(3);
    frame(kA);
    onMouseUp(3);
    frame(kA);
    EXPECT_EQ(alts, 1);
}

// ---- Keys: a screen's focus and cancel

// Enter, with the pointer resting on another target (the button that opened the box, say), takes
// the box's focus; a screen without one takes it as a click under the pointer. The mouse clicks
// under the pointer either way.
TEST_F(UiTest, EnterTakesTheFocusWhereverThePointerIsAndTheMouseWhatItIsOver)
{
    const struct {
        const char* focus;
        const char* enterTakes;
    } cases[] = {{"b", "s/b"}, {"", "s/a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus);
        load(box("s", target("a", 200, 200) + target("b", 600, 200), c.focus, ""));
        log.clear();
        watch("s/a");
        watch("s/b");
        frame(kA);
        key(13, kA);
        const std::string taken = c.enterTakes;
        EXPECT_EQ(log, (std::vector<std::string>{"s/a hover+", taken + " press+", taken + " press-"}));
        EXPECT_EQ(co<CoUiTarget>("s/b")->m_focused, *c.focus != 0);
        EXPECT_FALSE(co<CoUiTarget>("s/a")->m_focused);
        log.clear();
        press();
        frame(kA);
        release();
        frame(kA);
        EXPECT_EQ(log, (std::vector<std::string>{"s/a press+", "s/a press-"}));
    }
}

// Where a screen rings nothing, a key is the mouse's button only on what is no button (the
// builder's build space, where the grab tool takes pieces): a button, check box or tab under the
// pointer is not what the key shows it takes, and gets no press (a check box is a button too).
TEST_F(UiTest, AKeyPressesNoButtonItDoesNotRing)
{
    load(screen("s", target("space", 200, 200) + target("button", 600, 200, "<animator/><uiButton/>") +
                         target("tab", 1000, 200, "<animator/><uiTab/>")));
    const struct {
        const char* over;
        Vec2 at;
        bool pressed;
    } cases[] = {{"s/space", kA, true}, {"s/button", kB, false}, {"s/tab", Vec2(1000, 200), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.over);
        watch(c.over);
        frame(c.at);
        log.clear();
        key(13, c.at);
        EXPECT_EQ(log, c.pressed ? (std::vector<std::string>{std::string(c.over) + " press+", std::string(c.over) + " press-"})
                                 : std::vector<std::string>{});
        // The mouse presses it all the same.
        log.clear();
        press();
        frame(c.at);
        release();
        frame(c.at);
        EXPECT_EQ(log, (std::vector<std::string>{std::string(c.over) + " press+", std::string(c.over) + " press-"}));
    }
}

// A key and the mouse each have their press and their release: Enter held on the focus ("no")
// while the mouse clicks the other answer ("yes") ends each where it began, so letting Enter go
// never clicks what the mouse pressed; and a second key bound alike, pressed while the first is
// held, adds no press of its own.
TEST_F(UiTest, AKeysReleaseEndsOnlyTheKeysPressAndTheMousesOnlyTheMouses)
{
    load(box("s", target("yes", 200, 200) + target("no", 600, 200), "no", ""));
    watch("s/yes");
    watch("s/no");
    frame(kA);
    log.clear();
    onKeyDown(13);
    frame(kA);
    press();
    frame(kA);
    onKeyUp(13);
    frame(kA);
    EXPECT_EQ(log, (std::vector<std::string>{"s/no press+", "s/yes press+", "s/no press-"}));
    EXPECT_FALSE(co<CoUiTarget>("s/no")->m_pressed);
    EXPECT_TRUE(co<CoUiTarget>("s/yes")->m_pressed);
    release();
    frame(kA);
    EXPECT_EQ(log.back(), "s/yes press-");
    EXPECT_FALSE(co<CoUiTarget>("s/yes")->m_pressed);

    frame(kNowhere);
    log.clear();
    onKeyDown(13);
    frame(kNowhere);
    onKeyDown(106);
    frame(kNowhere);
    onKeyUp(13);
    frame(kNowhere);
    onKeyUp(106);
    frame(kNowhere);
    EXPECT_EQ(log, (std::vector<std::string>{"s/no press+", "s/no press-"}));
}

// Esc clicks the cancel; with no cancel, or while the cancel or the focus is hidden, the keys
// take nothing.
TEST_F(UiTest, EscClicksTheCancelAndAHiddenAnswerTakesNoKey)
{
    load(box("s", target("a", 200, 200) + target("b", 600, 200), "b", "a"));
    watch("s/a");
    watch("s/b");
    frame(kNowhere);
    key(27, kNowhere);
    EXPECT_EQ(log, (std::vector<std::string>{"s/a press+", "s/a press-"}));
    log.clear();
    go("s/a")->setActive(false);
    go("s/b")->setActive(false);
    key(27, kNowhere);
    key(13, kNowhere);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(co<CoUiDispatch>("s")->m_pressedGo.get(), nullptr);
    go("s/b")->setActive(true);
    key(13, kNowhere);
    EXPECT_EQ(log, (std::vector<std::string>{"s/b press+", "s/b press-"}));

    load(box("s", target("a", 200, 200), "a", ""));
    log.clear();
    watch("s/a");
    frame(kNowhere);
    key(27, kNowhere);
    EXPECT_TRUE(log.empty());
}

// Two clicks in one frame on a button that opens a box: the second was queued for the screen
// below before the box opened, and the box, on top now, has the input: no second box.
TEST_F(UiTest, APressQueuedBeforeABoxOpenedOverTheScreenIsLetGo)
{
    load(screen("s", target("a", 200, 200)) + box("top", target("no", 600, 200), "no", "no", " instance=\"false\""));
    watch("s/a");
    std::vector<StrongPtr<GameObject>> opened;
    co<CoUiTarget>("s/a")->m_pressEvent->connect(go("s"), [&](bool pressed) {
        if (!pressed)
            opened.push_back(g_currentEnv->findTempl("/levels/ui/top")->instantiate(g_currentEnv->getEnvDir("/levels/ui"), true));
    });
    frame(kA);
    press();
    release();
    press();
    release();
    frame(kA);
    EXPECT_EQ(opened.size(), 1u);
    // Covered by the box, the button it opened it with goes dark.
    EXPECT_EQ(log, (std::vector<std::string>{"s/a hover+", "s/a press+", "s/a press-", "s/a hover-"}));
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(InputFocusGroup::current(), componentOf<CoFocusGroup>(opened[0].get())->m_group.get());
}

// A box tells the log when it opens, each of its buttons taken and how (a press on anything else
// of it answers nothing), a press let go off the button it pressed, and when it closes.
TEST_F(UiTest, ABoxLogsItsOpeningItsAnswersAndItsClosing)
{
    LogRecorder ui("ui");
    const std::string button = "<animator/><uiButton/>";
    load(box("s", target("yes", 200, 200, button) + target("no", 600, 200, button) + target("panel", 400, 600), "no",
             "no"));
    frame(kA);
    key(13, kA);
    press();
    frame(kA);
    release();
    frame(kA);
    key(27, kNowhere);
    press();
    frame(Vec2(400, 600));
    release();
    frame(Vec2(400, 600));
    // Pressed on "yes", let go on "no": neither is taken.
    frame(kA);
    press();
    frame(kA);
    frame(kB);
    release();
    frame(kB);
    go("s")->kill();
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"/levels/ui/s open: keys take no, cancel takes no",
                                                    "/levels/ui/s: no taken by key", "/levels/ui/s: yes taken by click",
                                                    "/levels/ui/s: no taken by cancel",
                                                    "/levels/ui/s: yes released off it: nothing taken", "/levels/ui/s closed"}));
}

// A button held to act (a drag button: the level select's arrows turn the wheel on the press and
// go on turning while it is held) is told taken on its press, and its release, on it or slid off
// it, as the end of its hold: never as a press that took nothing.
TEST_F(UiTest, ABoxTellsAButtonHeldToActTakenOnItsPress)
{
    const Vec2 letGo[] = {kA, kNowhere};
    for (const Vec2& at : letGo) {
        SCOPED_TRACE(at == kA ? "let go on it" : "slid off it");
        load(box("s",
                 target("turn", 200, 200, "<animator/><uiButton><dragButton>true</dragButton></uiButton>") +
                     target("go", 600, 200, "<animator/><uiButton/>"),
                 "go", ""));
        LogRecorder ui("ui");
        std::vector<std::string> events;
        CoUiButton* turn = co<CoUiButton>("s/turn");
        turn->m_pressEvent->connect(go("s"), [&] { events.push_back("press " + std::to_string(ui.texts().size())); });
        turn->m_releaseEvent->connect(go("s"), [&] { events.push_back("release " + std::to_string(ui.texts().size())); });
        frame(kA);
        press();
        frame(kA);
        frame(at);
        release();
        frame(at);
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{"/levels/ui/s: turn taken by click on its press",
                                                        "/levels/ui/s: turn let go: its hold ends"}));
        // Each told before the button acts, as a click is.
        EXPECT_EQ(events, (std::vector<std::string>{"press 1", "release 2"}));
    }
}

TEST_F(UiTest, AFocusOrCancelNamingNoTargetIsReported)
{
    ErrorCapture errors;
    load(box("s", target("a", 200, 200) + "<go name=\"art\"><placement/></go>", "art", "gone"));
    frame(kA);
    key(13, kA);
    EXPECT_EQ(co<CoUiDispatch>("s")->m_pressedGo.get(), nullptr);
    EXPECT_EQ(errors.count(), 2u);
    EXPECT_TRUE(errors.contains("Screen /levels/ui/s names \"art\" as its focus but has no pointer target of that name"));
    EXPECT_TRUE(errors.contains("Screen /levels/ui/s names \"gone\" as its cancel but has no pointer target of that name"));
}

// ---- Focus groups

TEST_F(UiTest, FakeGroupOverAnEmptyStackPushesItsOwn)
{
    load("<go name=\"f\"><focusGroup><fake>true</fake></focusGroup></go>");
    InputFocusGroup* group = co<CoFocusGroup>("f")->m_group.get();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(InputFocusGroup::current(), group);
    EXPECT_EQ(group->owner(), go("f"));
}

TEST_F(UiTest, ScreenOverAnotherStopsItUntilKilled)
{
    load(screen("s", target("a", 200, 200)) + "<go name=\"top\" instance=\"false\"><focusGroup/></go>");
    watch("s/a");
    int selects = 0;
    StrongPtr<InputButtonHandler>(new InputButtonHandler("buildSelect", co<CoFocusGroup>("s")->m_group.get(), go("s"),
                                                         [&](bool) { ++selects; }, true));
    StrongPtr<GameObject> top = g_currentEnv->findTempl("/levels/ui/top")->instantiate(g_currentEnv->getEnvDir("/levels/ui"), true);
    frame(kA);
    press();
    frame(kA);
    release();
    frame(kA);
    EXPECT_EQ(selects, 0);
    EXPECT_TRUE(log.empty());
    top->kill();
    frame(kA);
    press();
    frame(kA);
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"s/a hover+", "s/a press+"}));
}

// A key held on a screen when another opens over it is let go there (its release reaches the
// screen on top): once the top one closes, the next key press lands as usual.
TEST_F(UiTest, AKeyHeldWhenAScreenOpensOverThisOneHoldsOffNoLaterKey)
{
    load(box("s", target("a", 200, 200), "a", "") + "<go name=\"top\" instance=\"false\"><focusGroup/></go>");
    watch("s/a");
    frame(kNowhere);
    onKeyDown(13);
    frame(kNowhere);
    StrongPtr<GameObject> top = g_currentEnv->findTempl("/levels/ui/top")->instantiate(g_currentEnv->getEnvDir("/levels/ui"), true);
    frame(kNowhere);
    onKeyUp(13);
    frame(kNowhere);
    EXPECT_FALSE(co<CoUiTarget>("s/a")->m_pressed);
    top->kill();
    frame(kNowhere);
    log.clear();
    key(13, kNowhere);
    EXPECT_EQ(log, (std::vector<std::string>{"s/a press+", "s/a press-"}));
}

TEST_F(UiTest, FakeGroupOverAScreenSharesItsFocus)
{
    load(screen("s", "") + "<go name=\"fake\" instance=\"false\"><focusGroup><fake>true</fake></focusGroup></go>");
    StrongPtr<GameObject> fake = g_currentEnv->findTempl("/levels/ui/fake")->instantiate(g_currentEnv->getEnvDir("/levels/ui"), true);
    InputFocusGroup* shared = co<CoFocusGroup>("s")->m_group.get();
    EXPECT_EQ(componentOf<CoFocusGroup>(fake.get())->m_group.get(), shared);
    std::vector<std::string> calls;
    StrongPtr<InputButtonHandler>(new InputButtonHandler("buildSelect", shared, go("s"), [&](bool) { calls.push_back("s"); }, true));
    StrongPtr<InputButtonHandler>(new InputButtonHandler("buildSelect", shared, fake.get(), [&](bool) { calls.push_back("fake"); }, true));
    press();
    frame(kA);
    release();
    EXPECT_EQ(calls, (std::vector<std::string>{"s", "fake"}));
    go("s")->kill();
    EXPECT_EQ(InputFocusGroup::current(), nullptr);
    press();
    frame(kA);
    EXPECT_EQ(calls.size(), 2u);
}

// Whatever takes the pointer on a screen asks whether its screen has the input: an object of the
// screen on top has it, and so has one whose fake group shares that screen's; one of a screen
// under another has not, nor has one of no screen. A killed object has none, also while its parts
// are told of the kill and its fake group still shares the input of the screen below.
TEST_F(UiTest, OnlyTheScreenOnTopHasTheInputAndAKilledOneHasNone)
{
    load(screen("s", target("a", 200, 200)) + "<go name=\"loose\"/>" +
         "<go name=\"hud\" instance=\"false\"><askInputAsKilled/><focusGroup><fake>true</fake></focusGroup>"
         "<go name=\"part\"/></go><go name=\"top\" instance=\"false\"><focusGroup/></go>");
    EnvDir* dir = g_currentEnv->getEnvDir("/levels/ui");
    StrongPtr<GameObject> hud = g_currentEnv->findTempl("/levels/ui/hud")->instantiate(dir, true);
    GameObject* part = hud->findChild("part");
    ASSERT_NE(part, nullptr);
    frame(kA);
    EXPECT_TRUE(CoFocusGroup::screenHasInput(go("s/a")));
    EXPECT_TRUE(CoFocusGroup::screenHasInput(part));
    EXPECT_FALSE(CoFocusGroup::screenHasInput(go("loose")));
    EXPECT_FALSE(CoFocusGroup::screenHasInput(nullptr));

    StrongPtr<GameObject> top = g_currentEnv->findTempl("/levels/ui/top")->instantiate(dir, true);
    frame(kA);
    EXPECT_TRUE(CoFocusGroup::screenHasInput(top.get()));
    EXPECT_FALSE(CoFocusGroup::screenHasInput(go("s/a")));
    EXPECT_FALSE(CoFocusGroup::screenHasInput(part));
    top->kill();
    EXPECT_FALSE(CoFocusGroup::screenHasInput(top.get()));
    frame(kA);
    EXPECT_TRUE(CoFocusGroup::screenHasInput(go("s/a")));

    CoAskInputAsKilled::s_answers.clear();
    hud->kill();
    EXPECT_EQ(CoAskInputAsKilled::s_answers, std::vector<bool>{false});
    EXPECT_FALSE(CoFocusGroup::screenHasInput(part));
    EXPECT_TRUE(CoFocusGroup::screenHasInput(go("s/a")));
}

TEST_F(UiTest, FakeIsTrueOnlyForTheExactText)
{
    const struct {
        const char* element;
        bool fake;
    } cases[] = {{"<fake>true</fake>", true}, {"<fake>True</fake>", false}, {"<fake>1</fake>", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        load(std::string("<go name=\"f\"><focusGroup>") + c.element + "</focusGroup></go>");
        EXPECT_EQ(co<CoFocusGroup>("f")->m_fake, c.fake);
    }
}
