/*
 * Logs a probe's hooks and acts from them: the start hook records which environment the probe
 * started in against the current one, and whether the current game object is already gone, then
 * makes the optional lookup, level request and select binding before registering as a thinker;
 * think logs and makes its one-time level request.
 */
#include "FlowProbe.h"

#include "core/Env.h"
#include "flow/CoGame.h"
#include "platform/InputButtonHandler.h"
#include "platform/InputFocusGroup.h"

std::vector<std::string>& flowLog()
{
    // A function-local static, so the log exists at first use from any test file.
    static std::vector<std::string> s_log;
    return s_log;
}

std::vector<StartSeen>& startsSeen()
{
    static std::vector<StartSeen> s_seen;
    return s_seen;
}

HV_DEFINE_COMPONENT(CoFlowProbe)
{
    addProperty("requestOnStart", &CoFlowProbe::m_requestOnStart);
    addProperty("requestOnThink", &CoFlowProbe::m_requestOnThink);
    addProperty("lookup", &CoFlowProbe::m_lookup);
    addProperty("bindSelect", &CoFlowProbe::m_bindSelect);
}

void CoFlowProbe::start(int phase)
{
    const std::string name = m_owner->templName();
    flowLog().push_back("start " + name);
    GameObject* oldGame = CoGame::findGameGo(g_currentEnv.get());
    // True only when a current environment exists and its game object is missing or destroyed.
    bool oldKilled = g_currentEnv && (!oldGame || oldGame->isDestroyed());
    startsSeen().push_back({env(), g_currentEnv.get(), oldKilled});
    if (!m_lookup.empty())
        flowLog().push_back((env()->findGo(m_lookup) ? "found " : "missing ") + m_lookup);
    // No request without a game component in the probe's environment.
    if (CoGame* game = CoGame::find(env()); game && !m_requestOnStart.empty())
        game->requestLevel(m_requestOnStart, nullptr);
    if (m_bindSelect)
        new InputButtonHandler("buildSelect", new InputFocusGroup(m_owner), m_owner, [name](bool pressed) {
            if (pressed)
                flowLog().push_back("select " + name);
        }, true);
    // Without this the think hook would never run.
    registerThinker(0);
}

void CoFlowProbe::think(float dt)
{
    flowLog().push_back("think " + m_owner->templName());
    if (CoGame* game = CoGame::find(env()); game && !m_requestOnThink.empty()) {
        game->requestLevel(m_requestOnThink, nullptr);
        // Cleared so the request is made only on the first think.
        m_requestOnThink.clear();
    }
}
