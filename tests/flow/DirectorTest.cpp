/*
 * Tests the director component's state machine: named states built by registered factories, run on
 * a level whose template holds a director, and driven by think passes, direct calls and a bound
 * button. RecState appends every hook it runs to g_events and may ask for a further change from
 * its enter, its update or a "buildSelect" press, so each test compares the exact order of exits,
 * enters and updates. The fixture registers its own factory under each name, keeps what
 * registerState returns, and registers that again in its destructor; each test loads a level,
 * clears g_events, then acts.
 */
#include "FlowProbe.h"

#include "core/Env.h"
#include "core/WoThinker.h"
#include "flow/CoDirector.h"
#include "flow/CoGame.h"
#include "platform/Input.h"
#include "platform/InputFocusGroup.h"
#include "support/DirectorPhases.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>

namespace {

// Shared by every RecState; tests clear it after loading so only the steps under test remain.
std::vector<std::string> g_events;
// The director's enemy edit flag as the latest entered state saw it, which shows whether the flag
// is set before the first state's enter runs.
bool g_editAtEnter = false;

std::string nameOf(DirectorState* s)
{
    // "-" marks a null neighbour, as the first state's enter gets.
    return s ? s->name() : "-";
}

// Logs its hooks; optionally changes state from its enter, its update or a "buildSelect" press.
class RecState : public DirectorState {
public:
    // An empty name means that hook asks for no change.
    RecState(std::string name, std::string onEnter, std::string onUpdate, std::string onSelect)
        : m_name(std::move(name)), m_onEnter(std::move(onEnter)), m_onUpdate(std::move(onUpdate)),
          m_onSelect(std::move(onSelect))
    {
    }
    void enter(DirectorState* previous) override
    {
        g_editAtEnter = director()->m_enemyEditMode;
        g_events.push_back("enter " + m_name + " from " + nameOf(previous));
        // The binding goes to the focus group that is current at enter, so a test must create its
        // group before choosing this state.
        if (!m_onSelect.empty())
            bindButton("buildSelect", InputFocusGroup::current(), director()->m_owner, [this](bool) {
                g_events.push_back("select " + m_name);
                // This replaces the running state from inside its own handler; the test expects
                // the handler to go on and log after the new state's enter.
                CoDirector::changeState(m_env, m_onSelect);
                // Still this state's own members after it was replaced.
                g_events.push_back("select done " + m_name);
            }, true);
        if (!m_onEnter.empty()) {
            // The exit of this state and the enter of the new one run inside this call, so
            // "entered" is logged after both.
            CoDirector::changeState(m_env, m_onEnter);
            g_events.push_back("entered " + m_name);
        }
    }
    void exit(DirectorState* next) override { g_events.push_back("exit " + m_name + " to " + nameOf(next)); }
    void update(float) override
    {
        g_events.push_back("update " + m_name);
        if (!m_onUpdate.empty())
            CoDirector::changeState(m_env, m_onUpdate);
    }
    std::string name() const override { return m_name; }

    std::string m_name, m_onEnter, m_onUpdate, m_onSelect;
};

class DirectorTest : public ::testing::Test {
protected:
    DirectorTest()
    {
        tree.game();
        // One director for most tests; the two-director level serves the query test.
        tree.templ("levels/d/d.xml", "<go name=\"d\"><director/></go>");
        tree.templ("levels/two/d.xml", "<go name=\"d1\"><director/></go><go name=\"d2\"><director/></go>");
        // name, change on enter, on update, on select
        const char* states[][4] = {{"intro", "", "", ""},   {"attractStart", "", "", ""}, {"enemyBuild", "", "", ""},
                                   {"a", "", "b", ""},      {"b", "", "c", ""},           {"c", "", "", ""},
                                   {"n", "m", "", ""},      {"m", "", "", ""},            {"x", "", "", ""},
                                   {"h", "", "", "c"}};
        for (const auto& s : states) {
            std::string name = s[0], onEnter = s[1], onUpdate = s[2], onSelect = s[3];
            // Copies captured by value, so each factory keeps its strings after the loop ends.
            m_previous[name] = CoDirector::registerState(name, [=] {
                return StrongPtr<DirectorState>(new RecState(name, onEnter, onUpdate, onSelect));
            });
        }
        // No environment is left from earlier tests, so load makes a fresh one.
        g_currentEnv = nullptr;
        g_events.clear();
    }
    ~DirectorTest() override
    {
        for (auto& [name, factory] : m_previous)
            CoDirector::registerState(name, factory);
        // The first test sets an edit ship name; leaving it would make later first thinks choose
        // "enemyBuild".
        enemyEditShipName.clear();
        if (g_currentEnv)
            g_currentEnv->killAll();
        g_currentEnv = nullptr;
    }
    CoDirector* load(const std::string& level = "/levels/d")
    {
        CoGame::loadLevel(level, {}, nullptr);
        // Null when the level has no director, as with "/levels/none".
        return CoDirector::find(g_currentEnv.get());
    }
    // One world pass of 1/60 s.
    static void think() { g_currentEnv->m_woThinker->think(1.0f / 60); }

