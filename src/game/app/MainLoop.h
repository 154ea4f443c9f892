#pragma once
#include <cstdint>

// The fixed-rate frame loop: its rate, the limiter's clock and the statistics it logs every 100
// frames. The program has one (mainLoop()); the quit and fast-forward requests it reads live with
// the platform services (platform/LoopRequests.h).
class MainLoop {
public:
    // Runs frames until a quit is requested, then ends the game with status 0 (endGame).
    [[noreturn]] void runMainLoop();
    // The frames until a quit is requested, then the last level put down.
    void runFrames();
    void runFrame();
    // The simulation passes (none while F12 is held, 5 while fast-forwarding, else 1) and the
    // render of the current environment.
    void simulateAndRender(float dt);
    // Takes "maxFrameRate" (sanitised) and the time step that follows from it.
    void setFrameRate(int rate);

    // "maxFrameRate", read once at entry (default 60), and the time step of every simulation pass
    // and of the sound update: 1 / maxFrameRate seconds.
    int maxFrameRate = 60;
    float fixedFrameTime = 1.0f / 60.0f;

private:
    // The limiter's clock, started by the first frame.
    bool m_clockStarted = false;
    uint32_t m_previousFrameStart = 0;
    // The statistics window: frames, its start, and the ticks spent in each part.
    int m_frameCount = 0;
    uint32_t m_windowStart = 0;
    int64_t m_renderTicks = 0;
    int64_t m_physicsTicks = 0;
    int64_t m_thinkTicks = 0;
};

MainLoop& mainLoop();

// The frame rate the loop runs at: values below 1 are taken as 60 (a rate of 0 or less would
// divide by zero or never end a frame).
int sanitizeFrameRate(int rate);
// Whole milliseconds the limiter waits between frame starts: 1000 / rate (16 at 60, 0 from 1001).
int frameWaitMs(int rate);

// mainLoop().simulateAndRender(dt).
void simulateAndRender(float dt);
// How many think-and-physics passes this frame runs.
int simulationPasses();
