#include "builder/CoBuildZone.h"

// The builder checks find the zones through the environment's per-type list.
HV_DEFINE_COMPONENT(CoBuildZone)
{
    m_addToTypeList = true;
}
