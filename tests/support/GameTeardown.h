#pragma once
// Lets go of everything a run of the game made: the current level's objects are killed (they hold
// each other through their events until then) and the process-wide values the game set are
// cleared, so the next suite or the leak check at exit finds nothing left over.
#include "core/Env.h"
#include "flow/CoGame.h"
#include "flow/LevelScript.h"
#include "platform/Config.h"
#include "platform/LoopRequests.h"
#include "swf/SwfExportGaps.h"

inline void letGoOfTheGame()
{
    if (g_currentEnv)
        g_currentEnv->killAll();
    g_currentEnv = nullptr;
    CoGame::dropKeptLevel();
    g_fastForwardGo = nullptr;
    g_config = nullptr;
    forgetLevelScripts();
    forgetSwfExportGaps();
}
