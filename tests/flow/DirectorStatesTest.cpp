// A battle level's director from the intro pan to the battle, and its end dialogue, scripted over
// a fixture level with synthetic keys and mouse: Enter and mouse button 1 are "buildSelect".
#include "GameLevels.h"
#include "ship/ShipLevel.h"

#include "ai/CoSpoolingText.h"
#include "app/MainLoop.h"
#include "base/Format.h"
#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "flow/CoCamera.h"
#include "flow/CoCameraGameAuto.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelLogic.h"
#include "flow/StateBattleIntro.h"
#include "flow/StateDisplayUnlocks.h"
#include "flow/StateIntro.h"
#include "flow/StateTalky.h"
#include "physical/SimulationPass.h"
#include "physical/WoPhysical.h"
#include "platform/LoopRequests.h"
#include "platform/Sound.h"
#include "render/CoTextRender.h"
#include "render/WoGraphical.h"
#include "ship/CoShip.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "support/ShippedFile.h"
#include "support/SoundSpy.h"
#include "weapons/CoGunManager.h"

#include <algorithm>
#include <cmath>
#include <regex>

namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kEnter = 13;

std::string at(float x, float y)
{
    return "<placement><transform>" + translate(x, y) + "</transform></placement>";
}

// A ship of one 40 x 40 block centred at (x, y).
std::string shipAt(const std::string& name, int team, float x, float y, const std::string& extra = "")
{
    return "<go name=\"" + name + "\">" + at(x, y) + "<ship/><teamOwned><teamId>" + std::to_string(team) +
           "</teamId></teamOwned><resourceManager/>" + extra + shipTest::part("b", "block", 0, 0) + "</go>";
}

// A pointer button of radius 50 at (x, y) of its parent.
std::string button(const std::string& name, float x, float y, bool drag = false)
{
    return "<go name=\"" + name + "\"><placement><childOffset>" + translate(x, y) +
           "</childOffset></placement><shapeSource><shape><circle><radius>50</radius></circle></shape></shapeSource>"
           "<uiTarget/><uiButton>" + std::string(drag ? "<dragButton>true</dragButton>" : "") + "</uiButton></go>";
}

std::string marker(const std::string& name, float x, float y)
{
    return "<go name=\"" + name + "\"><placement><childOffset>" + translate(x, y) + "</childOffset></placement></go>";
}

const Vec2 kStopButton(1700, 100);
const Vec2 kFastButton(1820, 100);

} // namespace

// The three levels of GameLevelsTest, each a battle level: director, camera, level logic, a build
// zone centred at (1000, -300), the player's ship (the level's "playerShip" copy) and enemy ships.
class DirectorStatesTest : public GameLevelsTest {
protected:
    DirectorStatesTest()
    {
        using namespace gamelevels;
        shipTest::registerMarker("victoryPiece");
        shipTest::registerMarker("gun");
        tree.put("proj/bin/data/objects/templs/ts/parts.xml", shipTest::kParts);
        // Big Fish: two new pieces and one gun slot more than Alpha; Canopy: an unknown piece.
        tree.templ("templs/levelInfos/levelInfos.xml",
                   "<go name=\"stub\"/>"
                   "<go name=\"1-1\"><levelInfo><displayName>Alpha</displayName><maxGuns>2</maxGuns></levelInfo></go>"
                   "<go name=\"1-2\"><levelInfo><displayName>Big Fish</displayName><maxGuns>3</maxGuns>"
                   "<newPieces>cannon wood</newPieces></levelInfo></go>"
                   "<go name=\"1-3\"><levelInfo><displayName>Canopy</displayName><maxGuns>3</maxGuns>"
                   "<newPieces>sprocket</newPieces></levelInfo></go>");
        const std::string player = shipAt("ship", 0, 700, -100, "<gunManager/>");
        for (const char* level : {"01_alpha", "02_bigFish", "03_canopy"})
            tree.put(shipSource(level), "<gos>" + player + "</gos>");
        tree.templ("swf/ui/heads/heads.xml",
                   "<go name=\"talkingBox\"><placement><transform>" + translate(960, 900) +
                       "</transform><spaceName>ui</spaceName></placement><renderLayer><layer>400</layer></renderLayer>"
                       "<focusGroup/>"
                       "<go name=\"label\"><placement/><spoolingText/></go>" +
                       marker("attachTextMin", -600, -100) + marker("attachTextMax", 600, 100) +
                       marker("attachHeadLeft", -800, 0) + marker("attachHeadRight", 800, 0) +
                       "</go>"
                       "<go name=\"caplin\"><placement/><renderLayer/><animator/></go>"
                       "<go name=\"pilot\"><placement/><renderLayer/><animator/></go>");
        tree.templ("templs/ui/builderHud/unlockDisplay.xml",
                   "<go name=\"unlockDisplay\"><placement><spaceName>ui</spaceName></placement><focusGroup/>"
                   "<go name=\"textMessage\"><placement/><textRender/></go></go>");
        tree.templ("templs/builder/builder.xml",
                   "<go name=\"shipBuilder\"><placement><spaceName>ui</spaceName></placement><shipBuilder/>"
                   "<go name=\"hud\"><placement/><focusGroup/><uiDispatch/><go name=\"infoBox\"><placement/></go>"
                   "</go></go>");
        tree.templ("templs/ui/gameHud/hud.xml",
                   "<go name=\"hud\"><placement><spaceName>ui</spaceName></placement><focusGroup/><uiDispatch/>" +
                       button("buttonStopBattle", kStopButton.m[0], kStopButton.m[1]) +
                       button("buttonFastForward", kFastButton.m[0], kFastButton.m[1], true) + "</go>");
        scripts("[1-2]\n-caplin\nHello there.\n-pilot\nHi.\n"
                "[1-2end]\n-pilot\nWell done.\n"
                "[1-3]\n-nobody\nWho?\n"
                "[introcutscene]\n-one\nLong ago.\n");
        initSound();
        stopMusic();
        g_skipIntro = false;
        g_fastForwardGo = nullptr;
    }
    ~DirectorStatesTest() override
    {
        onKeyUp(kEnter);
        onMouseUp(1);
        stopMusic();
        g_skipIntro = false;
        g_fastForwardGo = nullptr;
    }

