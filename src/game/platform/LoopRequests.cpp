#include "platform/LoopRequests.h"

bool g_quitRequested = false;
StrongPtr<InputOwner> g_fastForwardGo;
