#pragma once
#include "base/RefCounted.h"
#include "platform/Input.h"
#include "platform/InputOwner.h"

#include <map>
#include <string>
#include <vector>

class InputButtonHandler;

using InputHandlerList = std::vector<StrongPtr<InputButtonHandler>>;

// A group of input handlers on the focus stack: only the group on top receives action events (and
// the handlers without a group with it), so a menu opened over the game takes the input and gives
// it back when its owner dies.
class InputFocusGroup : public RefCounted {
public:
    // Pushes the group on top of the focus stack.
    explicit InputFocusGroup(InputOwner* owner);
    ~InputFocusGroup() override;

    // The top group after popping the groups whose owner is gone or killed; null when none is left.
    static InputFocusGroup* current();
    bool hasFocus();
    // Queues the calls of one action event: this group's live handlers, then the global ones, each
    // in registration order; releases reach only handlers that are not press-only. byKey: a key
    // made the event, not a mouse button.
    void dispatch(const std::string& action, bool pressed, InputQueue& queue, bool byKey = false);

    InputOwner* owner() const { return m_owner.get(); }

    std::map<std::string, InputHandlerList> m_handlers;
    StrongPtr<InputOwner> m_owner;
};

// The focus stack, bottom first.
std::vector<StrongPtr<InputFocusGroup>>& focusStack();
// The handlers made without a group, by action.
std::map<std::string, InputHandlerList>& globalInputHandlers();
// Lets go of the focus groups, the handlers without a group and the cursor objects whose owners
// are killed, wherever they stand in their lists. The game calls it when it puts a level down:
// left to be dropped lazily, a dead group under a live one, or the handlers of an action nobody
// presses, would keep the old level's objects (and with them its templates and files) for as
// long as the game runs. Who has the focus and who is called stays as it was.
void releaseDeadInputOwners();