    // Writes the level's own objects: the enemy ships at those x (centre y -100) and, unless left
    // out, the build zone.
    void level(const std::string& dir, const std::vector<float>& enemies, bool zone = true)
    {
        std::string gos = "<go name=\"director\"><director/></go><go name=\"camera\"><placement/><camera/></go>"
                          "<go name=\"levelLogic\"><levelLogic/></go>";
        if (zone)
            gos += "<go name=\"buildZone\">" + at(1000, -300) +
                   "<shapeSource><shape><convexPoly><vertices><entry>-300, -200</entry><entry>300, -200</entry>"
                   "<entry>300, 200</entry><entry>-300, 200</entry></vertices></convexPoly></shape></shapeSource>"
                   "<buildZone/></go>";
        int i = 0;
        for (float x : enemies)
            gos += shipAt("enemyShip00" + std::to_string(i++), 1, x, -100);
        tree.templ(gamelevels::kWorld + dir + "/level/level.xml", gos);
    }
    // Starts the level at that index as the level select does, and loads it.
    void start(int index)
    {
        load();
        game()->startLevel(index, true);
        CoGame::tick();
        ASSERT_NE(director(), nullptr);
    }
    // Marks levels started or beaten in the progress, as earlier runs would have.
    void played(const std::vector<const char*>& started, const std::vector<const char*>& beaten = {})
    {
        load();
        progress()->m_startedLevels.assign(started.begin(), started.end());
        progress()->m_beatLevels.assign(beaten.begin(), beaten.end());
        progress()->save();
    }

    static CoDirector* director() { return CoDirector::find(g_currentEnv.get()); }
    static std::string state()
    {
        CoDirector* d = director();
        return d && d->m_state ? d->m_state->name() : "-";
    }
    template <class S>
    static S* stateAs()
    {
        return dynamic_cast<S*>(director()->m_state.get());
    }
    static CoCamera* camera() { return CoCamera::find(g_currentEnv.get()); }
    static GameObject* levelGo(const std::string& name) { return g_currentEnv->findGo("/activeLevel/" + name); }
    // One frame: input poll (queued action calls run), the pointer, one simulation pass.
    static void frame(Vec2 pointer = Vec2(0, 0))
    {
        pollInput();
        mousePosition = pointer;
        simulationPass(*g_currentEnv, kDt);
    }
    static void enter()
    {
        onKeyDown(kEnter);
        frame();
        onKeyUp(kEnter);
        frame();
    }
    // Whether the dialogue line or unlock message on show has stood long enough to read for a
    // press to take it away (anything else takes a press at once).
    static bool screenWaits()
    {
        if (auto* talky = stateAs<StateTalky>())
            return talky->m_press.waits();
        if (auto* unlocks = stateAs<StateDisplayUnlocks>())
            return unlocks->m_press.waits();
        return true;
    }
    // Frames until the screen on show can be taken away (at most two seconds' worth), then Enter.
    static void enterOnceRead()
    {
        for (int i = 0; i < 120 && !screenWaits(); ++i)
            frame();
        enter();
    }
    static void click(const Vec2& p)
    {
        frame(p);
        onMouseDown(1);
        frame(p);
        onMouseUp(1);
        frame(p);
    }
    // Thinks until the director leaves the state (at most max frames); how many it took, or -1.
    static int framesUntilLeft(const std::string& name, int max = 600)
    {
        for (int i = 1; i <= max; ++i) {
            frame();
            if (state() != name)
                return i;
        }
        return -1;
    }
    // From a fresh start of Big Fish's level straight to building.
    void toBuild()
    {
        g_skipIntro = true;
        start(1);
        frame();
        ASSERT_EQ(state(), "build");
    }
    static std::string messageOf(GameObject* display)
    {
        auto* text = componentOf<CoTextRender>(display ? display->findChild("textMessage") : nullptr);
        if (!text)
            return "-";
        auto name = text->m_variables.find("name");
        return text->m_text + (name != text->m_variables.end() ? " name=" + name->second : "");
    }
};

