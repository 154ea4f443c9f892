#pragma once
#include "base/RefCounted.h"
#include "platform/InputOwner.h"

#include <boost/function.hpp>
#include <string>

class InputFocusGroup;

// Binds a named action to a function on behalf of an object. The handler registers itself in its
// focus group (or among the global handlers when it has none), which keeps it alive; it goes quiet
// as soon as its owner is killed and is dropped from its list by the next event of its action.
class InputButtonHandler : public RefCounted {
public:
    using Callback = boost::function<void(bool pressed)>;

    InputButtonHandler(std::string action, InputFocusGroup* group, InputOwner* owner, Callback callback,
                       bool pressOnly);
    ~InputButtonHandler() override;

    // No owner, or the owner is killed.
    bool isDead() const;
    // Releases the owner, which makes the handler dead.
    void disconnect();

    // Alive, and the owner and all its ancestors are active: queued calls run only then.
    bool isLiveAndActive() const;
    // Calls the callback (an empty one raises boost::bad_function_call).
    void call(bool pressed) const { m_callback(pressed); }

    const std::string& action() const { return m_action; }
    bool pressOnly() const { return m_pressOnly; }
    InputOwner* owner() const { return m_owner.get(); }

    std::string m_action;
    bool m_pressOnly;
    StrongPtr<InputFocusGroup> m_group;
    StrongPtr<InputOwner> m_owner;
    Callback m_callback;
};
