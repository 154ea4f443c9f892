#include "physical/WoPhysical.h"

#include "core/GameObject.h"

WoPhysical::WoPhysical() = default;

WoPhysical::~WoPhysical() = default;

void WoPhysical::addStepListener(Component* component)
{
    m_stepListeners.emplace_back(component);
}

void WoPhysical::update(float dt)
{
    if (!m_active || !m_hasWorld)
        return;
    // One step of the world: its pre-solve point runs the step listeners.
    runStepListeners();
}

void WoPhysical::runStepListeners()
{
    for (size_t i = 0; i < m_stepListeners.size();) {
        StrongPtr<Component> listener = m_stepListeners[i];
        GameObject* go = listener ? listener->m_owner : nullptr;
        if (listener && (!go || go->isDestroyed())) {
            m_stepListeners.erase(m_stepListeners.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (listener)
            listener->preSolve();
        ++i;
    }
}

void WoPhysical::destroyWorld()
{
    m_hasWorld = false;
}
