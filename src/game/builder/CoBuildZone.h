#pragma once
#include "core/ComponentDecl.h"

// An object whose shape's bounding box is the area where the ship may be built.
class CoBuildZone : public Component {
    HV_COMPONENT(CoBuildZone)
};
using CoTemplCoBuildZone = CoTemplOf<CoBuildZone>;
