/*
 * Registers the family's one property, "filterGroup", read through its setter.
 */
#include "physical/CoFilterGroupFamily.h"

HV_DEFINE_COMPONENT(CoFilterGroupFamily)
{
    addProperty("filterGroup", &CoFilterGroupFamily::setFilterGroup);
}
