#pragma once
// The pointer put on a game object as a player puts it there: a piece of a ship where it shows,
// not where a neighbour is drawn over it; anything of the ui at its place.
#include "builder/CoBuilderSelectable.h"
#include "core/CoPlacement.h"
#include "core/GameObject.h"
#include "platform/Input.h"
#include "render/WoGraphical.h"

inline void pointAt(WoGraphical& world, GameObject& go, bool inWorld)
{
    if (!inWorld) {
        mousePosition = goPosition(&go);
        return;
    }
    mousePosition = world.toSpace("ui", goPosition(&go));
    for (float dy = 0; dy > -60; dy -= 5) {
        GameObject* picked = world.pick(CoBuilderSelectable::elementName(), goPosition(&go) + Vec2(0, dy));
        if (picked && picked->findAncestorWithComponent("piece") == &go) {
            mousePosition = world.toSpace("ui", goPosition(&go) + Vec2(0, dy));
            return;
        }
    }
}