TEST_F(DirectorStatesTest, IntroStopsRunFromTheEnemiesToTheZone)
{
    const struct {
        const char* name;
        std::vector<float> enemies;
        bool zone;
        std::vector<Vec2> stops;
    } cases[] = {
        {"all right of the zone", {2000, 3000}, true, {Vec2(3000, -500), Vec2(1000, -300)}},
        {"both sides", {-1500, 2500, 1800}, true, {Vec2(2500, -500), Vec2(-1500, -500), Vec2(1000, -300)}},
        {"no enemies", {}, true, {Vec2(1000, -300)}},
        {"no build zone", {}, false, {Vec2(960, 740)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        level("02_bigFish", c.enemies, c.zone);
        start(1);
        frame();
        auto* intro = stateAs<StateIntro>();
        ASSERT_NE(intro, nullptr);
        ASSERT_EQ(intro->m_points.size(), c.stops.size());
        for (size_t i = 0; i < c.stops.size(); ++i) {
            EXPECT_NEAR(intro->m_points[i].m[0], c.stops[i].m[0], 0.01f) << i;
            EXPECT_NEAR(intro->m_points[i].m[1], c.stops[i].m[1], 0.01f) << i;
        }
        EXPECT_FALSE(g_currentEnv->woPhysical()->m_active);
        EXPECT_TRUE(camera()->m_inputLocked);
        // The levels lie below "01_jungle".
        EXPECT_EQ(currentMusicName(), "builderJungle");
    }
}

TEST_F(DirectorStatesTest, IntroMusicFollowsTheLevelLogicsName)
{
    const struct {
        const char* name;
        const char* music;
    } cases[] = {
        {"/levels/spLevels/production/01_jungle/02_bigFish/level/levelLogic", "builderJungle"},
        {"/levels/x/02_village/level/levelLogic", "builderVillage"},
        {"/levels/x/03_ice/level/levelLogic", "builderIce"},
        // The first match in the order jungle, village, ice wins.
        {"/levels/ice_village/level/levelLogic", "builderVillage"},
        {"/levels/x/04_lab/level/levelLogic", "builderLab"},
        {"", "builderLab"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(StateIntro::musicFor(c.name), c.music) << c.name;
}

TEST_F(DirectorStatesTest, IntroPansStopByStopThenTheDialogueBegins)
{
    level("02_bigFish", {3000});
    start(1);
    frame();
    CoCamera* cam = camera();
    // The camera jumped to the first stop.
    frame();
    EXPECT_NEAR(cam->m_current.center().m[0], 3000.0f, 1.0f);
    EXPECT_EQ(cam->m_mode, 0);
    // Half a second after the start it is sent there in mode 2.
    int frames = 2;
    for (; frames < 60 && cam->m_mode != 2; ++frames)
        frame();
    EXPECT_EQ(cam->m_mode, 2);
    EXPECT_NEAR(frames * kDt, 0.5f, 1.01f * kDt);
    // It has arrived: the zone is next, sent 0.5 s later with scale 0.5.
    auto* intro = stateAs<StateIntro>();
    ASSERT_NE(intro, nullptr);
    for (int i = 0; i < 120 && intro->m_pointIndex == 0; ++i)
        frame();
    ASSERT_EQ(intro->m_pointIndex, 1u);
    for (int i = 0; i < 40 && intro->m_pause > 0; ++i)
        frame();
    const Rect zoneView = CoCamera::viewRect(Vec2(1000, -300), cam->m_viewSize, 0.5f);
    EXPECT_NEAR(cam->m_target.x0, zoneView.x0, 0.01f);
    EXPECT_NEAR(cam->m_target.y1, zoneView.y1, 0.01f);
    EXPECT_EQ(cam->m_mode, 2);
    // On reaching it, the dialogue.
    EXPECT_GT(framesUntilLeft("intro"), 0);
    EXPECT_EQ(state(), "talky");
    EXPECT_LT(std::fabs(cam->m_current.center().m[0] - 1000.0f), 5.0f);
    EXPECT_FALSE(cam->m_inputLocked);
}

TEST_F(DirectorStatesTest, APauseThatEndsAtExactlyZeroStillSendsTheCamera)
{
    // Two steps of a quarter second bring the half-second pause to exactly 0: the camera must
    // still be sent on, or the intro waits for a click that a newcomer has no reason to give.
    level("02_bigFish", {3000});
    start(1);
    frame();
    CoCamera* cam = camera();
    auto* intro = stateAs<StateIntro>();
    ASSERT_NE(intro, nullptr);
    intro->m_pause = 0.5f;
    intro->update(0.25f);
    EXPECT_NE(cam->m_mode, 2);
    intro->update(0.25f);
    EXPECT_EQ(intro->m_pause, 0.0f);
    EXPECT_EQ(cam->m_mode, 2);
}

TEST_F(DirectorStatesTest, EnterHeldFromLoadingDoesNotSkipAFreshPressDoes)
{
    level("02_bigFish", {3000});
    onKeyDown(kEnter);
    start(1);
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(state(), "intro");
    onKeyUp(kEnter);
    frame();
    EXPECT_EQ(state(), "intro");
    onKeyDown(kEnter);
    frame();
    EXPECT_EQ(state(), "talky");
    const Rect zoneView = CoCamera::viewRect(Vec2(1000, -300), camera()->m_viewSize, 0.5f);
    EXPECT_NEAR(camera()->m_target.x0, zoneView.x0, 0.01f);
    EXPECT_EQ(camera()->m_mode, 1);
}

TEST_F(DirectorStatesTest, ARestartGoesStraightToBuildingOnce)
{
    level("02_bigFish", {3000});
    g_skipIntro = true;
    start(1);
    frame();
    EXPECT_EQ(state(), "build");
    EXPECT_FALSE(g_skipIntro);
    EXPECT_NE(g_currentEnv->findGoWithComponent("shipBuilder"), nullptr);
    start(1);
    frame();
    EXPECT_EQ(state(), "intro");
}

TEST_F(DirectorStatesTest, DialogueSpoolsLinesWithTheirSpeakersHeads)
{
    LogRecorder log("director");
    level("02_bigFish", {3000});
    start(1);
    frame();
    director()->setStateByName("talky");
    auto* talky = stateAs<StateTalky>();
    ASSERT_NE(talky, nullptr);
    const struct {
        const char* speaker;
        const char* text;
        const char* anchor;
        float mirror;
    } lines[] = {
        {"caplin", "Hello there.\n ", "attachHeadLeft", 1.0f},
        {"pilot", "Hi.\n ", "attachHeadRight", -1.0f},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.speaker);
        GameObject* box = talky->m_box.get();
        ASSERT_NE(box, nullptr);
        auto* spool = componentOf<CoSpoolingText>(box->findChild("label"));
        ASSERT_NE(spool, nullptr);
        EXPECT_EQ(spool->m_text, line.text);
        EXPECT_EQ(spool->m_textSpeed, 80.0f);
        // The line as logged, up to its end of line.
        const std::string logged = "text will = " + std::string(line.text).substr(0, std::string(line.text).find('\n'));
        const std::vector<std::string> texts = log.texts();
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(logged, 0) == 0; }));
        GameObject* head = box->findChild(line.speaker);
        ASSERT_NE(head, nullptr);
        const Mat3& m = head->getPlacement()->m_transform;
        const Vec2 anchor = goPosition(box->findChild(line.anchor));
        EXPECT_NEAR(m.m[6], anchor.m[0], 0.01f);
        EXPECT_NEAR(m.m[7], anchor.m[1], 0.01f);
        EXPECT_NEAR(m.m[0], 0.3f * line.mirror, 1e-5f);
        EXPECT_NEAR(m.m[4], 0.3f, 1e-5f);
        // A press while it spools speeds it up; one on the line just finished is let go, as made
        // for the spooling a moment late; once the line has stood whole half a second, a press
        // moves on.
        enter();
        EXPECT_EQ(spool->m_textSpeed, 800.0f);
        EXPECT_EQ(talky->m_box.get(), box);
        for (int i = 0; i < 30 && !spool->m_done; ++i)
            frame();
        ASSERT_TRUE(spool->m_done);
        enter();
        EXPECT_FALSE(box->isDestroyed());
        int frames = 0;
        for (; frames < 60 && !talky->m_press.waits(); ++frames)
            frame();
        EXPECT_GE(frames, 26);
        EXPECT_LE(frames, 30);
        enter();
        EXPECT_TRUE(box->isDestroyed());
    }
    // After the last line the unlock messages.
    EXPECT_EQ(state(), "displayUnlocks");
    // Each line's steps, logged with the presses' numbers (which count the program's presses).
    std::vector<std::string> steps;
    for (const std::string& t : log.texts())
        if (t.rfind("line ", 0) == 0)
            steps.push_back(std::regex_replace(t, std::regex("press [0-9]+"), "press N"));
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "line 1 of 2 shown: caplin", "line 1 of 2 hurried by press N",
                         "line 1 of 2 kept: press N came too soon to read it", "line 1 of 2 waits for a press",
                         "line 1 of 2 ended by press N", "line 2 of 2 shown: pilot", "line 2 of 2 hurried by press N",
                         "line 2 of 2 kept: press N came too soon to read it", "line 2 of 2 waits for a press",
                         "line 2 of 2 ended by press N"}));
}

