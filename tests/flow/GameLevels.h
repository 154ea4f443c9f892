#pragma once
// Three battle levels over a template tree the tests write: level infos "1-1" Alpha, "1-2" Big
// Fish and "1-3" Canopy under one world folder, each with its "level" folder and (but Canopy) a
// "playerShip" folder with a ship; level scripts for "1-1" and the opening cutscene; the
// cutscene level "/levels/cutscenes/base" with its overlay, text box and pictures.
#include "FlowProbe.h"

#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/TemplDir.h"
#include "core/WoThinker.h"
#include "flow/CoGame.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoPlayerData.h"
#include "flow/LevelScript.h"
#include "platform/Config.h"
#include "platform/Input.h"
#include "platform/InputButtonHandler.h"
#include "platform/InputFocusGroup.h"
#include "support/InputReset.h"
#include "support/GameTeardown.h"

#include <gtest/gtest.h>

#include <string>

namespace gamelevels {

inline const std::string kWorld = "levels/spLevels/production/01_jungle/";
inline const std::string kShipXml = "<gos><go name=\"ship\"><placement/><go name=\"hull\"><placement/></go></go></gos>";

inline std::string levelInfo(const std::string& name, const std::string& displayName)
{
    return "<go name=\"" + name + "\"><levelInfo><displayName>" + displayName + "</displayName></levelInfo></go>";
}

} // namespace gamelevels

class GameLevelsTest : public ::testing::Test {
protected:
    GameLevelsTest()
    {
        using namespace gamelevels;
        g_currentEnv = nullptr;
        resetInput();
        // The first template folder of the process regenerates "/swf": done before the tree's
        // own "/swf" templates are written.
        StrongPtr<TemplDir>(new TemplDir)->open("/objects/");
        tree.game();
        tree.templ("templs/playerData/playerData.xml", "<go name=\"playerData\"><playerData/></go>");
        tree.templ("templs/levelInfos/levelInfos.xml", "<go name=\"stub\"/>" + levelInfo("1-1", "Alpha") +
                                                            levelInfo("1-2", "Big Fish") + levelInfo("1-3", "Canopy"));
        for (const char* level : {"01_alpha", "02_bigFish", "03_canopy"})
            tree.templ(kWorld + level + "/level/level.xml", "<go name=\"" + std::string(level) + "\"/>");
        tree.put(shipSource("01_alpha"), kShipXml);
        tree.put(shipSource("02_bigFish"), kShipXml);
        scripts("[1-1cutscene]\n=images:/pics/\n-one\nOnce upon a time.\n"
                "[introcutscene]\n-one\nLong ago.\n-two\nThen.\n");
        cutsceneLevel("");
        g_config = new Config("/config/config.xml");
    }
    ~GameLevelsTest() override
    {
        letGoOfTheGame();
        resetInput();
    }
    static void resetInput()
    {
        clearTestInput();
    }

    static std::string shipSource(const std::string& level) { return "proj/bin/data/objects/" + gamelevels::kWorld + level + "/playerShip/ship.xml"; }
    static std::string shipCopy(const std::string& key) { return "save/objects/playerShips/levelShip_" + key; }

    void scripts(const std::string& text)
    {
        tree.put("proj/bin/data/assets/text/enScript.txt", text);
        forgetLevelScripts();
    }
    // The cutscene level; cutscene holds extra properties of the player, overlay false leaves
    // out "fg".
    void cutsceneLevel(const std::string& cutscene, bool overlay = true)
    {
        tree.templ("levels/cutscenes/cutscenes.xml",
                   "<go name=\"base\"><placement><transform><translate>960, 540</translate></transform></placement>"
                   "<focusGroup/><cutscene>" + cutscene + "</cutscene>" +
                       (overlay ? "<go name=\"fg\"><placement/><swfRender/></go>" : "") + "</go>");
        tree.templ("swf/cutscenes/textBox.xml",
                   "<go name=\"textBox\"><placement><childOffset><translate>0, 380</translate></childOffset></placement>"
                   "<go name=\"label\"><placement><childOffset><translate>-760, -84</translate></childOffset></placement>"
                   "<spoolingText/></go>"
                   "<go name=\"attachTextMin\"><placement/></go><go name=\"attachTextMax\"><placement/></go></go>");
        tree.templ("pics/pics.xml", "<go name=\"one\"><placement/><swfRender/></go><go name=\"two\"><placement/><swfRender/></go>");
    }

    // A level change as the frame loop makes it.
    static Env* load(const std::string& path = "/levels/none")
    {
        CoGame::loadLevel(path, {}, nullptr);
        return g_currentEnv.get();
    }
    static CoGame* game() { return CoGame::find(g_currentEnv.get()); }
    static CoPlayerData* progress() { return CoPlayerData::of(g_currentEnv.get()); }
    static std::string levelPath(const std::string& level) { return "/" + gamelevels::kWorld + level; }
    static void think(float dt) { g_currentEnv->m_woThinker->think(dt); }

    FlowTree tree;
};
