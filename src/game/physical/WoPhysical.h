#pragma once
#include "core/Component.h"
#include "core/RefCounted.h"

#include <vector>

class Env;

// The physics layer of an environment: steps the world once per simulation pass and calls the
// registered step listeners inside each step.
class WoPhysical : public RefCounted {
public:
    WoPhysical();
    ~WoPhysical() override;
    WoPhysical(const WoPhysical&) = delete;
    WoPhysical& operator=(const WoPhysical&) = delete;

    // One physics pass of dt seconds.
    void update(float dt);
    // No duplicate check: a component added twice is called twice.
    void addStepListener(Component* component);
    // The pre-solve call of one step: listeners of killed (or freed) objects are dropped,
    // every other one is called, in registration order.
    void runStepListeners();
    // Tears the world down; no step is made on the layer afterwards.
    void destroyWorld();
    bool hasWorld() const { return m_hasWorld; }
    bool isActive() const { return m_active; }

    Env* m_env = nullptr;
    bool m_active = true;
    std::vector<StrongPtr<Component>> m_stepListeners;

private:
    bool m_hasWorld = true;
};
