#pragma once
// A component for the game-flow tests, declared the way game components are: it logs its start
// and think hooks and makes level requests and lookups from them.
#include "core/ComponentDecl.h"
#include "core/Env.h"
#include "flow/CoGame.h"
#include "fs/FsTestTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class Env;

// "start <templ>", "think <templ>", "select <templ>" (a "buildSelect" press reached it),
// "found <path>" / "missing <path>".
std::vector<std::string>& flowLog();

struct StartSeen {
    Env* own;
    Env* current;
    bool currentGameKilled;
};
std::vector<StartSeen>& startsSeen();

class CoFlowProbe : public Component {
    HV_COMPONENT(CoFlowProbe)
public:
    void start(int phase) override;
    void think(float dt) override;

    // Requested from the start hook / the first think, when not empty.
    std::string m_requestOnStart;
    std::string m_requestOnThink;
    // Looked up with Env::findGo from the start hook.
    std::string m_lookup;
    // Binds "buildSelect" in a focus group of its own, put on top of the focus stack.
    bool m_bindSelect = false;
};
using CoTemplCoFlowProbe = CoTemplOf<CoFlowProbe>;

// A temporary install folder whose templates the tests write.
class FlowTree : public FsTestTree {
public:
    // The template folder "save" lies in the save folder, as after the start-up data build.
    FlowTree() { fs::link("/objects/save", "/save/objects"); }
    // A template file below "/objects".
    void templ(const std::string& relative, const std::string& gos) const
    {
        put("proj/bin/data/objects/" + relative, "<gos>" + gos + "</gos>");
    }
    // The game object's template, which every level makes first.
    void game() const { templ("templs/game/game.xml", "<go name=\"game\"><game/></go>"); }
};

// A tree with the game object's and the progress's templates; newEnv makes a new environment as
// a level change does.
class ProgressTest : public ::testing::Test {
protected:
    ProgressTest()
    {
        tree.game();
        tree.templ("templs/playerData/playerData.xml", "<go name=\"playerData\"><playerData/></go>");
        g_currentEnv = nullptr;
    }
    ~ProgressTest() override
    {
        if (g_currentEnv)
            g_currentEnv->killAll();
        g_currentEnv = nullptr;
    }
    static Env* newEnv()
    {
        CoGame::loadLevel("/levels/none", {}, nullptr);
        return g_currentEnv.get();
    }

    FlowTree tree;
};
