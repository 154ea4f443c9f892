#pragma once
#include "core/ComponentDecl.h"

// The level's ship editor. While a live object carries it, the ship is being built: parts that
// fall apart are taken out of the ship's template rather than only killed.
class CoShipBuilder : public Component {
    HV_COMPONENT(CoShipBuilder)
};
HV_COMPONENT_TEMPL(CoShipBuilder);
