#pragma once
#include "core/ComponentDecl.h"

// The side an object fights on. An object without a team of its own takes the nearest
// ancestor's; a negative number means "none given" and is filled from the ancestors at start.
class CoTeamOwned : public Component {
    HV_COMPONENT(CoTeamOwned)
public:
    void start(int phase) override;

    // The "teamId" of the nearest "teamOwned" on the object or above it; -1 when there is none.
    static int teamOf(GameObject* go);

    int m_teamId = -1;
};
HV_COMPONENT_TEMPL(CoTeamOwned);
