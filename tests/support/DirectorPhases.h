#pragma once
// Brings a level's director to build, battle intro or battle for tests of the pieces that ask
// it where the level stands. While a DirectorPhases lives, the director's table makes small test
// states under those three names: "battleIntro" raises the build-over flag and resets the
// environment's clock, "battle" raises the battle-running flag, "build" does nothing.
#include "core/EnvDir.h"
#include "core/Env.h"
#include "core/GameObject.h"
#include "flow/CoDirector.h"

#include <map>
#include <string>
#include <utility>

class TestPhaseState : public DirectorState {
public:
    explicit TestPhaseState(std::string phase) : m_phase(std::move(phase)) {}
    void enter(DirectorState*) override
    {
        CoDirector* d = director();
        if (!d)
            return;
        if (m_phase == "battleIntro") {
            d->m_buildOver = true;
            m_env->resetTime();
        } else if (m_phase == "battle") {
            d->m_battleRunning = true;
        }
    }
    std::string name() const override { return m_phase; }

    std::string m_phase;
};

class DirectorPhases {
public:
    DirectorPhases()
    {
        for (const char* phase : {"build", "battleIntro", "battle"})
            m_previous[phase] = CoDirector::registerState(
                phase, [name = std::string(phase)] { return StrongPtr<DirectorState>(new TestPhaseState(name)); });
    }
    ~DirectorPhases()
    {
        for (auto& [phase, factory] : m_previous)
            CoDirector::registerState(phase, factory);
    }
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
        d->setStateByName(phase);
        return d;
    }

private:
    std::map<std::string, CoDirector::StateFactory> m_previous;
};
