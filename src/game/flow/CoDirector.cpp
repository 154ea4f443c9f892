#include "flow/CoDirector.h"

#include "base/Log.h"
#include "core/Env.h"
#include "flow/CoGame.h"

#include <utility>

bool g_skipIntro = false;
std::string enemyEditShipName;

HV_DEFINE_COMPONENT(CoDirector)
{
    m_addToTypeList = true;
}

std::map<std::string, CoDirector::StateFactory>& CoDirector::stateFactories()
{
    static std::map<std::string, StateFactory> s_factories;
    return s_factories;
}

CoDirector::StateFactory CoDirector::registerState(const std::string& name, StateFactory factory)
{
    auto& factories = stateFactories();
    auto it = factories.find(name);
    StateFactory previous = it != factories.end() ? it->second : StateFactory();
    if (factory)
        factories[name] = std::move(factory);
    else if (it != factories.end())
        factories.erase(it);
    return previous;
}

CoDirector::StateFactory& CoDirector::endTalkFactory()
{
    static StateFactory s_factory;
    return s_factory;
}

CoDirector* CoDirector::find(Env* env)
{
    GameObject* go = env ? env->findGoWithComponent(elementName()) : nullptr;
    return go ? go->getComponentOrWarn<CoDirector>() : nullptr;
}

void CoDirector::changeState(Env* env, const std::string& name)
{
    if (CoDirector* director = find(env))
        director->setStateByName(name);
}

void CoDirector::startEndTalk(Env* env)
{
    CoDirector* director = find(env);
    const StateFactory& factory = endTalkFactory();
    if (director && factory)
        director->setState(factory());
}

bool CoDirector::isBuildOver(Env* env)
{
    CoDirector* director = find(env);
    return director && director->m_buildOver;
}

bool CoDirector::isBattleRunning(Env* env)
{
    CoDirector* director = find(env);
    return director && director->m_battleRunning;
}

bool CoDirector::isEnemyEditMode(Env* env)
{
    CoDirector* director = find(env);
    return director && director->m_enemyEditMode;
}

void CoDirector::setState(StrongPtr<DirectorState> state)
{
    // Held here, so neither state goes while the hooks below run, even when the enter installs
    // yet another state.
    StrongPtr<DirectorState> old = m_state;
    m_state = state;
    if (state)
        state->m_env = env();
    if (old)
        old->exit(state.get());
    if (state)
        state->enter(old.get());
}

bool CoDirector::setStateByName(const std::string& name)
{
    auto& factories = stateFactories();
    auto it = factories.find(name);
    if (it == factories.end())
        return false;
    if (name == "battleIntro") {
        // Only building (or the attract start) leads to the battle: a second press of the go
        // button, or a stray call, must not kill the builder again or reset the clock mid-battle.
        const std::string from = m_state ? m_state->name() : std::string();
        if (from != "build" && from != "enemyBuild" && from != "attractStart") {
            logFormat("director", "battleIntro ignored in state \"%s\"", from);
            return false;
        }
    }
    // Where the game is, for a report: the screens a state shows follow this line.
    logFormat("director", "state %s", name);
    // The factory is copied: a state's enter may change the table.
    StateFactory factory = it->second;
    setState(factory());
    return true;
}

void CoDirector::start(int phase)
{
    registerThinker(0);
}

void CoDirector::think(float dt)
{
    if (!m_state) {
        GameObject* gameGo = CoGame::findGameGo(env());
        CoGame* game = gameGo ? gameGo->getComponentOrWarn<CoGame>() : nullptr;
        if (game && game->m_attractMode) {
            setStateByName("attractStart");
        } else if (!enemyEditShipName.empty()) {
            // Before the state is installed: the builder it makes reads the mode at once.
            m_enemyEditMode = true;
            setStateByName("enemyBuild");
        } else {
            setStateByName("intro");
        }
    }
    while (m_state) {
        StrongPtr<DirectorState> held = m_state;
        held->update(dt);
        if (m_state == held)
            break;
    }
}
