#include "platform/InputFocusGroup.h"

#include "platform/Cursor.h"
#include "platform/InputButtonHandler.h"

#include <algorithm>
#include <iterator>

namespace {

// A handler holds its group and the group holds its handlers: a group that leaves the stack (or
// the stack at exit) lets its handlers go, so neither keeps the other alive for ever. At exit the
// groups also let their owners go: an owner may hold its own group (a screen's focus group
// component does), and the screen still open when the program ends would keep both.
struct FocusStack {
    std::vector<StrongPtr<InputFocusGroup>> groups;
    ~FocusStack()
    {
        std::vector<StrongPtr<InputFocusGroup>> last;
        last.swap(groups);
        for (auto& g : last) {
            g->m_handlers.clear();
            g->m_owner = nullptr;
        }
    }
};

struct GlobalHandlers {
    std::map<std::string, InputHandlerList> byAction;
};

FocusStack& stack()
{
    static FocusStack s;
    return s;
}

bool groupIsDead(const InputFocusGroup& g)
{
    return !g.m_owner || g.m_owner->isInputOwnerGone();
}

void queueLive(InputHandlerList& list, bool pressed, bool byKey, InputQueue& queue)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const StrongPtr<InputButtonHandler>& h) { return h->isDead(); }),
               list.end());
    // A copy: queueing does not run callbacks, but the list must not move under the walk.
    InputHandlerList copy = list;
    for (const auto& h : copy)
        if (!h->m_pressOnly || pressed)
            queue.push_back(QueuedInput{h, pressed, eventPointer(), byKey});
}

} // namespace

std::vector<StrongPtr<InputFocusGroup>>& focusStack()
{
    return stack().groups;
}

std::map<std::string, InputHandlerList>& globalInputHandlers()
{
    static GlobalHandlers handlers;
    return handlers.byAction;
}

InputFocusGroup::InputFocusGroup(InputOwner* owner) : m_owner(owner)
{
    focusStack().push_back(StrongPtr<InputFocusGroup>(this));
}

InputFocusGroup::~InputFocusGroup() = default;

InputFocusGroup* InputFocusGroup::current()
{
    auto& groups = focusStack();
    while (!groups.empty() && groupIsDead(*groups.back())) {
        StrongPtr<InputFocusGroup> top = groups.back();
        groups.pop_back();
        top->m_handlers.clear();
    }
    return groups.empty() ? nullptr : groups.back().get();
}

bool InputFocusGroup::hasFocus()
{
    return current() == this;
}

void releaseDeadInputOwners()
{
    std::erase_if(focusStack(), [](const StrongPtr<InputFocusGroup>& g) {
        if (!groupIsDead(*g))
            return false;
        // The owner may hold its own group (a screen's focus group component does): let go of
        // both ways round.
        g->m_handlers.clear();
        g->m_owner = nullptr;
        return true;
    });
    auto& global = globalInputHandlers();
    for (auto it = global.begin(); it != global.end();) {
        std::erase_if(it->second, [](const StrongPtr<InputButtonHandler>& h) { return h->isDead(); });
        it = it->second.empty() ? global.erase(it) : std::next(it);
    }
    std::erase_if(cursorGos(), [](const StrongPtr<InputOwner>& g) { return g->isInputOwnerGone(); });
}

void InputFocusGroup::dispatch(const std::string& action, bool pressed, InputQueue& queue, bool byKey)
{
    queueLive(m_handlers[action], pressed, byKey, queue);
    queueLive(globalInputHandlers()[action], pressed, byKey, queue);
}
