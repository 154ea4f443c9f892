#include "core/WoThinker.h"

#include "core/Env.h"
#include "core/GameObject.h"

WoThinker::Group& WoThinker::getGroup(float order)
{
    return m_groups[order];
}

void WoThinker::add(const StrongPtr<Component>& component, float order)
{
    getGroup(order).m_components.push_back(component);
}

void WoThinker::think(float dt)
{
    ++m_passes;
    // Thinkers may add groups and entries while the pass runs: map nodes stay put, and each
    // group is walked by index with its length read again at every step.
    for (auto it = m_groups.begin(); it != m_groups.end(); ++it) {
        std::vector<StrongPtr<Component>>& entries = it->second.m_components;
        for (size_t i = 0; i < entries.size();) {
            StrongPtr<Component> component = entries[i];
            GameObject* go = component ? component->m_owner : nullptr;
            // A component whose object is gone altogether counts as killed.
            if (!go || go->isDestroyed()) {
                entries.erase(entries.begin() + std::ptrdiff_t(i));
                continue;
            }
            if (go->isActiveInTree())
                component->think(dt);
            ++i;
        }
    }
    if (m_env)
        m_env->pruneDead();
}
