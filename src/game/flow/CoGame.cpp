#include "flow/CoGame.h"

#include "base/Format.h"
#include "base/Timer.h"
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "platform/Config.h"
#include "render/CoRenderLayer.h"
#include "render/CoTextRender.h"

#include <utility>

HV_DEFINE_COMPONENT(CoGame)
{
    m_addToTypeList = true;
}

GameObject* CoGame::findGameGo(Env* env)
{
    return env ? env->findGoWithComponent(elementName()) : nullptr;
}

CoGame* CoGame::find(Env* env)
{
    GameObject* go = findGameGo(env);
    return go ? go->getComponentOrWarn<CoGame>() : nullptr;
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

void CoGame::gotoLevelSelect(bool)
{
    // The intro cutscene before a first visit comes with the cutscene player.
    requestLevel("/levels/levelSelectMenu", nullptr);
}

void CoGame::gotoStartScreen()
{
    requestLevel("/levels/startScreen", nullptr);
}

void CoGame::start(int phase)
{
    if (g_config && g_config->getBool("drawFps", false)) {
        GoTempl* templ = env()->findTempl("/templs/ui/drawFps");
        ZIB_ASSERT(templ);
        if (templ) {
            m_fpsDisplay = templ->instantiateChild(m_owner, false);
            if (CoPlacement* placement = m_fpsDisplay->getComponentOrWarn<CoPlacement>())
                placement->setTransform(makeTranslation(Vec2(1800, 1000)));
            // Above everything else of the level.
            if (CoRenderLayer* layer = m_fpsDisplay->getComponentOrWarn<CoRenderLayer>())
                layer->setLayer(100000);
            m_fpsDisplay->init();
        }
    }
    registerThinker(0);
}

void CoGame::think(float dt)
{
    if (!m_fpsDisplay)
        return;
    m_fpsTimes[m_fpsIndex++] = perfCounter();
    if (m_fpsIndex == 10) {
        double ms = perfCounterToMs(m_fpsTimes[9] - m_fpsTimes[0]);
        m_fps = float(9 / ms * 1000);
        m_fpsIndex = 0;
    }
    if (CoTextRender* text = m_fpsDisplay->getComponentOrWarn<CoTextRender>())
        text->setText(formatString("%0.1f", m_fps));
}

void CoGame::tick()
{
    if (!currentEnv)
        loadLevel("/levels/startScreen", Params(), Callback());

    // One change per step. When the first level's start hooks asked for another level, this
    // carries it out at once.
    CoGame* game = find(currentEnv.get());
    if (game && !game->m_nextLevel.empty())
        loadLevel(game->m_nextLevel, game->m_nextParams, game->m_onNextLoaded);
}

void CoGame::loadLevel(std::string path, Params params, Callback onLoaded)
{
    // The old environment's objects are killed and its physics world torn down first; the new
    // one's objects start while the old environment is still current.
    StrongPtr<Env> env = buildLevelEnv(currentEnv.get(), path, params);
    currentEnv = env;
    if (onLoaded)
        onLoaded();
}
