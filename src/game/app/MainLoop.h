#pragma once
#include "base/RefCounted.h"

#include <cstdint>

class Env;
class GameObject;

// The fixed-rate frame loop and the program-wide values it runs on.

// "maxFrameRate", read once at entry (default 60), and the time step of every simulation pass
// and of the sound update: 1 / maxFrameRate seconds.
extern int maxFrameRate;
extern float fixedFrameTime;
// Set when the window is closed: the loop ends after the current frame.
extern bool quitRequested;
// Held while the battle HUD's fast-forward button is down.
extern StrongPtr<GameObject> fastForwardGo;

// The frame rate the loop runs at: values below 1 are taken as 60 (a rate of 0 or less would
// divide by zero or never end a frame).
int sanitizeFrameRate(int rate);
// Whole milliseconds the limiter waits between frame starts: 1000 / rate (16 at 60, 0 from 1001).
int frameWaitMs(int rate);

// Runs frames until quitRequested, then ends the process with status 0.
[[noreturn]] void runMainLoop();
void runFrame();
// The simulation passes (none while F12 is held, 5 while fast-forwarding, else 1) and the render.
void simulateAndRender(float dt);
// How many think-and-physics passes this frame runs.
int simulationPasses();
