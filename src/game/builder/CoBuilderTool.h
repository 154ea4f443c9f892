#pragma once
#include "core/ComponentDecl.h"

// Marks an object as a builder tool in the tool templates; it has no behaviour of its own.
class CoBuilderTool : public Component {
    HV_COMPONENT(CoBuilderTool)
};
using CoTemplCoBuilderTool = CoTemplOf<CoBuilderTool>;
