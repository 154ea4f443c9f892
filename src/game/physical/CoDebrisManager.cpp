#include "physical/CoDebrisManager.h"

#include "physical/CoBody.h"

void CoDebrisManager::start(int phase)
{
    m_debris.clear();
}

void CoDebrisManager::addDebris(GameObject* debris)
{
    int limit = m_maxDebris > 1 ? m_maxDebris : 1;
    // Trimmed before the new one joins, so limit + 1 may stay queued.
    while (m_debris.size() > size_t(limit)) {
        StrongPtr<GameObject> oldest = std::move(m_debris.front());
        m_debris.pop_front();
        if (!oldest || oldest->isDestroyed())
            continue;
        // Debris without a body has been reported by the lookup and has nothing to change.
        if (CoBody* body = oldest->getComponentOrWarn<CoBody>("body"))
            body->setCollideWith(0);
    }
    m_debris.emplace_back(debris);
}

HV_DEFINE_COMPONENT(CoDebrisManager)
{
    addProperty("maxDebris", &CoDebrisManager::setMaxDebris);
}
