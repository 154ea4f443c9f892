/*
 * Registers the marker component, which declares no properties and holds no state.
 */
#include "builder/CoBuilderNonoverlap.h"

HV_DEFINE_COMPONENT(CoBuilderNonoverlap) {}
