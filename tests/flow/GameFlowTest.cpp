/*
 * Tests how CoGame changes levels in the frame loop: what each CoGame::tick carries out, how
 * requestLevel merges several requests, their parameters and load callbacks, a level loaded
 * without the game template, and the frame-rate overlay. The fixture writes the game template into
 * its FlowTree, clears the current environment and the probe logs before each test, then kills the
 * environment and clears the globals afterwards. Probe objects write their starts and thinks into
 * flowLog() and startsSeen(), and the tests compare these with the expected order.
 */
#include "FlowProbe.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/WoThinker.h"
#include "flow/CoGame.h"
#include "platform/Config.h"
#include "render/CoRenderLayer.h"
#include "render/CoTextRender.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The props text goes verbatim inside the probe element, so probe("s",
// "<requestOnStart>/levels/b</requestOnStart>") makes an object that asks for /levels/b when it
// starts.
std::string probe(const std::string& name, const std::string& props = "")
{
    return "<go name=\"" + name + "\"><flowProbe>" + props + "</flowProbe></go>";
}

class GameFlowTest : public ::testing::Test {
protected:
    GameFlowTest()
    {
        tree.game();
        // The first tick must begin with no environment; the first test checks that its first
        // start saw a null current one.
        g_currentEnv = nullptr;
        flowLog().clear();
        startsSeen().clear();
    }
    ~GameFlowTest() override
    {
        // Kills the objects before the pointer drops, then clears g_config, which the overlay test
        // sets with new.
        if (g_currentEnv)
            g_currentEnv->killAll();
        g_currentEnv = nullptr;
        g_config = nullptr;
    }
    // The named objects of the current level.
    static bool levelHas(const std::string& name)
    {
        // The level counts only if exactly one object of that name is listed under /activeLevel.
        return g_currentEnv && g_currentEnv->getEnvDir("/activeLevel")->m_gosByName.count(name) == 1;
    }
    static CoGame* game() { return CoGame::find(g_currentEnv.get()); }

    FlowTree tree;
};

TEST_F(GameFlowTest, FirstStepLoadsTheStartScreenThenOneChangePerStep)
{
    tree.templ("levels/startScreen/s.xml", probe("s", "<requestOnStart>/levels/b</requestOnStart>"));
    tree.templ("levels/b/b.xml", probe("b", "<requestOnStart>/levels/c</requestOnStart>"));
    tree.templ("levels/c/c.xml", probe("c"));

    // The first level's own start request is carried out in the same step; the request made by
    // that second level's start waits for the next one.
    CoGame::tick();
    // The first tick loads s, and the /levels/b that s requests is loaded in that same tick; the
    // /levels/c that b requests stays pending in m_nextLevel.
    EXPECT_EQ(flowLog(), (std::vector<std::string>{"start s", "start b"}));
    EXPECT_TRUE(levelHas("b"));
    EXPECT_EQ(game()->m_nextLevel, "/levels/c");
    CoGame::tick();
    EXPECT_TRUE(levelHas("c"));
    StrongPtr<Env> last = g_currentEnv;
    // With no request pending, a tick keeps the same environment and adds no start to the log.
    CoGame::tick();
    EXPECT_EQ(g_currentEnv, last);
    EXPECT_EQ(flowLog().size(), 3u);

    // Start hooks run in their own environment while the old, killed one is still current.
    ASSERT_EQ(startsSeen().size(), 3u);
    EXPECT_EQ(startsSeen()[0].current, nullptr);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_NE(startsSeen()[i].own, startsSeen()[i].current);
        EXPECT_EQ(startsSeen()[i].current, startsSeen()[i - 1].own);
        EXPECT_TRUE(startsSeen()[i].currentGameKilled);
    }
}

