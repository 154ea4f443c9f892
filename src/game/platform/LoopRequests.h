#pragma once
#include "base/RefCounted.h"
#include "platform/InputOwner.h"

// What the game and the window ask of the frame loop, which the program runs above them.

// Set when the window is closed: the loop ends after the current frame.
extern bool quitRequested;
// Held while the battle HUD's fast-forward button is down.
extern StrongPtr<InputOwner> g_fastForwardGo;
