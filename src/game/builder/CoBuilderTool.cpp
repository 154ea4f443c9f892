/*
 * Registers the builder tool marker component with no properties of its own.
 */
#include "builder/CoBuilderTool.h"

HV_DEFINE_COMPONENT(CoBuilderTool) {}
