/*
 * Registers the targetable marker, listed per type, with two editable values.
 */
#include "ai/CoLobTargetable.h"

HV_DEFINE_COMPONENT(CoLobTargetable)
{
    m_addToTypeList = true;
    addProperty("priority", &CoLobTargetable::m_priority);
    addProperty("disabled", &CoLobTargetable::m_disabled);
}
