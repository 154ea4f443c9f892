/*
 * On start, hands its own object as the cursor to the nearest target found walking up from it;
 * with none found, nothing happens.
 */
#include "ui/CoUiTargetCursor.h"

#include "core/ComponentOf.h"
#include "ui/CoUiTarget.h"

HV_DEFINE_COMPONENT(CoUiTargetCursor)
{
    requireComponent("uiTarget", &CoUiTargetCursor::m_uiTarget);
}

void CoUiTargetCursor::start(int phase)
{
    if (CoUiTarget* target = componentOf<CoUiTarget>(m_owner->findAncestorWithComponent(CoUiTarget::elementName())))
        target->setCursor(m_owner);
}
