/*
 * Shows the material gun tip on the info box's attach icon. On each update it scans the guns
 * collected from the player's ship and exits at the first one whose hint damage type is
 * "explosive".
 */
#include "builder/StateMaterialGunTip.h"

#include "base/Log.h"
#include "builder/CoShipBuilder.h"
#include "core/ComponentOf.h"
#include "weapons/CoGun.h"

void StateMaterialGunTip::enter()
{
    CoShipBuilder* b = builder();
    GameObject* info = b ? live(b->m_infoBox.get()) : nullptr;
    showBox("/templs/tutorial/materialGunTip", drawnAt(info ? live(info->findChild("attachIcon")) : nullptr));
    anchorBoxTo("centerCenter", 0.5f, 0.5f, 0, 0);
    holdInfoBox();
}

void StateMaterialGunTip::update(float)
{
    GameObject* ship = playerShip();
    if (!ship) {
        // With no player ship the line is logged on every update and the step keeps waiting.
        logLine("tut", "can't find player");
        return;
    }
    std::vector<GameObject*> guns;
    ship->collectWithComponent("gun", guns);
    for (GameObject* go : guns) {
        auto* gun = componentOf<CoGun>(go);
        if (gun && gun->m_hintDamageType == "explosive") {
            exit(true);
            return;
        }
    }
}
