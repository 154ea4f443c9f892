/*
 * Ties a director state's input bindings to the state's life. bindButton wraps each callback so
 * that it runs only while the state still exists, and the destructor disconnects every handler the
 * state made.
 */
#include "flow/DirectorState.h"

#include "flow/CoDirector.h"
#include "platform/InputButtonHandler.h"

#include <utility>

DirectorState::~DirectorState()
{
    // Disconnecting stops the handlers even where something else still holds them.
    for (const StrongPtr<InputButtonHandler>& handler : m_handlers)
        handler->disconnect();
}

CoDirector* DirectorState::director() const
{
    return CoDirector::find(m_env);
}

void DirectorState::bindButton(const std::string& action, InputFocusGroup* group, GameObject* owner,
                               std::function<void(bool pressed)> callback, bool pressOnly)
{
    WeakPtr<DirectorState> self(this);
    auto guarded = [self, callback = std::move(callback)](bool pressed) {
        // A handler that changes the director's state drops this state's last reference.
        StrongPtr<DirectorState> keep(self.get());
        if (keep)
            callback(pressed);
    };
    m_handlers.emplace_back(new InputButtonHandler(action, group, owner, guarded, pressOnly));
}