TEST_F(DirectorStatesTest, DialogueIsSkippedOnAReplayOrWithoutAScript)
{
    LogRecorder log("script");
    ErrorCapture errors;
    // Started before: the dialogue and, as the first level, the unlocks pass at once.
    level("01_alpha", {3000});
    played({"alpha"});
    start(0);
    frame();
    director()->setStateByName("talky");
    EXPECT_EQ(state(), "build");
    // Alpha has no script.
    played({});
    start(0);
    frame();
    director()->setStateByName("talky");
    EXPECT_TRUE(log.contains("script: no script for level 1-1"));
    EXPECT_EQ(state(), "build");
    EXPECT_EQ(errors.count(), 0u);
}

TEST_F(DirectorStatesTest, ASpeakerWithoutAHeadIsReportedAndTheLineShown)
{
    ErrorCapture errors;
    level("03_canopy", {3000});
    start(2);
    frame();
    director()->setStateByName("talky");
    auto* talky = stateAs<StateTalky>();
    ASSERT_NE(talky, nullptr);
    ASSERT_NE(talky->m_box, nullptr);
    EXPECT_EQ(componentOf<CoSpoolingText>(talky->m_box->findChild("label"))->m_text, "Who?\n ");
    // Told by the art that lacks it, which no SWF file of this tree exports.
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_EQ(errors.messages()[0].rfind("No SWF file exports ", 0), 0u) << errors.messages()[0];
    EXPECT_TRUE(errors.contains(" ui/heads/nobody")) << errors.messages()[0];
}

