#include "flow/CoGame.h"

#include "core/Env.h"
#include "platform/LoopRequests.h"

HV_DEFINE_COMPONENT(CoGame)
{
    m_addToTypeList = true;
}

void setFastForwardGo(GameObject* go)
{
    g_fastForwardGo = go;
}

GameObject* CoGame::findGameGo(Env* env)
{
    return env ? env->findGoWithComponent("game") : nullptr;
}

void CoGame::requestLevel(const std::string& path, const Callback& onLoaded)
{
    m_nextLevel = path;
    m_onNextLoaded = onLoaded;
}

void CoGame::requestLevel(const std::string& path, const Params& params, const Callback& onLoaded)
{
    m_nextLevel = path;
    m_nextParams = params;
    m_onNextLoaded = onLoaded;
}

void CoGame::start(int phase)
{
    registerThinker(0);
}

void CoGame::think(float dt)
{
}

void CoGame::tick()
{
    if (!currentEnv)
        loadLevel("/levels/startScreen", Params(), Callback());

    if (GameObject* go = findGameGo(currentEnv.get())) {
        CoGame* game = go->getComponentOrWarn<CoGame>();
        if (game && !game->m_nextLevel.empty()) {
            // The component dies with its environment: take copies first.
            Params params = game->m_nextParams;
            std::string path = game->m_nextLevel;
            Callback onLoaded = game->m_onNextLoaded;
            loadLevel(path, params, onLoaded);
        }
    }
}

void CoGame::loadLevel(const std::string& path, const Params& params, const Callback& onLoaded)
{
    // The old environment's objects are killed and its physics world torn down first; the new
    // one's objects start while the old environment is still current.
    StrongPtr<Env> env = buildLevelEnv(currentEnv.get(), path, params);
    currentEnv = env;
    if (onLoaded)
        onLoaded();
}