    FlowTree tree;
    std::map<std::string, CoDirector::StateFactory> m_previous;
};

TEST_F(DirectorTest, FirstThinkChoosesAndUpdatesTheFirstState)
{
    // Attract mode wins over an edit ship: with both set, the first state is "attractStart" and
    // edit mode stays off; edit mode is on only for an edit ship without attract.
    const struct {
        bool attract;
        const char* editShip;
        const char* first;
        bool editMode;
    } cases[] = {
        {false, "", "intro", false},
        {true, "", "attractStart", false},
        {false, "/ships/enemy", "enemyBuild", true},
        {true, "/ships/enemy", "attractStart", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        enemyEditShipName = c.editShip;
        CoDirector* director = load();
        ASSERT_NE(director, nullptr);
        // Set after loading and before the first think, so the first state is chosen in that
        // think, not at load.
        CoGame::find(g_currentEnv.get())->m_attractMode = c.attract;
        g_events.clear();
        think();
        std::string first = c.first;
        EXPECT_EQ(g_events, (std::vector<std::string>{"enter " + first + " from -", "update " + first}));
        EXPECT_EQ(g_editAtEnter, c.editMode);
        EXPECT_EQ(CoDirector::isEnemyEditMode(g_currentEnv.get()), c.editMode);
        // A second think only updates: three events in all.
        think();
        EXPECT_EQ(g_events.back(), "update " + first);
        EXPECT_EQ(g_events.size(), 3u);
    }
}

TEST_F(DirectorTest, ChangesMadeInUpdateAreUpdatedInTheSameThink)
{
    const struct {
        const char* from;
        std::vector<std::string> events;
    } cases[] = {
        {"b", {"update b", "exit b to c", "enter c from b", "update c"}},
        {"a",
         {"update a", "exit a to b", "enter b from a", "update b", "exit b to c", "enter c from b", "update c"}},
    };
    for (const auto& c : cases) {
        CoDirector* director = load();
        // Chosen directly, so the think starts from this state with no enter logged.
        director->setStateByName(c.from);
        g_events.clear();
        think();
        EXPECT_EQ(g_events, c.events) << c.from;
        EXPECT_EQ(director->m_state->name(), "c");
    }
}

TEST_F(DirectorTest, AChangeExitsTheOldStateBeforeEnteringTheNew)
{
    CoDirector* director = load();
    director->setStateByName("x");
    g_events.clear();
    // "n" installs "m" from its enter: both calls finish on live states. The log tells each
    // state as it comes, where a report shows what the player saw.
    LogRecorder log("director");
    EXPECT_TRUE(director->setStateByName("n"));
    EXPECT_EQ(g_events, (std::vector<std::string>{"exit x to n", "enter n from x", "exit n to m", "enter m from n",
                                                  "entered n"}));
    // One log line per state installed, in order, even though n's enter had not finished when m
    // took over.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"state n", "state m"}));
    EXPECT_EQ(director->m_state->name(), "m");
    // The installed state is given the director's environment.
    EXPECT_EQ(director->m_state->m_env, g_currentEnv.get());
}

TEST_F(DirectorTest, PhasesFlagsAndUnknownNames)
{
    // Held for the whole test around the setPhase calls.
    DirectorPhases phases;
    CoDirector* director = load();
    Env* env = g_currentEnv.get();
    env->m_time = 5;
    DirectorPhases::setPhase(env, "build");
    EXPECT_FALSE(CoDirector::isBuildOver(env));
    DirectorPhases::setPhase(env, "battleIntro");
    EXPECT_TRUE(CoDirector::isBuildOver(env));
    EXPECT_FALSE(CoDirector::isBattleRunning(env));
    // The clock, set to 5 above, is reset when "battleIntro" is entered.
    EXPECT_EQ(env->m_time, 0.0f);
    DirectorPhases::setPhase(env, "battle");
    EXPECT_TRUE(CoDirector::isBattleRunning(env));

    // An unknown name changes nothing; the flags never turn off.
    StrongPtr<DirectorState> battle = director->m_state;
    // Names are matched as written: "Battle" is not "battle", so the state stays.
    CoDirector::changeState(env, "Battle");
    EXPECT_EQ(director->m_state, battle);
    EXPECT_FALSE(director->setStateByName("nope"));
    CoDirector::changeState(env, "build");
    // Going back to "build" installs a new state but leaves both flags on.
    EXPECT_NE(director->m_state, battle);
    EXPECT_TRUE(CoDirector::isBuildOver(env));
    EXPECT_TRUE(CoDirector::isBattleRunning(env));
    EXPECT_FALSE(CoDirector::isEnemyEditMode(env));
}

TEST_F(DirectorTest, WithoutADirectorNothingHappens)
{
    ErrorCapture errors;
    // Kept to put back at the end, since the factory is shared by later tests.
    const CoDirector::StateFactory endTalk = CoDirector::endTalkFactory();
    CoDirector::endTalkFactory() = [] { return StrongPtr<DirectorState>(new RecState("end", "", "", "")); };
    load("/levels/none");
    Env* env = g_currentEnv.get();
    // Both an environment without a director and a null one: every query is false and every change
    // does nothing, with no error reported.
    for (Env* e : {env, static_cast<Env*>(nullptr)}) {
        EXPECT_FALSE(CoDirector::isBuildOver(e));
        EXPECT_FALSE(CoDirector::isBattleRunning(e));
        EXPECT_FALSE(CoDirector::isEnemyEditMode(e));
        CoDirector::changeState(e, "x");
        CoDirector::startEndTalk(e);
    }
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(errors.count(), 0u);

    // With one, the end talk replaces the current state.
    CoDirector* director = load();
    director->setStateByName("x");
    CoDirector::startEndTalk(g_currentEnv.get());
    EXPECT_EQ(director->m_state->name(), "end");
    CoDirector::endTalkFactory() = endTalk;
}

TEST_F(DirectorTest, QueriesAnswerForTheFirstDirector)
{
    load("/levels/two");
    const auto& directors = g_currentEnv->gosWithComponent("director");
    ASSERT_EQ(directors.size(), 2u);
    // Flags set only on the second director are not seen by the queries.
    directors[1]->getComponentOrWarn<CoDirector>()->m_enemyEditMode = true;
    directors[1]->getComponentOrWarn<CoDirector>()->m_buildOver = true;
    EXPECT_FALSE(CoDirector::isEnemyEditMode(g_currentEnv.get()));
    EXPECT_FALSE(CoDirector::isBuildOver(g_currentEnv.get()));
    directors[0]->getComponentOrWarn<CoDirector>()->m_enemyEditMode = true;
    EXPECT_TRUE(CoDirector::isEnemyEditMode(g_currentEnv.get()));
}

TEST_F(DirectorTest, AStateReplacedFromItsOwnInputHandlerFinishesIt)
{
    initInput();
    CoDirector* director = load();
    // Created before "h" is chosen, so h's enter binds into this group as the current one.
    StrongPtr<InputFocusGroup> group(new InputFocusGroup(director->m_owner));
    director->setStateByName("h");
    g_events.clear();
    // Each press and release is followed by a poll so the handler sees it.
    onKeyDown(13); // bound to "buildSelect"
    pollInput();
    onKeyUp(13);
    pollInput();
    EXPECT_EQ(g_events, (std::vector<std::string>{"select h", "exit h to c", "enter c from h", "select done h"}));
    EXPECT_EQ(director->m_state->name(), "c");
    // The replaced state's handler is gone.
    g_events.clear();
    onKeyDown(13);
    pollInput();
    onKeyUp(13);
    pollInput();
    // c has no select binding and h's binding went with h, so the second press logs nothing.
    EXPECT_TRUE(g_events.empty());
}

} // namespace
