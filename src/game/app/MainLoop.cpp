#include "app/MainLoop.h"

#include "base/GameEnd.h"
#include "base/Log.h"
#include "base/FrameStats.h"
#include "base/Timer.h"
#include "core/Env.h"
#include "flow/CoGame.h"
#include "fs/HeldSaves.h"
#include "physical/SimulationPass.h"
#include "platform/Config.h"
#include "platform/Input.h"
#include "platform/LoopRequests.h"
#include "platform/Sound.h"
#include "platform/Window.h"
#include "render/RenderManager.h"
#include "render/WoGraphical.h"

#include <cstdlib>

MainLoop& mainLoop()
{
    static MainLoop loop;
    return loop;
}

int sanitizeFrameRate(int rate)
{
    return rate >= 1 ? rate : 60;
}

int frameWaitMs(int rate)
{
    return 1000 / sanitizeFrameRate(rate);
}

void MainLoop::setFrameRate(int rate)
{
    maxFrameRate = sanitizeFrameRate(rate);
    fixedFrameTime = 1.0f / float(maxFrameRate);
}

void MainLoop::runMainLoop()
{
    runFrames();
    // Whatever quit the game (its window closed, the options menu's Quit): the levels are put
    // down, and what they saved as they went is among what gets the last try.
    endGame(0);
}

void MainLoop::runFrames()
{
    // Read again for its default; it changes nothing.
    (void)g_config->getBool("mouseControl", true);
    while (!quitRequested) {
        runFrame();
        swapBuffers();
    }
    // Objects hold each other through their events until they are killed: the last level is put
    // down as a level switch puts one down, so that nothing is left holding anything at exit.
    if (g_currentEnv) {
        g_currentEnv->killAll();
        g_currentEnv = nullptr;
    }
    // So is a battle level kept while its cutscene played.
    CoGame::dropKeptLevel();
}

void MainLoop::runFrame()
{
    uint32_t now = elapsedMilliseconds();
    if (!m_clockStarted) {
        m_clockStarted = true;
        m_windowStart = m_previousFrameStart = now;
    }

    if (++m_frameCount == 100) {
        float fps = float(m_frameCount) / float(uint32_t(now - m_windowStart)) * 1000.0f;
        logFormat("fps", "%f frametime:%d render:%f phy:%f think:%f particles:%.0fx%.0f", fps,
                  int(now - m_previousFrameStart), float(perfCounterToMs(m_renderTicks)) * 0.01f,
                  float(perfCounterToMs(m_physicsTicks)) * 0.01f, float(perfCounterToMs(m_thinkTicks)) * 0.01f,
                  float(statEmitterUpdates) * 0.01f, float(statParticleSlots) * 0.01f);
        renderManager()->logStats();
        m_renderTicks = m_physicsTicks = m_thinkTicks = 0;
        statEmitterUpdates = statParticleSlots = 0;
        m_frameCount = 0;
        m_windowStart = now;
    }

    // The limiter spins on the millisecond clock from the moment the previous wait ended.
    const uint32_t wait = uint32_t(frameWaitMs(maxFrameRate));
    while (uint32_t(now - m_previousFrameStart) < wait)
        now = elapsedMilliseconds();
    m_previousFrameStart = now;

    CoGame::tick();
    fs::retryHeldSaves(now);
    pumpMessages();
    pollInput();
    updateSound(fixedFrameTime);
    simulateAndRender(fixedFrameTime);
}

int simulationPasses()
{
    const unsigned char* keys = getKeyStates();
    bool fastForward = (g_fastForwardGo && !g_fastForwardGo->isInputOwnerGone()) || keys[kKeyBackquote] == 1;
    return fastForward ? 5 : 1;
}

void MainLoop::simulateAndRender(float dt)
{
    Env* env = g_currentEnv.get();
    if (env && getKeyStates()[kKeyF12] != 1) {
        SimulationTicks ticks;
        int passes = simulationPasses();
        for (int i = 0; i < passes; ++i)
            simulationPass(*env, dt, &ticks);
        m_thinkTicks += ticks.think;
        m_physicsTicks += ticks.physics;
    }

    int64_t t = perfCounter();
    RenderManager* rm = renderManager();
    rm->beginFrame();
    if (env)
        renderEnvWorlds(*env);
    rm->endFrame();
    m_renderTicks += perfCounter() - t;
}

void simulateAndRender(float dt)
{
    mainLoop().simulateAndRender(dt);
}
