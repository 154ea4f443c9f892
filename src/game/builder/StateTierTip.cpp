#include "builder/StateTierTip.h"

#include "builder/CoShipBuilder.h"
#include "core/ComponentOf.h"
#include "ui/CoUiTarget.h"

void StateTierTip::enter()
{
    CoShipBuilder* b = builder();
    showBox("/templs/tutorial/tierTip", b ? live(b->m_infoBox.get()) : nullptr);
    anchorBoxTo("topCenter", 0.5f, 0, 0, 108);
}

void StateTierTip::update(float)
{
    // The tip points into the resource information, which the builder shows while the pointer
    // rests on the display: the tip goes once the pointer has left the display, for empty space or
    // for another object whose information then shows.
    auto* display = componentOf<CoUiTarget>(belowLeftBar("resourceDisplay"));
    if (builder() && !(display && display->m_hovered))
        exit(true);
}
