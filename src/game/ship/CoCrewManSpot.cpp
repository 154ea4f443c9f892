/*
 * Makes the seat's sitAnim and crewType settable as template properties.
 */
#include "ship/CoCrewManSpot.h"

HV_DEFINE_COMPONENT(CoCrewManSpot)
{
    addProperty("sitAnim", &CoCrewManSpot::m_sitAnim);
    addProperty("crewType", &CoCrewManSpot::m_crewType);
}
