#pragma once
#include "base/Matrix.h"
#include "base/RefCounted.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class InputButtonHandler;

// Game code never asks for keys: it asks for named actions ("buildSelect", "cameraZoomIn"), which
// the binding table maps to keys and mouse buttons. Key codes follow the SDL 1.2 numbering
// (os/Events.h); mouse buttons are 1 left, 2 middle, 3 right, 4 and 5 the wheel.

constexpr int kNumKeyCodes = 323;
// In the binding table: the row has no key.
constexpr int kNoKey = 323;
constexpr int kKeyF12 = 293;
constexpr int kKeyBackquote = 96;

struct ButtonBinding {
    std::string action;
    int key;         // kNoKey: none
    int mouseButton; // -1: none
};

// A handler call waiting for the next pollInput, with the pointer (design units) where the event
// that queued it happened, and whether a key made that event (else a mouse button).
struct QueuedInput {
    StrongPtr<InputButtonHandler> handler;
    bool pressed = false;
    Vec2 pointer;
    bool byKey = false;
    // A mouse button's release let go on a box the game showed, not on its window.
    bool onBox = false;
};
using InputQueue = std::vector<QueuedInput>;

// 1 while the key is down.
extern unsigned char keyStates[kNumKeyCodes];
// Bit (b - 1) is set while mouse button b is down.
extern int mouseButtons;
// The pointer in design units as of the last pollInput; while pollInput runs a queued handler
// call, the pointer of the event that queued it.
extern Vec2 mousePosition;
// Every action's state as of the last pollInput.
extern std::map<std::string, bool> buttonStates;
// Handler calls waiting for the next pollInput.
extern InputQueue inputQueue;

// The fixed binding table, in its order.
const std::vector<ButtonBinding>& buttonBindings();

// Lists the joypads, clears the keys and sets every action to released.
void initInput();
void onKeyDown(int key);
void onKeyUp(int key);
void onMouseDown(int button);
// onBox: the button was let go while a box was up, on the box; the game's press ends there and
// takes nothing where the pointer is.
void onMouseUp(int button, bool onBox = false);
// The pointer moved there (design units), as a mouse event from the window says; the action
// events that follow are queued with it.
void onPointerMove(const Vec2& design);
// Where the events so far put the pointer: the last onPointerMove since the last pollInput, else
// the pointer that poll read (mousePosition).
Vec2 eventPointer();
// Recomputes the action states and runs the queued handler calls, each with the pointer of its
// event as inputMouse, so that a press counts where the pointer was when it was pressed, even
// when the pointer came there in the same frame. A key or mouse button pressed since the last
// poll reads held for this poll even when it was released meanwhile: a tap between two frames is
// a press in one and a release in the next (a wheel notch is never held).
void pollInput();
// Held as of the last pollInput; a name that no row carries reads false.
bool inputButton(const std::string& action);
// While pollInput runs a queued handler call: whether a key made its event, not a mouse button
// (an action bound to both, "buildSelect", is a click at the pointer only from the mouse). False
// outside those calls.
bool inputByKey();
// While pollInput runs a queued handler call: whether its event is a mouse button's release let go
// on a box (see onMouseUp). False outside those calls.
bool inputReleasedOnBox();
Vec2 inputMouse();
const unsigned char* getKeyStates();