TEST_F(GameFlowTest, Requests)
{
    tree.templ("levels/start/start.xml", "<go name=\"start\"/>");
    tree.templ("levels/a/a.xml", "<go name=\"a\"/>");
    tree.templ("levels/b/b.xml", "<go name=\"b\"/>");
    tree.templ("levels/p/p.xml", probe("p1", "<lookup>/playerShip/hull</lookup>") +
                                      probe("p2", "<lookup>/enemyShip/hull</lookup>"));
    tree.templ("ships/one/hull.xml", "<go name=\"hull\"/>");
    tree.templ("ships/two/hull.xml", "<go name=\"hull\"/>");

    using Params = CoGame::Params;
    struct Request {
        std::string path;
        std::optional<Params> params;
        std::string tag;
    };
    struct Case {
        const char* what;
        std::vector<Request> requests;
        // An empty level string means only the game object is left, with no level objects.
        const char* level; // the object the new level must hold; null: no level change
        std::vector<std::string> callbacks;
        std::vector<std::string> log;
    };
    // Maps parameter paths to folders, so the probes' lookups of /playerShip/hull and
    // /enemyShip/hull find the hull in /ships/one and /ships/two.
    const Params ships{{"/playerShip", "/ships/one"}, {"/enemyShip", "/ships/two"}};
    const Case cases[] = {
        {"the second request wins", {{"/levels/a", std::nullopt, "A"}, {"/levels/b", std::nullopt, "B"}}, "b", {"B"}, {}},
        {"parameters kept by a request without them",
         {{"/levels/a", ships, "A"}, {"/levels/p", std::nullopt, "P"}},
         "p1",
         {"P"},
         {"start p1", "found /playerShip/hull", "start p2", "found /enemyShip/hull"}},
        {"parameters linked before the level", {{"/levels/p", ships, ""}}, "p2", {}, {"start p1", "found /playerShip/hull", "start p2", "found /enemyShip/hull"}},
        {"an empty path is no request", {{"", std::nullopt, "E"}}, nullptr, {}, {}},
        {"a path that names no folder", {{"/levels/nothingHere", std::nullopt, "N"}}, "", {"N"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a freshly loaded /levels/start, and before is the environment its
        // requests are compared against.
        CoGame::loadLevel("/levels/start", {}, nullptr);
        StrongPtr<Env> before = g_currentEnv;
        flowLog().clear();
        std::vector<std::string> called;
        for (const Request& r : c.requests) {
            std::string tag = r.tag;
            CoGame::Callback onLoaded;
            // An empty tag passes no callback; a callback only counts as loaded once the new
            // environment is current and its last object is Initialised.
            if (!tag.empty())
                onLoaded = [&called, tag, old = before.get()] {
                    // The new environment is current and its level objects are made.
                    bool ready = g_currentEnv.get() != old && !g_currentEnv->m_gos.empty() &&
                                 g_currentEnv->m_gos.back()->m_state == GameObject::Initialised;
                    called.push_back(ready ? tag : tag + " too early");
                };
            if (r.params)
                game()->requestLevel(r.path, *r.params, onLoaded);
            else
                game()->requestLevel(r.path, onLoaded);
        }
        // All the requests of a case are handled in one tick: a later path replaces an earlier
        // one, yet parameters given earlier are kept when the later request has none.
        CoGame::tick();
        CoGame::tick(); // nothing left to do: the callback stays at one call
        EXPECT_EQ(called, c.callbacks);
        EXPECT_EQ(flowLog(), c.log);
        if (!c.level) {
            EXPECT_EQ(g_currentEnv, before);
        } else if (!*c.level) {
            ASSERT_EQ(g_currentEnv->m_gos.size(), 1u);
            EXPECT_EQ(g_currentEnv->m_gos[0].get(), CoGame::findGameGo(g_currentEnv.get()));
        } else {
            EXPECT_TRUE(levelHas(c.level));
        }
        // Kills this case's environment so the next case's load starts with no leftover objects.
        g_currentEnv->killAll();
    }
}

TEST_F(GameFlowTest, ALevelWithoutTheGameTemplateIsReportedAndRuns)
{
    // This tree gets no game template, so loading it gives exactly one report, whose text contains
    // "game".
    FlowTree bare;
    bare.templ("levels/startScreen/s.xml", probe("s", "<requestOnStart>/levels/b</requestOnStart>"));
    ErrorCapture errors;
    CoGame::tick();
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_TRUE(errors.contains("game"));
    ASSERT_TRUE(g_currentEnv);
    EXPECT_TRUE(levelHas("s"));
    // Nothing carries requests there: the level stays.
    StrongPtr<Env> env = g_currentEnv;
    // The one think adds "think s", but no CoGame exists to carry out s's request, so the tick
    // keeps the same environment.
    g_currentEnv->m_woThinker->think(1.0f / 60);
    CoGame::tick();
    EXPECT_EQ(g_currentEnv, env);
    EXPECT_EQ(flowLog(), (std::vector<std::string>{"start s", "think s"}));
    EXPECT_EQ(errors.count(), 1u);
}

TEST_F(GameFlowTest, FrameRateOverlay)
{
    tree.templ("templs/ui/drawFps.xml", "<go name=\"drawFps\"><placement/><renderLayer/><textRender/></go>");
    g_config = new Config("/config/config.xml");

    // With drawFps off, no overlay is made: m_fpsIndex stays 0 after 20 thinks, and the game
    // object is the only object.
    g_config->setBool("drawFps", false);
    CoGame::loadLevel("/levels/none", {}, nullptr);
    EXPECT_FALSE(game()->m_fpsDisplay);
    for (int i = 0; i < 20; ++i)
        g_currentEnv->m_woThinker->think(1.0f / 60);
    EXPECT_EQ(game()->m_fpsIndex, 0);
    EXPECT_EQ(g_currentEnv->m_gos.size(), 1u);

    g_config->setBool("drawFps", true);
    CoGame::loadLevel("/levels/none", {}, nullptr);
    GameObject* overlay = game()->m_fpsDisplay.get();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->m_parent, CoGame::findGameGo(g_currentEnv.get()));
    EXPECT_EQ(overlay->m_state, GameObject::Initialised);
    EXPECT_EQ(goPosition(overlay), Vec2(1800, 1000));
    EXPECT_EQ(overlay->getComponentOrWarn<CoRenderLayer>()->m_layer, 100000.0f);
    CoTextRender* text = overlay->getComponentOrWarn<CoTextRender>();
    // The first nine thinks leave the text at "0.0"; the tenth sets m_fps and writes it.
    for (int pass = 1; pass <= 9; ++pass) {
        g_currentEnv->m_woThinker->think(1.0f / 60);
        EXPECT_EQ(text->m_text, "0.0") << "pass " << pass;
    }
    g_currentEnv->m_woThinker->think(1.0f / 60);
    EXPECT_GT(game()->m_fps, 0.0f);
    char expected[64];
    // Formats m_fps with the same "%0.1f", so the check holds whatever rate was measured.
    std::snprintf(expected, sizeof expected, "%0.1f", double(game()->m_fps));
    EXPECT_EQ(text->m_text, expected);
    EXPECT_TRUE(text->m_textChanged);
}

} // namespace
