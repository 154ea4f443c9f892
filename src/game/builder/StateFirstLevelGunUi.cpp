#include "builder/StateFirstLevelGunUi.h"

void StateFirstLevelGunUi::enter()
{
    GameObject* bulb = belowLeftBar("attachBulb00");
    if (!bulb)
        reportMissingTarget("attachBulb00");
    showBox("/templs/tutorial/firstLevelGunGui", bulb);
    anchorBoxTo("topCenter", 0.5f, 0, 0, 216);
}

void StateFirstLevelGunUi::exit(bool advance)
{
    leave(advance, next());
}

void StateFirstLevelGunUi::update(float)
{
    // The box stays until the build is over.
}
