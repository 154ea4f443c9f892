/*
 * Registers the handle's three opacity properties; it registers as a thinker at order 10, but its
 * think does nothing.
 */
#include "builder/CoGrabDingus.h"

HV_DEFINE_COMPONENT(CoGrabDingus)
{
    addProperty("alphaIdle", &CoGrabDingus::m_alphaIdle);
    addProperty("alphaHover", &CoGrabDingus::m_alphaHover);
    addProperty("alphaMoving", &CoGrabDingus::m_alphaMoving);
}

void CoGrabDingus::start(int)
{
    registerThinker(10);
}

void CoGrabDingus::think(float) {}
