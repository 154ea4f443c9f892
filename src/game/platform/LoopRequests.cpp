/*
 * Defines the quit flag and fast-forward holder declared in the header.
 */
#include "platform/LoopRequests.h"

bool quitRequested = false;
StrongPtr<InputOwner> g_fastForwardGo;
