/*
 * Copies the level's gravity and four collision filter words onto the environment's physics world
 * when the component starts, and does nothing when there is no environment or world. Each filter
 * setter combines the template's bits with the current word through CollisionBits::apply, while
 * gravity is stored exactly as given.
 */
#include "physical/CoWoPhysicalSettings.h"

#include "core/Env.h"
#include "physical/WoPhysical.h"
#include "phPhysics.h"

void CoWoPhysicalSettings::start(int phase)
{
    Env* e = env();
    WoPhysical* physics = e ? e->woPhysical() : nullptr;
    if (!physics || !physics->m_world)
        return;
    // Gravity goes through WoPhysical's setter; the filter words are written straight onto the
    // world.
    physics->setGravity(m_gravity);
    phWorld* world = physics->m_world;
    world->m_physicalBits = m_physicalBits;
    world->m_filterGroupExcludeBits = m_filterGroupExcludeBits;
    world->m_filterGroupExcludeBits2 = m_filterGroupExcludeBits2;
    world->m_filterGroupIncludeBits = m_filterGroupIncludeBits;
}

HV_DEFINE_COMPONENT(CoWoPhysicalSettings)
{
    addProperty("gravity", &CoWoPhysicalSettings::m_gravity);
    addProperty("physicalBits", &CoWoPhysicalSettings::setPhysicalBits);
    addProperty("filterGroupExcludeBits", &CoWoPhysicalSettings::setFilterGroupExcludeBits);
    addProperty("filterGroupExcludeBits2", &CoWoPhysicalSettings::setFilterGroupExcludeBits2);
    addProperty("filterGroupIncludeBits", &CoWoPhysicalSettings::setFilterGroupIncludeBits);
}
