/*
 * Registers the rivetable marker component, which has no properties or behaviour.
 */
#include "builder/CoBuilderRivetable.h"

HV_DEFINE_COMPONENT(CoBuilderRivetable) {}
