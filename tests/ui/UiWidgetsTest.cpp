// Buttons, check boxes and tabs driven by the pointer through the dispatcher; their looks are the
// requests their animators receive.
#include "UiFixture.h"

#include "core/AnimPlayParams.h"
#include "core/CoAnimator.h"
#include "platform/EventSound.h"
#include "platform/Sound.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "ui/CoUiButton.h"
#include "ui/CoUiCheckBox.h"
#include "ui/CoUiTab.h"

using namespace uitest;

namespace {

const Vec2 kOn(200, 200), kOff(1500, 900);

// Counts the plays of a sound event.
class CountingSound : public PlatformSound {
public:
    explicit CountingSound(int& plays) : m_plays(plays) {}
    StrongPtr<SoundPlay> play(bool) override
    {
        ++m_plays;
        return nullptr;
    }
    int& m_plays;
};

} // namespace

class UiWidgetTest : public UiTest {
protected:
    UiWidgetTest()
    {
        StrongPtr<EventSound> event(new EventSound(100, 0, false));
        event->m_variants.emplace_back(new CountingSound(sounds));
        eventSounds()["buttonPress"] = event;
    }
    ~UiWidgetTest() override { eventSounds().erase("buttonPress"); }

    // Records the looks queued on the animator of the object at the path: every request is a
    // replacing, looping one.
    void watchLooks(const std::string& path)
    {
        auto* animator = co<CoAnimator>(path);
        ASSERT_NE(animator, nullptr);
        animator->m_play = [this](AnimPlayParams* p) {
            EXPECT_TRUE(p->interrupt && p->loop && p->loopOverride) << p->name;
            looks.push_back(p->name);
        };
    }
    // A button at kOn; extra goes inside it.
    void loadButton(const std::string& extra, bool animator = true)
    {
        load(screen("s", target("b", 200, 200, (animator ? "<animator/>" : "") + extra)));
        if (animator)
            watchLooks("s/b");
        CoUiButton* b = co<CoUiButton>("s/b");
        ASSERT_NE(b, nullptr);
        b->m_pressEvent->connect(go("s/b"), [this] { events.push_back("press"); });
        b->m_releaseEvent->connect(go("s/b"), [this] { events.push_back("release"); });
    }
    // Over the button, pressed and let go there.
    void clickOn()
    {
        frame(kOn);
        press();
        frame(kOn);
        release();
        frame(kOn);
    }

    int sounds = 0;
    std::vector<std::string> looks, events;
};

