#pragma once
#include "base/RefCounted.h"
#include "platform/InputButtonHandler.h"

#include <functional>
#include <string>
#include <vector>

class CoDirector;
class Env;
class GameObject;
class InputFocusGroup;

// One phase of a level's director. A state is made on every transition and dropped when the
// next one replaces it, after its exit has run.
class DirectorState : public RefCounted {
public:
    ~DirectorState() override;

    // previous: the state being left, or null for the first one.
    virtual void enter(DirectorState* previous) {}
    // next: the state that replaces this one.
    virtual void exit(DirectorState* next) {}
    virtual void update(float dt) {}
    virtual std::string name() const { return ""; }

    // The director of m_env, or null.
    CoDirector* director() const;

    // Binds an input action for as long as this state lives. A handler that replaces the state
    // keeps it alive until it returns; once the state is gone its handlers call nothing.
    void bindButton(const std::string& action, InputFocusGroup* group, GameObject* owner,
                    std::function<void(bool pressed)> callback, bool pressOnly);

    // The director's environment, written before the state is entered.
    Env* m_env = nullptr;

private:
    std::vector<StrongPtr<InputButtonHandler>> m_handlers;
};
