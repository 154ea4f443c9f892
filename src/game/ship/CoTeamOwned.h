#pragma once
#include "core/ComponentDecl.h"

// The side an object fights for. An object without its own team takes that of its nearest
// ancestor with one; -1 is no team, 0 the player's side, and a negative value in a template means
// "the team of whatever I am put under".
class CoTeamOwned : public Component {
    HV_COMPONENT(CoTeamOwned)
public:
    // The team of the first "teamOwned" met on the object or up its ancestors, as it stands now;
    // -1 for none or a null object.
    static int teamOf(GameObject* go);

    // A negative team is replaced by the parent's team: the ship's team reaches its pieces, and
    // from them their own children, as the tree starts from the top down.
    void start(int phase) override;

    int m_teamId = -1;
};
using CoTemplCoTeamOwned = CoTemplOf<CoTeamOwned>;
