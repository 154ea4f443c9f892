#pragma once
// Armed ships in levels loaded from template files: a ship root with a gun manager and a team,
// and gun pieces that fire by their own timing once the director's battle runs.
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "ship/ShipLevel.h"
#include "support/DirectorPhases.h"
#include "weapons/CoGun.h"
#include "weapons/CoGunManager.h"

#include <string>

namespace gunTest {

// A ship of a team at (x, y) with a gun manager, its children given.
inline std::string armedShip(const std::string& name, int team, float x, float y, const std::string& children)
{
    return "<go name=\"" + name + "\"><placement><transform><translate>" + std::to_string(x) + ", " +
           std::to_string(y) + "</translate></transform></placement><ship/><gunManager/><teamOwned><teamId>" +
           std::to_string(team) + "</teamId></teamOwned>" + children + "</go>";
}

// A gun piece with a fire rate and more XML (its ice stays: no thaw).
inline std::string gunPiece(const std::string& name, float x, float y, float fireRate, const std::string& inner = "",
                            const std::string& pieceInner = "")
{
    return shipTest::part(name, "solid", x, y,
                          "<gun><fireRate>" + std::to_string(fireRate) + "</fireRate><dps>6</dps></gun>"
                          "<piece><thawRate>0</thawRate>" + pieceInner + "</piece>" + inner);
}

inline CoGun* gunOf(GameObject* go)
{
    return componentOf<CoGun>(go);
}

} // namespace gunTest
