#pragma once
#include "base/Matrix.h"
#include "base/RefCounted.h"
#include "platform/InputOwner.h"

#include <vector>

// The pointer: mouse buttons with the capture that keeps drags inside the window, the position in
// design units, and the game's own cursor objects.

namespace os {
struct Event;
}

// A mouse event from the window: presses and releases of buttons 1 to 3 (each where the event puts
// the pointer), and a wheel notch (button 4 or 5: a press at once followed by a release). False for
// events it does not handle.
bool mouseMessage(const os::Event& event);
int mouseCaptureCount();

// The system pointer in design units; positions in the letterbox bars lie outside 0..1920, 0..1080.
Vec2 cursorPos();
// Shows (adds one to the show count) or hides (takes one away) the system pointer, which is
// visible while the count is 0 or more; returns the new count. Every hide needs its show.
int showCursor(bool show);
int cursorShowCount();

// Registers a cursor object; its sprite (if it has one) is made invisible through the hider the
// renderer registers, so that the hardware pointer is the only one shown.
void pushCursorGo(InputOwner* object);
using CursorSpriteHider = void (*)(InputOwner* object);
void setCursorSpriteHider(CursorSpriteHider hider);
// The last registered cursor object that is active in its tree; killed ones are dropped.
InputOwner* activeCursorGo();
// Whether an active cursor object exists (it is expected to have a "spriteSource").
bool hasCursorGo();
std::vector<StrongPtr<InputOwner>>& cursorGos();
