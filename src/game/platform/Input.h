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

using InputQueue = std::vector<std::pair<StrongPtr<InputButtonHandler>, bool>>;

// 1 while the key is down.
extern unsigned char keyStates[kNumKeyCodes];
// Bit (b - 1) is set while mouse button b is down.
extern int mouseButtons;
// The pointer in design units as of the last pollInput.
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
void onMouseUp(int button);
// Recomputes the action states and runs the queued handler calls.
void pollInput();
// Held as of the last pollInput; a name that no row carries reads false.
bool inputButton(const std::string& action);
Vec2 inputMouse();
const unsigned char* getKeyStates();
