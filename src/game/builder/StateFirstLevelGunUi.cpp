#include "builder/StateFirstLevelGunUi.h"

#include "base/Format.h"

GameObject* StateFirstLevelGunUi::lastBulb() const
{
    GameObject* bulb = belowLeftBar("attachBulb00");
    for (int i = 1; bulb && bulb->m_parent; ++i) {
        GameObject* next = live(bulb->m_parent->findChild(formatString("attachBulb%02d", i)));
        if (!next || drawnAt(next) == next)
            break;
        bulb = next;
    }
    return drawnAt(bulb);
}

void StateFirstLevelGunUi::enter()
{
    GameObject* bulb = lastBulb();
    if (!bulb)
        reportMissingTarget("attachBulb00");
    showBox("/templs/tutorial/firstLevelGunGui", bulb);
    anchorBoxTo("topCenter", 0.5f, 0, 0, 216);
}

void StateFirstLevelGunUi::update(float)
{
    // The box stays until the build is over. Entered with the level, before the display has lit
    // its bulbs, it points at the attach point until the bulb stands there.
    retarget(lastBulb());
}
