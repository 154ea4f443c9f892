#pragma once
#include "base/Matrix.h"
#include "core/ComponentDecl.h"

#include <string>

class Env;

// What blows up. Its radial damage is also what every blast of the game goes through.
class CoExplosive : public Component {
    HV_COMPONENT(CoExplosive)
public:
    // Deals the full damage once to each object with hit points within the radius of the centre.
    // Objects of the attacking team are spared unless they belong to a piece cut off from its
    // ship; a damage spreader hands its hit on to the live pieces welded to it. Fixtures whose
    // first group is ignoreGroup are not found (when it is 0 or below). "damageWeak" plays when
    // the blast mostly hit material that resists it.
    static void radialDamage(Env* env, int ignoreGroup, int team, Vec2 center, float radius, float damage,
                             std::string damageType);
};
HV_COMPONENT_TEMPL(CoExplosive);