TEST_F(DirectorStatesTest, UnlockMessagesOneAtATime)
{
    level("02_bigFish", {3000});
    start(1);
    frame();
    director()->setStateByName("displayUnlocks");
    auto* unlocks = stateAs<StateDisplayUnlocks>();
    ASSERT_NE(unlocks, nullptr);
    const char* expected[] = {"$(unlockPiece) name=$(pieceCannon)", "$(unlockPiece) name=$(unlockWood)",
                              "$(unlockGunSlot)"};
    for (const char* message : expected) {
        GameObject* display = unlocks->m_display.get();
        EXPECT_EQ(messageOf(display), message);
        // A press in its first second is let go: the message is read before a press can take it.
        enter();
        EXPECT_FALSE(display->isDestroyed()) << message;
        int frames = 2;
        for (; frames < 120 && !unlocks->m_press.waits(); ++frames)
            frame();
        EXPECT_GE(frames, 58) << message;
        EXPECT_LE(frames, 60) << message;
        enter();
        EXPECT_TRUE(display->isDestroyed()) << message;
    }
    EXPECT_EQ(state(), "build");
}

TEST_F(DirectorStatesTest, UnlockCasesWithoutMessagesOrWithAnUnknownPiece)
{
    const struct {
        const char* name;
        int index;
        std::vector<const char*> beaten;
        std::vector<std::string> messages;
    } cases[] = {
        {"the first level", 0, {}, {}},
        {"a replay of a beaten level", 1, {"bigFish"}, {}},
        // Canopy adds no gun slot; its one piece is not in the table.
        {"an unknown piece", 2, {}, {"$(unlockPiece) name="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        progress()->m_beatLevels.assign(c.beaten.begin(), c.beaten.end());
        progress()->save();
        level(c.index == 0 ? "01_alpha" : c.index == 1 ? "02_bigFish" : "03_canopy", {});
        start(c.index);
        frame();
        director()->setStateByName("displayUnlocks");
        std::vector<std::string> shown;
        for (int i = 0; i < 5 && state() == "displayUnlocks"; ++i) {
            shown.push_back(messageOf(stateAs<StateDisplayUnlocks>()->m_display.get()));
            enterOnceRead();
        }
        EXPECT_EQ(shown, c.messages);
        EXPECT_EQ(state(), "build");
    }
    EXPECT_EQ(StateDisplayUnlocks::displayTextOf("steel"), "$(unlockSteel)");
    EXPECT_EQ(StateDisplayUnlocks::displayTextOf("Cannon"), "");
}

// Each unlock message shows once: the level entered again before it is won, or in a later run of
// the game (each entry reads the progress again from the save folder), shows only the messages
// not shown yet, the one the player left the level on among those shown.
TEST_F(DirectorStatesTest, EachUnlockMessageShowsOnceAcrossEntriesAndRuns)
{
    level("02_bigFish", {3000});
    // The messages of one entry of Big Fish, each read and taken away by Enter, but the level is
    // left while the message numbered leaveOn shows.
    auto entry = [&](int leaveOn) {
        start(1);
        frame();
        director()->setStateByName("displayUnlocks");
        std::vector<std::string> shown;
        for (int i = 0; i < 5 && state() == "displayUnlocks"; ++i) {
            shown.push_back(messageOf(stateAs<StateDisplayUnlocks>()->m_display.get()));
            if (int(shown.size()) == leaveOn)
                break;
            enterOnceRead();
        }
        return shown;
    };
    const struct {
        const char* name;
        int leaveOn;
        std::vector<std::string> shown;
    } entries[] = {
        {"first entry, left on its first message", 1, {"$(unlockPiece) name=$(pieceCannon)"}},
        {"entered again", 0, {"$(unlockPiece) name=$(unlockWood)", "$(unlockGunSlot)"}},
        {"entered once more", 0, {}},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(entry(e.leaveOn), e.shown);
        if (!e.leaveOn) {
            EXPECT_EQ(state(), "build");
        }
    }
    // What the next run of the game reads.
    const std::string saved = tree.get("save/objects/playerData/objects.xml");
    for (const char* name : {"<entry>cannon</entry>", "<entry>wood</entry>", "<entry>gunSlot:bigFish</entry>"})
        EXPECT_NE(saved.find(name), std::string::npos) << name << "\n" << saved;
    EXPECT_EQ(progress()->m_shownUnlocks, (std::vector<std::string>{"cannon", "wood", "gunSlot:bigFish"}));
}

TEST_F(DirectorStatesTest, ALevelOutsideTheListGetsNoGunSlotMessage)
{
    level("02_bigFish", {});
    start(1);
    frame();
    CoLevelLogic* logic = CoLevelLogic::find(g_currentEnv.get());
    // The same level data, but not the object of the level list.
    logic->m_levelInfo = g_currentEnv->findTempl("/templs/levelInfos/1-2")->instantiate(g_currentEnv->m_rootDir.get(), true);
    director()->setStateByName("displayUnlocks");
    std::vector<std::string> shown;
    for (int i = 0; i < 5 && state() == "displayUnlocks"; ++i) {
        shown.push_back(messageOf(stateAs<StateDisplayUnlocks>()->m_display.get()));
        enterOnceRead();
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"$(unlockPiece) name=$(pieceCannon)", "$(unlockPiece) name=$(unlockWood)"}));
}

