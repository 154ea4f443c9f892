/*
 * Runs the frame loop. Each frame waits out the frame-rate limit, ticks the game flow, pumps
 * window messages, polls input, steps sound by the fixed frame time, then simulates and draws.
 * Simulation runs one pass, or five while fast-forward is on, and is skipped when the F12 key's
 * state is 1. Every hundred frames it logs frame rate and per-frame time spent thinking, in
 * physics and rendering, then zeroes those accumulators.
 */
#include "platform/MainLoop.h"

#include "core/Env.h"
#include "core/GameObject.h"
#include "core/WoThinker.h"
#include "flow/CoGame.h"
#include "physical/WoPhysical.h"
#include "platform/Config.h"
#include "platform/Input.h"
#include "base/FrameStats.h"
#include "base/Log.h"
#include "platform/Screen.h"
#include "platform/Sound.h"
#include "base/Timer.h"
#include "platform/Window.h"
#include "render/RenderManager.h"
#include "render/WoGraphical.h"

#include <GL/glew.h>

#include <cstdlib>

// Any value below 1 is treated as 60 by sanitizeFrameRate.
int maxFrameRate = 60;
// Every simulation pass and sound step uses this step, whatever real time has passed.
float fixedFrameTime = 1.0f / 60.0f;
bool quitRequested = false;
StrongPtr<GameObject> fastForwardGo;

namespace {

// Frames since the last stats log; reset to 0 when it reaches 100.
int g_frameCount = 0;
int64_t g_renderTicks = 0;
int64_t g_physicsTicks = 0;
int64_t g_thinkTicks = 0;

} // namespace

// Zero or negative rates fall back to 60, which keeps frameWaitMs from dividing by zero.
int sanitizeFrameRate(int rate)
{
    return rate >= 1 ? rate : 60;
}

// Integer division truncates: 60 gives 16 ms, slightly faster than 60 frames a second; rates above
// 1000 give 0, so there is no wait.
int frameWaitMs(int rate)
{
    return 1000 / sanitizeFrameRate(rate);
}

void runMainLoop()
{
    // Read again for its default; it changes nothing.
    (void)g_config->getBool("mouseControl", true);
    while (!quitRequested) {
        runFrame();
        swapBuffers();
    }
    // The process ends here, so runMainLoop never returns to its caller.
    std::exit(0);
}

void runFrame()
{
    uint32_t now = elapsedMilliseconds();
    // Both statics take the first call's clock reading and persist across frames.
    static uint32_t windowStart = now;
    static uint32_t previousFrameStart = now;

    if (++g_frameCount == 100) {
        // For example, 100 frames in 1700 ms gives about 58.8. The tick sums below cover 100
        // frames, so scaling by 0.01 gives an average per frame.
        float fps = float(g_frameCount) / float(uint32_t(now - windowStart)) * 1000.0f;
        logFormat("fps", "%f frametime:%d render:%f phy:%f think:%f particles:%.0fx%.0f", fps,
                  int(now - previousFrameStart), float(perfCounterToMs(g_renderTicks)) * 0.01f,
                  float(perfCounterToMs(g_physicsTicks)) * 0.01f, float(perfCounterToMs(g_thinkTicks)) * 0.01f,
                  float(statEmitterUpdates) * 0.01f, float(statParticleSlots) * 0.01f);
        renderManager()->logStats();
        g_renderTicks = g_physicsTicks = g_thinkTicks = 0;
        statEmitterUpdates = statParticleSlots = 0;
        g_frameCount = 0;
        windowStart = now;
    }

    // The limiter spins on the millisecond clock from the moment the previous wait ended.
    const uint32_t wait = uint32_t(frameWaitMs(maxFrameRate));
    // Unsigned subtraction keeps the difference right across a wrap of the 32-bit millisecond
    // clock.
    while (uint32_t(now - previousFrameStart) < wait)
        now = elapsedMilliseconds();
    previousFrameStart = now;

    CoGame::tick();
    pumpMessages();
    pollInput();
    updateSound(fixedFrameTime);
    simulateAndRender(fixedFrameTime);
}

int simulationPasses()
{
    const unsigned char* keys = getKeyStates();
    // Fast-forward while the held object exists and is not destroyed, or while the backquote key's
    // state is 1.
    bool fastForward = (fastForwardGo && !fastForwardGo->isDestroyed()) || keys[kKeyBackquote] == 1;
    // More passes of the same step, not a larger step, so game time runs five times faster.
    return fastForward ? 5 : 1;
}

void simulateAndRender(float dt)
{
    Env* env = currentEnv.get();
    if (env && getKeyStates()[kKeyF12] != 1) {
        int passes = simulationPasses();
        for (int i = 0; i < passes; ++i) {
            int64_t t = perfCounter();
            env->m_woThinker->think(dt);
            g_thinkTicks += perfCounter() - t;
            t = perfCounter();
            env->woPhysical()->update(dt);
            g_physicsTicks += perfCounter() - t;
            env->m_time += dt;
        }
    }

    int64_t t = perfCounter();
    // The clear uses the colour set by the previous frame (black on the very first).
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    resetDepthCounter();
    glViewport(GLint(viewportRect.x), GLint(viewportRect.y), GLsizei(viewportRect.width),
               GLsizei(viewportRect.height));
    glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
    RenderManager* rm = renderManager();
    // Draws in design coordinates, origin top-left with y down; the viewport maps them into the
    // letterboxed area.
    rm->m_projection = orthoMatrix(0, float(kDesignWidth), float(kDesignHeight), 0, -1, 1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    if (env) {
        // "default", "ui", then "new" with the camera of "default"; each later world draws
        // nearer than the one before.
        WoGraphical* world = env->getWoGraphical("default");
        world->render(false);
        env->getWoGraphical("ui")->render(false);
        WoGraphical* extra = env->getWoGraphical("new");
        // Copying the camera makes "new" scroll and zoom with "default".
        extra->m_center = world->m_center;
        extra->m_zoom = world->m_zoom;
        extra->render(false);
    }
    rm->flush();
    glDisable(GL_DEPTH_TEST);
    // Render time includes the clear and the flush.
    g_renderTicks += perfCounter() - t;
}
