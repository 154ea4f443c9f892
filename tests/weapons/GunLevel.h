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

// Flat ground 4,000 units wide with its top at y 380, for two ships to fight on.
inline std::string flatGround()
{
    return "<go name=\"ground\"><placement><transform>" + translate(600, 400) + "</transform></placement>"
           "<shapeSource><density>0</density><shape><convexPoly><vertices><entry>-2000, -20</entry><entry>2000, -20</entry>"
           "<entry>2000, 20</entry><entry>-2000, 20</entry></vertices></convexPoly></shape></shapeSource>"
           "<body><collideBelong><entry>groundPhysical</entry></collideBelong>"
           "<collideWith><entry>shipPhysical</entry><entry>bulletPhysical</entry></collideWith></body></go>";
}

// A ship of the game's own pieces: a core, a wood block beside it and two guns of one kind on top,
// welded; mirror is "<xmirror/>" or empty.
inline std::string twoGunShip(const std::string& name, int team, float x, const std::string& mirror, const std::string& gun)
{
    auto child = [](const std::string& n, const std::string& templ, float dx, float dy,
                    const std::string& inner = "") {
        return "<go name=\"" + n + "\" templs=\"/templs/ship/" + templ + "\"><placement><childOffset>" +
               translate(dx, dy) + "</childOffset></placement>" + inner + "</go>";
    };
    auto weld = [&](const std::string& n, float dx, float dy, const char* a, const char* b) {
        return child(n, "weld", dx, dy,
                     std::string("<weld><pieces><entry>parent.") + a + "</entry><entry>parent." + b +
                         "</entry></pieces></weld>");
    };
    return "<go name=\"" + name + "\"><placement><transform>" + translate(x, 300) + mirror +
           "</transform></placement><ship/><gunManager/><resourceManager/><teamOwned><teamId>" +
           std::to_string(team) +
           "</teamId></teamOwned>" + child("core", "pieces/base/root", 0, 0) +
           child("below", "pieces/blocks/woodBlock", -100, 0) + child("left", "pieces/guns/" + gun, 0, -100) +
           child("right", "pieces/guns/" + gun, -100, -100) + weld("w1", 0, -50, "core", "left") +
           weld("w2", -100, -50, "below", "right") + weld("w3", -50, 0, "core", "below") + "</go>";
}

inline CoGun* gunOf(GameObject* go)
{
    return componentOf<CoGun>(go);
}

} // namespace gunTest