TEST_F(DirectorStatesTest, BuildGoBattleIntroAndBattle)
{
    SoundSpy sounds({"battleStart"});
    LogRecorder log("director");
    level("02_bigFish", {3000});
    toBuild();
    Env* env = g_currentEnv.get();
    GameObject* builder = env->findGoWithComponent("shipBuilder");
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(camera()->m_controlGo.get(), builder->findChild("hud"));
    EXPECT_TRUE(camera()->m_showIndicators);
    EXPECT_FALSE(CoDirector::isBuildOver(env));

    GameObject* zone = levelGo("buildZone");
    env->m_time = 7;
    CoDirector::changeState(env, "battleIntro");
    EXPECT_EQ(state(), "battleIntro");
    EXPECT_TRUE(builder->isDestroyed());
    EXPECT_TRUE(env->woPhysical()->m_active);
    CoLevelLogic* logic = CoLevelLogic::find(env);
    GameObject* hud = logic->m_battleHud.get();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->templName(), "hud");
    EXPECT_EQ(hud->m_envDir, env->getEnvDir("/activeLevel"));
    EXPECT_EQ(camera()->m_controlGo.get(), hud);
    EXPECT_TRUE(camera()->m_inputLocked);
    // The ship indicators are the builder's.
    EXPECT_FALSE(camera()->m_showIndicators);
    EXPECT_TRUE(CoDirector::isBuildOver(env));
    EXPECT_FALSE(CoDirector::isBattleRunning(env));
    EXPECT_EQ(env->m_time, 0.0f);

    // The zone slides down 10000 x dt each update.
    const float y = goPosition(zone).m[1];
    frame();
    EXPECT_NEAR(goPosition(zone).m[1], y + 10000 * kDt, 0.01f);
    // A second go changes nothing.
    StrongPtr<DirectorState> intro = director()->m_state;
    const float t = env->m_time;
    CoDirector::changeState(env, "battleIntro");
    EXPECT_EQ(director()->m_state, intro);
    EXPECT_EQ(env->m_time, t);
    EXPECT_EQ(logic->m_battleHud.get(), hud);
    EXPECT_TRUE(log.contains("director: battleIntro ignored in state \"battleIntro\""));

    // One second after the go: the battle.
    const int frames = framesUntilLeft("battleIntro");
    EXPECT_EQ(frames + 1, 60);
    EXPECT_EQ(state(), "battle");
    EXPECT_TRUE(CoDirector::isBattleRunning(env));
    EXPECT_TRUE(zone->isDestroyed());
    EXPECT_FALSE(camera()->m_inputLocked);
    EXPECT_EQ(sounds.count("battleStart"), 1);
    EXPECT_EQ(currentMusicName(), "battle");

    StrongPtr<DirectorState> battle = director()->m_state;
    CoDirector::changeState(env, "battleIntro");
    frame();
    EXPECT_EQ(director()->m_state, battle);
    EXPECT_EQ(logic->m_battleHud.get(), hud);
    EXPECT_GT(env->m_time, 0.0f);
}

TEST_F(DirectorStatesTest, BattleIntroIsIgnoredBeforeBuilding)
{
    LogRecorder log("director");
    level("02_bigFish", {3000});
    start(1);
    frame();
    for (const char* from : {"intro", "talky", "displayUnlocks"}) {
        if (state() != from)
            director()->setStateByName(from);
        ASSERT_EQ(state(), from);
        CoDirector::changeState(g_currentEnv.get(), "battleIntro");
        EXPECT_EQ(state(), from);
        EXPECT_TRUE(log.contains(std::string("director: battleIntro ignored in state \"") + from + "\""));
    }
    EXPECT_FALSE(CoDirector::isBuildOver(g_currentEnv.get()));
}

TEST_F(DirectorStatesTest, FastForwardRunsFivePassesWhileHeld)
{
    level("02_bigFish", {3000});
    toBuild();
    CoDirector::changeState(g_currentEnv.get(), "battleIntro");
    GameObject* hud = CoLevelLogic::find(g_currentEnv.get())->m_battleHud.get();
    frame(kFastButton);
    onMouseDown(1);
    frame(kFastButton);
    EXPECT_EQ(g_fastForwardGo.get(), hud);
    EXPECT_EQ(simulationPasses(), 5);
    // The frame loop's passes: a whole second of battle intro is over after 12 frames.
    stateAs<StateBattleIntro>()->m_timer = 1.0f;
    int frames = 0;
    while (state() == "battleIntro" && frames < 100) {
        pollInput();
        const int passes = simulationPasses();
        for (int i = 0; i < passes; ++i)
            simulationPass(*g_currentEnv, kDt);
        ++frames;
    }
    EXPECT_EQ(frames, 12);
    onMouseUp(1);
    frame(kFastButton);
    EXPECT_EQ(g_fastForwardGo.get(), nullptr);
    EXPECT_EQ(simulationPasses(), 1);
}

