/*
 * Turns window mouse events into the game's pointer calls and keeps the list of cursor objects.
 * Presses and releases share g_captureCount: capture starts when a press finds it at zero or below
 * and ends when a release brings it back there, so held buttons that overlap share one capture.
 * pushCursorGo appends to one static list; activeCursorGo first drops owners that are gone, then
 * searches from the end.
 */
#include "platform/Cursor.h"

#include "os/Events.h"
#include "os/Window.h"
#include "platform/Input.h"
#include "platform/Screen.h"

namespace {
int g_captureCount = 0;

CursorSpriteHider g_hideCursorSprite = nullptr;

void press(int button)
{
    // The old value is compared: the first press captures, and a second overlapping one (1 to 2)
    // does not.
    if (g_captureCount++ <= 0)
        os::captureMouse(true);
    onMouseDown(button);
}

void release(int button, bool onBox)
{
    if (--g_captureCount <= 0)
        os::captureMouse(false);
    onMouseUp(button, onBox);
}
} // namespace

bool mouseMessage(const os::Event& event)
{
    switch (event.type) {
    case os::EventType::MouseDown:
        // Moving first lets the press handler see where the press happened.
        onPointerMove(windowToDesign(Vec2(float(event.x), float(event.y))));
        press(event.button);
        return true;
    case os::EventType::MouseUp:
        onPointerMove(windowToDesign(Vec2(float(event.x), float(event.y))));
        release(event.button, event.onBox);
        return true;
    case os::EventType::Wheel:
        // A notch's press and release leave the capture count unchanged.
        press(event.button);
        release(event.button, false);
        return true;
    default:
        return false;
    }
}

int mouseCaptureCount()
{
    return g_captureCount;
}

Vec2 cursorPos()
{
    int x = 0, y = 0;
    os::mousePosition(x, y);
    return windowToDesign(Vec2(float(x), float(y)));
}

int showCursor(bool show)
{
    return os::showSystemCursor(show);
}

int cursorShowCount()
{
    return os::systemCursorShowCount();
}

std::vector<StrongPtr<InputOwner>>& cursorGos()
{
    static std::vector<StrongPtr<InputOwner>> list;
    return list;
}

void setCursorSpriteHider(CursorSpriteHider hider)
{
    g_hideCursorSprite = hider;
}

void pushCursorGo(InputOwner* object)
{
    if (!object)
        return;
    if (g_hideCursorSprite)
        g_hideCursorSprite(object);
    cursorGos().push_back(StrongPtr<InputOwner>(object));
}

InputOwner* activeCursorGo()
{
    auto& list = cursorGos();
    std::erase_if(list, [](const StrongPtr<InputOwner>& g) { return g->isInputOwnerGone(); });
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->isInputOwnerActive())
            return it->get();
    return nullptr;
}

bool hasCursorGo()
{
    InputOwner* g = activeCursorGo();
    if (!g)
        return false;
    g->expectCursorSprite();
    return true;
}
