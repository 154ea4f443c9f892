/*
 * Registers each new handler under its action in its group's list, or in the global list when the
 * group is null; that list's strong pointer keeps it alive, and whether it is live is read through
 * its owner.
 */
#include "platform/InputButtonHandler.h"

#include "platform/InputFocusGroup.h"

#include <utility>

InputButtonHandler::InputButtonHandler(std::string action, InputFocusGroup* group, InputOwner* owner,
                                       Callback callback, bool pressOnly)
    : m_action(std::move(action)), m_pressOnly(pressOnly), m_group(group), m_owner(owner),
      m_callback(std::move(callback))
{
    InputHandlerList& list = group ? group->m_handlers[m_action] : globalInputHandlers()[m_action];
    list.push_back(StrongPtr<InputButtonHandler>(this));
}

InputButtonHandler::~InputButtonHandler() = default;

bool InputButtonHandler::isDead() const
{
    return !m_owner || m_owner->isInputOwnerGone();
}

void InputButtonHandler::disconnect()
{
    m_owner = nullptr;
}

bool InputButtonHandler::isLiveAndActive() const
{
    // isDead runs first, so a null owner is never dereferenced.
    return !isDead() && m_owner->isInputOwnerActive();
}
