/*
 * Shows the material tutorial's box on the gun tab and hands over to StateMaterialGun once the gun
 * tray is active in the tree. While no tray is found, the step keeps waiting.
 */
#include "builder/StateMaterialSelectGuns.h"

#include "builder/StateMaterialGun.h"

void StateMaterialSelectGuns::enter()
{
    showBox("/templs/tutorial/materialSelectGuns", belowLeftBar("tabGun"));
    anchorBoxTo("centerCenter", 0.5f, 0.5f, 0, 0);
}

StrongPtr<TutorialState> StateMaterialSelectGuns::next() const
{
    return StrongPtr<TutorialState>(new StateMaterialGun);
}

void StateMaterialSelectGuns::update(float)
{
    // The gun tray shows once its tab is chosen.
    GameObject* tray = belowLeftBar("pieceTrayGun");
    if (tray && tray->isActiveInTree())
        exit(true);
}