// A button is taken where the press is let go: a plain button by a press that ends on it (slid
// off and back counts), never by one that slid off; a drag button fires its release wherever the
// press ends. The looks follow the pointer while the press is held.
TEST_F(UiWidgetTest, AButtonIsTakenOnlyByAPressLetGoOnIt)
{
    const std::string plain = "<uiButton/>", drag = "<uiButton><dragButton>true</dragButton></uiButton>";
    const struct {
        const char* way;
        const std::string& button;
        std::vector<Vec2> path;
        std::vector<std::string> looks, events;
        int sounds;
    } cases[] = {
        {"let go on it", plain, {kOn}, {"hover", "depressed", "hover"}, {"press"}, 1},
        {"slid off", plain, {kOff}, {"hover", "depressed", "idle", "idle"}, {}, 0},
        {"slid off and back", plain, {kOff, kOn}, {"hover", "depressed", "idle", "depressed", "hover"}, {"press"}, 1},
        {"a drag slid off", drag, {kOff}, {"hover", "depressed", "idle", "idle"}, {"press", "release"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        loadButton(c.button);
        looks.clear();
        events.clear();
        sounds = 0;
        frame(kOn);
        press();
        frame(kOn);
        for (const Vec2& p : c.path)
            frame(p);
        release();
        frame(c.path.back());
        EXPECT_EQ(looks, c.looks);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(sounds, c.sounds);
    }
}

// While a press is held on one button, another under the pointer does not light up; it lights
// once the press is let go (taking nothing).
TEST_F(UiWidgetTest, WhileAPressIsHeldOtherButtonsShowNoHover)
{
    load(screen("s", target("a", 200, 200, "<animator/><uiButton/>") + target("b", 600, 200, "<animator/><uiButton/>")));
    watchLooks("s/b");
    const Vec2 onB(600, 200);
    frame(kOn);
    press();
    frame(kOn);
    frame(onB);
    frame(onB);
    EXPECT_TRUE(looks.empty()) << ::testing::PrintToString(looks);
    EXPECT_FALSE(co<CoUiTarget>("s/b")->m_hovered);
    release();
    frame(onB);
    EXPECT_EQ(looks, (std::vector<std::string>{"hover"}));
    EXPECT_EQ(sounds, 0);
}

TEST_F(UiWidgetTest, LooksOfSelectedAndDisabledButtons)
{
    loadButton("<uiButton><selected>true</selected></uiButton>");
    frame(kOn);
    press();
    frame(kOn);
    frame(kOff);
    EXPECT_EQ(looks, (std::vector<std::string>{"selected", "depressed", "selected"}));

    loadButton("<uiButton/>");
    looks.clear();
    frame(kOn);
    co<CoUiButton>("s/b")->setDisabled(true);
    EXPECT_EQ(looks, (std::vector<std::string>{"hover", "idle"}));
    frame(kOff);
    frame(kOn);
    press();
    frame(kOn);
    release();
    frame(kOn);
    EXPECT_EQ(looks.size(), 2u);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(sounds, 0);
}

// The answer a box's keys take rests in the look "focused", from its first look on, and keeps
// its ring under the pointer and pressed: "focusedHover" and "focusedDepressed" where its art has
// those looks, else "focused" and the plain "depressed"; a selected one keeps its own look.
TEST_F(UiWidgetTest, TheFocusRestsInItsOwnLookAndKeepsItsRingUnderThePointer)
{
    const struct {
        const char* button;
        bool ringedHoverArt;
        std::vector<std::string> looks;
    } cases[] = {
        {"<uiButton/>", true, {"focused", "focusedHover", "focusedDepressed", "focusedHover", "focused"}},
        {"<uiButton/>", false, {"focused", "focused", "depressed", "focused", "focused"}},
        {"<uiButton><selected>true</selected></uiButton>", true, {"selected", "selected", "depressed", "selected", "selected"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.ringedHoverArt ? " with" : " without") + " a ringed hover look");
        looks.clear();
        // Made without its start, so that the first look is seen.
        load(box("s", target("b", 200, 200, std::string("<animator/>") + c.button), "b", "", " instance=\"false\""));
        StrongPtr<GameObject> s = g_currentEnv->findTempl("/levels/ui/s")->instantiate(g_currentEnv->getEnvDir("/levels/ui"), false);
        auto* animator = componentOf<CoAnimator>(s->findChild("b"));
        animator->m_play = [this](AnimPlayParams* p) { looks.push_back(p->name); };
        const bool art = c.ringedHoverArt;
        animator->m_hasAnim = [art](const std::string& name) {
            return art && (name == "focusedHover" || name == "focusedDepressed");
        };
        s->init();
        frame(kOn);
        press();
        frame(kOn);
        release();
        frame(kOff);
        EXPECT_EQ(looks, c.looks);
        s->kill();
    }
}

// One ring at a time, on the screen with the input: a box opened over a screen takes the ring, and
// the screen below shows its answer plain until the box is gone. A screen that opens the box as it
// starts (a spawner of its own making it at once) never has the input before the box is gone: its
// answer shows no ring from its first look.
TEST_F(UiWidgetTest, OnlyTheScreenWithTheInputRingsItsAnswer)
{
    const struct {
        const char* when;
        std::string spawner;
        std::vector<std::string> looksUnderTheBox;
    } cases[] = {
        {"a box opened over the screen", "", {"focused", "idle"}},
        {"a box the screen opens as it starts", "<spawner><spawneeTempl>/levels/ui/top</spawneeTempl></spawner>", {"idle"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        looks.clear();
        load(box("s", c.spawner + target("go", 200, 200, "<animator/><uiButton/>"), "go", "", " instance=\"false\"") +
             box("top", target("close", 600, 200, "<animator/><uiButton/>"), "close", "close", " instance=\"false\""));
        // Made without its start, so that the first look is seen.
        StrongPtr<GameObject> s = g_currentEnv->findTempl("/levels/ui/s")->instantiate(g_currentEnv->getEnvDir("/levels/ui"), false);
        componentOf<CoAnimator>(s->findChild("go"))->m_play = [this](AnimPlayParams* p) { looks.push_back(p->name); };
        s->init();
        CoUiTarget* below = componentOf<CoUiTarget>(s->findChild("go"));
        StrongPtr<GameObject> top(s->findChild("top"));
        if (!top) {
            frame(kOff);
            EXPECT_TRUE(below->m_focused);
            top = g_currentEnv->findTempl("/levels/ui/top")->instantiate(g_currentEnv->getEnvDir("/levels/ui"), true);
        }
        frame(kOff);
        EXPECT_FALSE(below->m_focused);
        EXPECT_TRUE(componentOf<CoUiTarget>(top->findChild("close"))->m_focused);
        EXPECT_EQ(looks, c.looksUnderTheBox);
        top->kill();
        frame(kOff);
        EXPECT_TRUE(below->m_focused);
        EXPECT_EQ(looks.back(), "focused");
        s->kill();
    }
}

TEST_F(UiWidgetTest, DragButtonFiresOnPressAndReleaseWithoutSound)
{
    loadButton("<uiButton><dragButton>true</dragButton></uiButton>");
    frame(kOn);
    press();
    frame(kOn);
    EXPECT_EQ(events, (std::vector<std::string>{"press"}));
    frame(kOff);
    release();
    frame(kOff);
    EXPECT_EQ(events, (std::vector<std::string>{"press", "release"}));
    EXPECT_EQ(sounds, 0);

    // Pressed while disabled: the release fires nothing.
    events.clear();
    frame(kOn);
    co<CoUiButton>("s/b")->setDisabled(true);
    press();
    frame(kOn);
    co<CoUiButton>("s/b")->setDisabled(false);
    release();
    frame(kOn);
    EXPECT_TRUE(events.empty());
}

TEST_F(UiWidgetTest, ButtonWithoutAnimatorStillFires)
{
    loadButton("<uiButton/>", false);
    EXPECT_FALSE(go("s/b")->hasComponent("animator"));
    clickOn();
    EXPECT_EQ(events, (std::vector<std::string>{"press"}));
    EXPECT_EQ(sounds, 1);
}

TEST_F(UiWidgetTest, CloseButtonMayKillItsScreen)
{
    // A menu that only the test holds (besides the lists that drop killed objects): the close
    // handler kills it and lets it go while the button and the dispatcher are still handling.
    load("<go name=\"menu\" instance=\"false\"><focusGroup/><uiDispatch/>" + target("b", 200, 200, "<animator/><uiButton/>") +
         "</go>");
    StrongPtr<GameObject> menu = g_currentEnv->findTempl("/levels/ui/menu")->instantiate(g_currentEnv->getEnvDir("/levels/ui"), true);
    GameObject* button = menu->findChild("b");
    componentOf<CoUiButton>(button)->m_pressEvent->connect(button, [&] {
        events.push_back("close");
        menu->kill();
        g_currentEnv->pruneDead();
        InputFocusGroup::current();
        menu = nullptr;
    });
    componentOf<CoUiButton>(button)->m_pressEvent->connect(CoGame::findGameGo(g_currentEnv.get()), [&] { events.push_back("after"); });
    clickOn();
    EXPECT_EQ(events, (std::vector<std::string>{"close", "after"}));
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(InputFocusGroup::current(), nullptr);
}

// ---- Check box

class UiCheckBoxTest : public UiWidgetTest {
protected:
    void loadBox(const std::string& templCheck = "<templCheck>/levels/ui/tick</templCheck>")
    {
        load(screen("s", target("box", 200, 200,
                                "<animator/><uiButton/><uiCheckBox>" + templCheck +
                                    "</uiCheckBox><go name=\"attachCheck\"><placement><childOffset><translate>10, -5"
                                    "</translate></childOffset></placement></go>")) +
             "<go name=\"tick\" instance=\"false\"><placement/></go>");
        box = co<CoUiCheckBox>("s/box");
        ASSERT_NE(box, nullptr);
        box->m_changedEvent->connect(go("s/box"), [this] { ++changes; });
    }
    void click()
    {
        frame(kOn);
        press();
        frame(kOn);
        release();
        frame(kOn);
    }
    size_t liveChildren()
    {
        size_t n = 0;
        for (auto& c : go("s/box")->m_children)
            n += !c->isDestroyed();
        return n;
    }

    CoUiCheckBox* box = nullptr;
    int changes = 0;
};

TEST_F(UiCheckBoxTest, ClicksMakeAndKillTheTick)
{
    LogRecorder foo("foo");
    loadBox();
    frame(kOff);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(box->m_tick);
    // A press slid off the box ticks nothing.
    frame(kOn);
    press();
    frame(kOn);
    frame(kOff);
    release();
    frame(kOff);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(changes, 0);
    click();
    ASSERT_TRUE(box->m_tick);
    StrongPtr<GameObject> first = box->m_tick;
    EXPECT_EQ(first->m_parent, go("s/box"));
    EXPECT_EQ(goPosition(first.get()), Vec2(210, 195));
    EXPECT_EQ(foo.texts(), (std::vector<std::string>{"Vec2(210, 195)"}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(liveChildren(), 2u);

    click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(first->isDestroyed());
    EXPECT_FALSE(box->m_tick);
    EXPECT_EQ(changes, 2);

    click();
    ASSERT_TRUE(box->m_tick);
    EXPECT_NE(box->m_tick, first);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(liveChildren(), 2u);
}

TEST_F(UiCheckBoxTest, StateSetBeforeInitialisationTicksAtTheFirstThink)
{
    load(screen("s", "") + "<go name=\"box\" instance=\"false\"><placement/><uiTarget/><shapeSource/><uiButton/>"
                           "<uiCheckBox><templCheck>/levels/ui/tick</templCheck></uiCheckBox></go>"
                           "<go name=\"tick\" instance=\"false\"><placement/></go>");
    StrongPtr<GameObject> o = g_currentEnv->findTempl("/levels/ui/box")->instantiateChild(go("s"), false);
    auto* b = componentOf<CoUiCheckBox>(o.get());
    int n = 0;
    b->m_changedEvent->connect(o.get(), [&] { ++n; });
    b->setChecked(true);
    b->setChecked(true);
    EXPECT_FALSE(b->m_tick);
    o->init();
    EXPECT_FALSE(b->m_tick);
    frame(kOff);
    ASSERT_TRUE(b->m_tick);
    EXPECT_EQ(goPosition(b->m_tick.get()), Vec2(0, 0));
    b->setChecked(true);
    frame(kOff);
    size_t ticks = 0;
    for (auto& c : o->m_children)
        ticks += !c->isDestroyed();
    EXPECT_EQ(ticks, 1u);
    EXPECT_EQ(n, 0);
}

TEST_F(UiCheckBoxTest, MissingTickTemplateIsReportedOnce)
{
    ErrorCapture errors;
    loadBox("");
    click();
    click();
    click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(box->m_tick);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_TRUE(errors.contains("templCheck"));
}

// ---- Tab

// A tab is taken as a button is: a press slid off it selects nothing; a click selects it for good
// and fires its event, each later click again.
TEST_F(UiWidgetTest, TabSticksAfterTheFirstClick)
{
    // Made and started with the recorder in place: the start queues no look.
    load(screen("s", "") + "<go name=\"t\" instance=\"false\"><placement><transform><translate>200, 200</translate>"
                           "</transform></placement><shapeSource><shape><convexPoly><vertices><entry>-50, -50</entry>"
                           "<entry>50, -50</entry><entry>50, 50</entry><entry>-50, 50</entry></vertices></convexPoly>"
                           "</shape></shapeSource><uiTarget/><animator/><uiTab/></go>");
    StrongPtr<GameObject> tab = g_currentEnv->findTempl("/levels/ui/t")->instantiateChild(go("s"), false);
    componentOf<CoAnimator>(tab.get())->m_play = [this](AnimPlayParams* p) { looks.push_back(p->name); };
    tab->init();
    int selects = 0;
    auto* t = componentOf<CoUiTab>(tab.get());
    t->m_selectEvent->connect(tab.get(), [&] { ++selects; });
    frame(kOff);
    EXPECT_TRUE(looks.empty());
    frame(kOn);
    frame(kOff);
    EXPECT_EQ(looks, (std::vector<std::string>{"hover", "idle"}));
    frame(kOn);
    press();
    frame(kOn);
    frame(kOff);
    release();
    frame(kOff);
    EXPECT_EQ(selects, 0);
    EXPECT_FALSE(t->m_selected);
    frame(kOn);
    press();
    frame(kOn);
    EXPECT_EQ(selects, 0);
    release();
    frame(kOn);
    EXPECT_EQ(selects, 1);
    frame(kOff);
    frame(kOn);
    press();
    frame(kOn);
    release();
    frame(kOn);
    EXPECT_EQ(selects, 2);
    EXPECT_EQ(looks, (std::vector<std::string>{"hover", "idle", "hover", "idle", "hover", "selected", "selected", "selected",
                                               "selected"}));
}
