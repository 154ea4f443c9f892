#pragma once
// The pointer put on a game object as a player puts it there: a piece of a ship where it shows,
// not where a neighbour is drawn over it nor where the builder's controls (the left bar, the go
// button) lie over it or the window ends; anything of the ui at its place. Whether the player can
// point there: a piece wholly behind the controls or out of the window gets the pointer at its
// origin, where it cannot be pointed at.
#include "builder/CoBuilderSelectable.h"
#include "builder/CoShipBuilder.h"
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/GameObject.h"
#include "platform/Input.h"
#include "render/WoGraphical.h"

inline bool pointAt(WoGraphical& world, GameObject& go, bool inWorld)
{
    if (!inWorld) {
        mousePosition = goPosition(&go);
        return true;
    }
    mousePosition = world.toSpace("ui", goPosition(&go));
    CoShipBuilder* builder = CoShipBuilder::find(go.env());
    for (float dx : {0.0f, 20.0f, -20.0f, 40.0f, -40.0f})
        for (float dy = 0; dy > -60; dy -= 5) {
            const Vec2 at = goPosition(&go) + Vec2(dx, dy);
            GameObject* picked = world.pick(CoBuilderSelectable::elementName(), at);
            if (!picked || picked->findAncestorWithComponent("piece") != &go)
                continue;
            if (builder && !builder->pointerOverWorld(world.toSpace("ui", at)))
                continue;
            mousePosition = world.toSpace("ui", at);
            return true;
        }
    return false;
}
