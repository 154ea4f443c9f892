#pragma once
#include "core/ComponentDecl.h"

// A part that must not overlap other marked parts while the ship is built.
class CoBuilderNonoverlap : public Component {
    HV_COMPONENT(CoBuilderNonoverlap)
};
using CoTemplCoBuilderNonoverlap = CoTemplOf<CoBuilderNonoverlap>;
