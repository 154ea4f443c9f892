#pragma once
// Brings a level's director to build, battle intro or battle for tests of the pieces that ask
// it where the level stands, through the director's own states: "battleIntro" raises the
// build-over flag, resets the environment's clock and lets the physics run (it lasts until the
// test asks for "battle"), "battle" raises the battle-running flag. These levels have no ship builder: "build" is installed without its enter,
// and a battle intro asked for outside building starts from such a build state, as the go
// button's level does.
#include "core/EnvDir.h"
#include "core/Env.h"
#include "core/GameObject.h"
#include "flow/CoDirector.h"
#include "flow/StateBattleIntro.h"
#include "flow/StateBuild.h"
#include "platform/LoopRequests.h"

#include <cfloat>
#include <string>

class DirectorPhases {
public:
    DirectorPhases() = default;
    // A battle HUD's fast-forward button held in the test ends with it.
    ~DirectorPhases() { g_fastForwardGo = nullptr; }
    DirectorPhases(const DirectorPhases&) = delete;
    DirectorPhases& operator=(const DirectorPhases&) = delete;

    // The director of env; one is made (filed at the root) when the environment has none.
    static CoDirector* director(Env* env)
    {
        if (CoDirector* d = CoDirector::find(env))
            return d;
        StrongPtr<GameObject> go(new GameObject());
        go->m_envDir = env->m_rootDir.get();
        go->addComponent(CoDirector::elementName(), StrongPtr<Component>(new CoDirector()));
        go->init();
        return CoDirector::find(env);
    }
    // Puts env's director in "build", "battleIntro" or "battle".
    static CoDirector* setPhase(Env* env, const std::string& phase)
    {
        CoDirector* d = director(env);
        const bool building = d->m_state && d->m_state->name() == "build";
        if (phase == "build" || (phase == "battleIntro" && !building)) {
            StrongPtr<DirectorState> build(new StateBuild());
            build->m_env = env;
            d->m_state = build;
            if (phase == "build")
                return d;
        }
        d->setStateByName(phase);
        // The test, not the clock, decides when the battle begins.
        if (auto* intro = dynamic_cast<StateBattleIntro*>(d->m_state.get()))
            intro->m_timer = FLT_MAX;
        return d;
    }
};
