#pragma once
#include "core/ComponentDecl.h"
#include "flow/DirectorState.h"

#include <functional>
#include <map>
#include <string>

class Env;

// Set just before a level restarts so that its intro goes straight to building; the intro
// clears it.
extern bool g_skipIntro;
// The template path of the enemy ship being edited; while it is not empty every battle level
// starts in enemy editing.
extern std::string enemyEditShipName;

// The per-level director: a state machine that moves a battle level through its phases (intro,
// dialogue, unlocks, build, battle intro, battle) or the shorter paths of the attract mode and
// enemy editing. Other components ask it, through the static queries, where the level stands.
class CoDirector : public Component {
    HV_COMPONENT(CoDirector)
public:
    using StateFactory = std::function<StrongPtr<DirectorState>()>;

    // The states by the name under which setStateByName makes them; each state class enters
    // itself here at start-up.
    static std::map<std::string, StateFactory>& stateFactories();
    // Enters a factory under the name (an empty factory removes the name) and returns the one it
    // replaces.
    static StateFactory registerState(const std::string& name, StateFactory factory);
    // Makes the end-of-level dialogue; unset until the dialogue state enters itself.
    static StateFactory& endTalkFactory();

    // The first director of env, or null.
    static CoDirector* find(Env* env);
    // setStateByName on env's director; nothing without one.
    static void changeState(Env* env, const std::string& name);
    // Installs the end-of-level dialogue on env's director; nothing without one.
    static void startEndTalk(Env* env);
    // The flags of env's first director; false without one.
    static bool isBuildOver(Env* env);
    static bool isBattleRunning(Env* env);
    static bool isEnemyEditMode(Env* env);

    // Exit of the old state, then enter of the new one. Both stay alive until the change,
    // including changes nested in the enter, has returned.
    void setState(StrongPtr<DirectorState> state);
    // A name that is not in the table changes nothing; false then. "battleIntro" is taken only
    // from "build", "enemyBuild" and "attractStart"; elsewhere it is logged and ignored.
    bool setStateByName(const std::string& name);

    void start(int phase) override;
    // Chooses the first state on the first think, then updates the state; a state that changes
    // state in its update gives the new one its update in the same think.
    void think(float dt) override;

    StrongPtr<DirectorState> m_state;
    // These only ever turn on: the battle intro sets the first, the battle the second, a level
    // entered to edit the enemy ship the third.
    bool m_buildOver = false;
    bool m_battleRunning = false;
    bool m_enemyEditMode = false;
};
using CoTemplCoDirector = CoTemplOf<CoDirector>;
