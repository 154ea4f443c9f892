/*
 * Spawns count children from a template at the spawner's transform. The timer starts at the
 * initial delay and is lowered by each think's dt. spawnDue makes one child each time the timer is
 * at or below 0, and each spawn adds a period to the timer.
 */
#include "ai/CoSpawner.h"

#include "base/ErrorReport.h"
#include "core/CoPlacement.h"
#include "core/GoTempl.h"

void CoSpawner::setSpawneeTempl(GoTempl* templ)
{
    m_spawneeTempl = templ;
}

void CoSpawner::start(int phase)
{
    // Each start resets the count and timer, so another start spawns the whole count again.
    m_remaining = m_count;
    m_timer = m_initialDelay;
    spawnDue();
    registerThinker(2.0f);
}

void CoSpawner::think(float dt)
{
    m_timer -= dt;
    spawnDue();
}

void CoSpawner::spawnDue()
{
    if (m_remaining <= 0)
        return;
    // Example: period 0.5, timer 0.1 and a think of dt 1.2 give -1.1, and three spawns bring it to
    // 0.4. With period 0, all remaining children come in one call.
    while (m_timer <= 0) {
        spawn();
        if (m_remaining <= 0)
            break;
    }
}

void CoSpawner::spawn()
{
    // Counted even when nothing can be made, so that a broken template cannot loop for ever.
    --m_remaining;
    m_timer += m_period;
    if (!m_spawneeTempl) {
        if (!m_reported)
            reportError("CoSpawner needs a spawneeTempl (" + (m_owner ? m_owner->templName() : std::string()) + ")");
        m_reported = true;
        return;
    }
    StrongPtr<GameObject> child = m_spawneeTempl->instantiateChild(m_owner, false);
    // A failed instantiation still used up one of the count.
    if (!child)
        return;
    CoPlacement* own = m_owner->getComponentOrWarn<CoPlacement>();
    CoPlacement* placement = child->getComponentOrWarn<CoPlacement>();
    if (own && placement)
        placement->setTransform(own->parallaxedTransform());
    child->init();
}

HV_DEFINE_COMPONENT(CoSpawner)
{
    addProperty("spawneeTempl", &CoSpawner::setSpawneeTempl);
    addProperty("count", &CoSpawner::m_count);
    addProperty("initialDelay", &CoSpawner::m_initialDelay);
    addProperty("period", &CoSpawner::m_period);
    addProperty("noBuilder", &CoSpawner::m_noBuilder);
}
