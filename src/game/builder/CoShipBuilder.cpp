#include "builder/CoShipBuilder.h"

// Parts find the builder through the environment's per-type list.
HV_DEFINE_COMPONENT(CoShipBuilder)
{
    m_addToTypeList = true;
}
