#include "builder/StateTierTip.h"

#include "builder/CoShipBuilder.h"

void StateTierTip::enter()
{
    CoShipBuilder* b = builder();
    showBox("/templs/tutorial/tierTip", b ? live(b->m_infoBox.get()) : nullptr);
    anchorBoxTo("topCenter", 0.5f, 0, 0, 108);
    holdInfoBox();
}

void StateTierTip::update(float)
{
    CoShipBuilder* b = builder();
    if (b && belowLeftBar("resourceDisplay") != b->m_infoSubject.get())
        exit(true);
}
