#pragma once
#include "core/ComponentDecl.h"

// A part that can be riveted to other pieces; its circles are its rivet points.
class CoBuilderRivetable : public Component {
    HV_COMPONENT(CoBuilderRivetable)
};
using CoTemplCoBuilderRivetable = CoTemplOf<CoBuilderRivetable>;
