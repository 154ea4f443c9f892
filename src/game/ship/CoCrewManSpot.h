#pragma once
#include "core/ComponentDecl.h"

#include <string>

// Marks an object of a ship as the seat of one crew member: which crew template sits there
// (looked up in the crew manager's folder) and the animation it loops while seated. Plain data
// for the crew manager and the crew member.
class CoCrewManSpot : public Component {
    HV_COMPONENT(CoCrewManSpot)
public:
    std::string m_sitAnim = "sit";
    std::string m_crewType;
};
using CoTemplCoCrewManSpot = CoTemplOf<CoCrewManSpot>;
