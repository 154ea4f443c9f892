#include "platform/Input.h"

#include "base/Log.h"
#include "platform/Cursor.h"
#include "platform/InputButtonHandler.h"
#include "platform/InputFocusGroup.h"
#include "platform/Joypad.h"

#include <cstring>

unsigned char keyStates[kNumKeyCodes];
int mouseButtons = 0;
Vec2 mousePosition;
std::map<std::string, bool> buttonStates;
InputQueue inputQueue;

namespace {
// Keys and mouse buttons pressed since the last poll, released or not.
unsigned char g_keysTapped[kNumKeyCodes];
int g_buttonsTapped = 0;
// Where the last mouse event since the last poll put the pointer.
Vec2 g_eventPointer;
bool g_pointerMoved = false;
// The queued handler call under way came from a key; from a release let go on a box.
bool g_runningByKey = false;
bool g_runningOnBox = false;
// Wheel notches (buttons 4 and 5) are clicks, never held.
constexpr int kHeldButtons = 0x7;
} // namespace

const std::vector<ButtonBinding>& buttonBindings()
{
    static const std::vector<ButtonBinding> table = {
        {"buildLeft", 97, -1},
        {"buildRight", 100, -1},
        {"buildUp", 119, -1},
        {"buildDown", 115, -1},
        {"buildLeft", 276, -1},
        {"buildRight", 275, -1},
        {"buildUp", 273, -1},
        {"buildDown", 274, -1},
        {"buildSelect", 106, 1},
        {"buildSelect", 13, -1},
        {"buildCancel", 120, -1},
        {"buildAlt", 107, 3},
        {"buildAutoRivet", 32, -1},
        {"buildStartMenu", 27, -1},
        {"cutsceneSkip", 27, -1},
        {"buildStart", 109, -1},
        {"buildRivetMode", 116, -1},
        {"villageJump", 106, -1},
        {"fire", 106, 1},
        {"mousePan", kNoKey, 2},
        {"recall", 120, 3},
        {"knock", 107, -1},
        {"board", 108, 2},
        {"cameraZoomIn", 112, 4},
        {"cameraZoomOut", 108, 5},
        {"levelSelectPrev", 112, 4},
        {"levelSelectNext", 108, 5},
        {"editorGrab", 103, -1},
        {"editorSelectToggleMod", 304, -1},
        {"buildGrabModSelect", 304, -1},
        {"buildModMultiGrab", 308, -1},
        {"buildModDelete", 306, -1},
        {"buildModMultiGrab", 307, -1},
        {"buildModDelete", 305, -1},
        {"buildNewPieceMenu", 32, -1},
        {"buildCancel", 27, -1},
        {"cameraCycle", 9, -1},
        {"buildGrab", 49, -1},
        {"restartLevel", 290, -1},
        {"buildModEnemyEdit", 292, -1},
        {"buildModClone", 303, -1},
        {"editorUndo", 122, -1},
        {"editorRedo", 121, -1},
        {"cheatShop", 283, -1},
        {"cheatSelectWinLevel", 306, -1},
        {"cheatRealLevelSelect", 289, -1},
        {"buildRotate", 279, 3},
    };
    return table;
}

namespace {

void dispatchAction(const std::string& action, bool pressed, bool byKey)
{
    if (InputFocusGroup* group = InputFocusGroup::current())
        group->dispatch(action, pressed, inputQueue, byKey);
}

void keyEvent(int key, bool down)
{
    // Codes outside the table (none are produced) change nothing.
    if (key < 0 || key >= kNumKeyCodes)
        return;
    // Each press and release the game receives, in its order among the other lines: a report
    // then tells a key or click the game never got from one it got and did nothing with.
    logFormat("input", "key %d %s", key, down ? "down" : "up");
    keyStates[key] = down ? 1 : 0;
    if (down)
        g_keysTapped[key] = 1;
    for (const ButtonBinding& row : buttonBindings())
        if (row.key == key)
            dispatchAction(row.action, down, true);
}

void mouseEvent(int button, bool down, bool onBox)
{
    if (button < 1 || button > 31)
        return;
    // Where the game saw the pointer: a click that landed elsewhere shows here.
    const Vec2 at = eventPointer();
    logFormat("input", "button %d %s at %.0f %.0f%s", button, down ? "down" : "up", at.m[0], at.m[1],
              onBox ? ", let go on a box" : "");
    if (down) {
        mouseButtons |= 1 << (button - 1);
        g_buttonsTapped |= (1 << (button - 1)) & kHeldButtons;
    } else {
        mouseButtons &= ~(1 << (button - 1));
    }
    const size_t queued = inputQueue.size();
    for (const ButtonBinding& row : buttonBindings())
        if (row.mouseButton == button)
            dispatchAction(row.action, down, false);
    for (size_t i = queued; i < inputQueue.size(); ++i)
        inputQueue[i].onBox = onBox;
}

} // namespace

void initInput()
{
    enumerateJoypads();
    printJoypadNames();
    std::memset(keyStates, 0, sizeof keyStates);
    std::memset(g_keysTapped, 0, sizeof g_keysTapped);
    g_buttonsTapped = 0;
    for (const ButtonBinding& row : buttonBindings())
        buttonStates[row.action] = false;
}

void onKeyDown(int key)
{
    keyEvent(key, true);
}

void onKeyUp(int key)
{
    keyEvent(key, false);
}

void onMouseDown(int button)
{
    mouseEvent(button, true, false);
}

void onMouseUp(int button, bool onBox)
{
    mouseEvent(button, false, onBox);
}

void onPointerMove(const Vec2& design)
{
    g_eventPointer = design;
    g_pointerMoved = true;
}

Vec2 eventPointer()
{
    return g_pointerMoved ? g_eventPointer : mousePosition;
}

void pollInput()
{
    // The frame reads the keys and buttons once, so a press that came and went since the last
    // poll is read as held now, and as released at the next poll.
    const std::vector<ButtonBinding>& table = buttonBindings();
    for (const ButtonBinding& row : table)
        buttonStates[row.action] = false;
    for (const ButtonBinding& row : table)
        if (row.key != kNoKey && (keyStates[row.key] == 1 || g_keysTapped[row.key]))
            buttonStates[row.action] = true;
    const Vec2 pointer = cursorPos();
    const int buttons = mouseButtons | g_buttonsTapped;
    for (const ButtonBinding& row : table)
        if (row.mouseButton != -1 && (buttons & (1 << (row.mouseButton - 1))))
            buttonStates[row.action] = true;
    std::memset(g_keysTapped, 0, sizeof g_keysTapped);
    g_buttonsTapped = 0;
    g_pointerMoved = false;

    // A callback may press on (open a menu, kill its owner, queue more input): run a swapped-out
    // batch, so entries queued while it runs wait for the next poll instead of being lost.
    InputQueue batch;
    batch.swap(inputQueue);
    for (QueuedInput& input : batch) {
        if (!input.handler->isLiveAndActive())
            continue;
        mousePosition = input.pointer;
        g_runningByKey = input.byKey;
        g_runningOnBox = input.onBox;
        input.handler->call(input.pressed);
        g_runningByKey = false;
        g_runningOnBox = false;
    }
    mousePosition = pointer;
}

bool inputButton(const std::string& action)
{
    return buttonStates[action];
}

bool inputByKey()
{
    return g_runningByKey;
}

bool inputReleasedOnBox()
{
    return g_runningOnBox;
}

Vec2 inputMouse()
{
    return mousePosition;
}

const unsigned char* getKeyStates()
{
    return keyStates;
}