TEST_F(DirectorStatesTest, StopRestartsTheLevelInTheBuilderWithTheSavedShip)
{
    level("02_bigFish", {3000});
    toBuild();
    CoDirector::changeState(g_currentEnv.get(), "battleIntro");
    for (int i = 0; i < 70; ++i)
        frame();
    ASSERT_EQ(state(), "battle");
    click(kStopButton);
    EXPECT_TRUE(g_skipIntro);
    EXPECT_EQ(game()->m_nextLevel, levelPath("02_bigFish") + "/level");
    CoGame::tick();
    frame();
    EXPECT_EQ(state(), "build");
    EXPECT_FALSE(g_skipIntro);
    EXPECT_EQ(levelGo("ship")->templ()->fullName(), "/save/playerShips/levelShip_bigFish/ship");
}

TEST_F(DirectorStatesTest, FramingHoldsThePlayerAndItsTarget)
{
    level("02_bigFish", {3000});
    start(1);
    frame();
    Env* env = g_currentEnv.get();
    GameObject* cameraGo = camera()->m_owner;
    // A 16:9 box around a rectangle grown by 500.
    auto fitted = [](Rect r) {
        r = Rect(r.x0 - 500, r.y0 - 500, r.x1 + 500, r.y1 + 500);
        const float w = r.width(), h = r.height(), va = 16.0f / 9.0f;
        if (va > w / h) {
            const float extra = (h * va - w) / 2;
            return Rect(r.x0 - extra, r.y0, r.x1 + extra, r.y1);
        }
        const float extra = (h * (w / h) / va - h) / 2;
        return Rect(r.x0, r.y0 - extra, r.x1, r.y1 + extra);
    };
    auto expectRect = [](const Rect& a, const Rect& b) {
        EXPECT_NEAR(a.x0, b.x0, 0.05f);
        EXPECT_NEAR(a.y0, b.y0, 0.05f);
        EXPECT_NEAR(a.x1, b.x1, 0.05f);
        EXPECT_NEAR(a.y1, b.y1, 0.05f);
    };
    camera()->m_mode = 0;
    frameShips(env, cameraGo);
    const Rect player(680, -120, 720, -80);
    expectRect(camera()->m_target, fitted(player));
    EXPECT_NEAR(camera()->m_target.width() / camera()->m_target.height(), 16.0f / 9.0f, 1e-4f);
    EXPECT_EQ(camera()->m_mode, 2);

    auto* guns = componentOf<CoGunManager>(levelGo("ship"));
    ASSERT_NE(guns, nullptr);
    GameObject* enemyBlock = levelGo("enemyShip000")->findChild("b");
    guns->m_target = enemyBlock;
    frameShips(env, cameraGo);
    expectRect(camera()->m_target, fitted(player.merged(Rect(2980, -120, 3020, -80))));
    // A dead target counts as none.
    enemyBlock->kill();
    frameShips(env, cameraGo);
    expectRect(camera()->m_target, fitted(player));
}

TEST_F(DirectorStatesTest, TheBattleIntroFramesBothShipsThenTheShippedAutomaticCameraFollowsTheBattle)
{
    // The battle levels' own camera, with its automatic steering, and its distance arrow; the
    // ships 7,000 units apart, farther than a view at the automatic camera's zoom reaches.
    tree.put("proj/bin/data/objects/templs/level/camera.xml", shippedFile("templs/level/camera.xml"));
    tree.put("proj/bin/data/objects/templs/ship/enemyIndicator/enemyIndicator.xml",
             shippedFile("templs/ship/enemyIndicator/enemyIndicator.xml"));
    tree.templ(gamelevels::kWorld + "02_bigFish/level/level.xml",
               "<go name=\"director\"><director/></go><go name=\"camera\" templs=\"/templs/level/battleCamera\"/>"
               "<go name=\"levelLogic\"><levelLogic/></go>" +
                   shipAt("enemyShip000", 1, 7700, -100));
    // The fixture has no font: the arrow's label is reported undrawn.
    ErrorCapture errors;
    toBuild();
    CoDirector::changeState(g_currentEnv.get(), "battleIntro");
    frame();
    // The ships stay where they are; the steering alone is looked at.
    g_currentEnv->woPhysical()->m_active = false;
    componentOf<CoGunManager>(levelGo("ship"))->m_target = levelGo("enemyShip000")->findChild("b");
    WoGraphical* world = g_currentEnv->getWoGraphical("default");
    auto* autoCamera = componentOf<CoCameraGameAuto>(camera()->m_owner);
    ASSERT_NE(autoCamera, nullptr);
    const Rect player = componentOf<CoShip>(levelGo("ship"))->getBounds();
    const Rect enemy = componentOf<CoShip>(levelGo("enemyShip000"))->getBounds();
    auto holds = [](const Rect& view, const Rect& box) {
        return view.x0 <= box.x0 && box.x1 <= view.x1 && view.y0 <= box.y0 && box.y1 <= view.y1;
    };

    // The battle intro is the director's: its framing shows both ships, and the automatic camera
    // waits.
    int introFrames = 0;
    while (state() == "battleIntro" && introFrames < 120) {
        frame();
        ++introFrames;
        if (state() != "battleIntro")
            break;
        EXPECT_TRUE(holds(camera()->m_target, player) && holds(camera()->m_target, enemy)) << introFrames;
        EXPECT_TRUE(autoCamera->m_firstThink) << introFrames;
    }

    // The battle is the automatic camera's: the player's ship 500 units in from the left edge of a
    // view at zoom 0.35, and the arrow at the right edge for the enemy beyond it, with its
    // distance from the player's ship.
    ASSERT_EQ(state(), "battle");
    for (int i = 0; i < 300; ++i)
        frame();
    const Rect view = world->visibleRect();
    EXPECT_NEAR(world->m_zoom, CoCameraGameAuto::kZoom, 1e-4f);
    EXPECT_NEAR(view.x0, player.x0 - 500, 0.5f);
    EXPECT_TRUE(holds(view, player));
    EXPECT_GT(enemy.x0, view.x1);
    ASSERT_TRUE(autoCamera->m_arrow);
    EXPECT_EQ(componentOf<CoTextRender>(autoCamera->m_arrow->findChild("textLabel"))->m_text,
              formatString("%dm", int((enemy.x0 - player.x1) / 100)));

    // Without a target the automatic camera leaves the view where it is, and the director's
    // framing does not take it over.
    const Rect held = camera()->m_target;
    componentOf<CoGunManager>(levelGo("ship"))->m_target = nullptr;
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(camera()->m_target, held);
}

TEST_F(DirectorStatesTest, InTheBattleTheWheelZoomsAndHoldsTheFramingOffForASecond)
{
    level("02_bigFish", {3000});
    toBuild();
    CoDirector::changeState(g_currentEnv.get(), "battleIntro");
    frame();
    g_currentEnv->woPhysical()->m_active = false;
    componentOf<CoGunManager>(levelGo("ship"))->m_target = levelGo("enemyShip000")->findChild("b");
    for (int i = 0; i < 300; ++i)
        frame();
    ASSERT_EQ(state(), "battle");
    WoGraphical* world = g_currentEnv->getWoGraphical("default");
    const Rect framed = camera()->m_target;
    const float before = world->m_zoom;

    // P, as the HUD's focus group carries it: one step in, about the view's centre.
    onKeyDown('p');
    frame();
    onKeyUp('p');
    frame();
    const float zoomed = world->m_zoom;
    EXPECT_NEAR(zoomed, before * std::pow(2.0f, 0.2f), 1e-4f);
    EXPECT_NEAR(camera()->m_target.center().m[0], framed.center().m[0], 0.01f);
    // It holds for the user-move second, then the framing springs back.
    int held = 0;
    while (world->m_zoom == zoomed && held < 120) {
        frame();
        ++held;
    }
    EXPECT_GE(held, 58);
    EXPECT_LE(held, 61);
    for (int i = 0; i < 300; ++i)
        frame();
    EXPECT_NEAR(world->m_zoom, before, 1e-4f);
}

TEST_F(DirectorStatesTest, EndTalkPlaysTheEndLinesThenTheCutsceneOrTheLevelSelect)
{
    const struct {
        const char* name;
        std::vector<const char*> beaten;
        bool endCutscene;
        bool withoutLevel;
        int lines;
        std::string next;
    } cases[] = {
        {"beaten at load", {"bigFish"}, true, false, 0, "/levels/levelSelectMenu"},
        {"won now, with an end cutscene", {}, true, false, 1, "/levels/cutscenes/base"},
        {"won now, without one", {}, false, false, 1, "/levels/levelSelectMenu"},
        {"without level info", {}, true, true, 0, "/levels/levelSelectMenu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scripts(std::string("[1-2end]\n-pilot\nWell done.\n[introcutscene]\n-one\nLong ago.\n") +
                (c.endCutscene ? "[1-2endcutscene]\n-one\nThe end.\n" : ""));
        played({"alpha", "bigFish"}, c.beaten);
        level("02_bigFish", {3000});
        start(1);
        frame();
        if (c.withoutLevel)
            CoLevelLogic::find(g_currentEnv.get())->m_levelInfo = nullptr;
        game()->m_nextLevel.clear();
        CoDirector::startEndTalk(g_currentEnv.get());
        for (int i = 0; i < c.lines; ++i) {
            EXPECT_EQ(game()->m_nextLevel, "");
            auto* talky = stateAs<StateTalky>();
            ASSERT_NE(talky, nullptr);
            ASSERT_NE(talky->m_box, nullptr);
            enter();
            enterOnceRead();
        }
        EXPECT_EQ(game()->m_nextLevel, c.next);
    }
}

TEST_F(DirectorStatesTest, ASecondEndTalkReplacesTheFirstAndItsBox)
{
    scripts("[1-2end]\n-pilot\nWell done.\n-caplin\nThanks.\n");
    played({"alpha", "bigFish"});
    level("02_bigFish", {3000});
    start(1);
    frame();
    CoDirector::startEndTalk(g_currentEnv.get());
    StrongPtr<GameObject> firstBox = stateAs<StateTalky>()->m_box;
    ASSERT_NE(firstBox, nullptr);
    // The victory menu's go pressed again.
    CoDirector::startEndTalk(g_currentEnv.get());
    EXPECT_TRUE(firstBox->isDestroyed());
    auto* talky = stateAs<StateTalky>();
    ASSERT_NE(talky->m_box, nullptr);
    // Presses reach only the live dialogue: one line each once spooled and read.
    enter();
    enterOnceRead();
    EXPECT_EQ(talky->m_line, 1);
    enter();
    enterOnceRead();
    EXPECT_EQ(game()->m_nextLevel, "/levels/levelSelectMenu");
}
