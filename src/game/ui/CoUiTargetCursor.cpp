#include "ui/CoUiTargetCursor.h"

#include "core/ComponentOf.h"
#include "ui/CoUiTarget.h"

HV_DEFINE_COMPONENT(CoUiTargetCursor)
{
    requireComponent("uiTarget", &CoUiTargetCursor::m_uiTarget);
}

void CoUiTargetCursor::start(int phase)
{
    for (GameObject* go = m_owner; go; go = go->m_parent) {
        if (CoUiTarget* target = componentOf<CoUiTarget>(go)) {
            target->setCursor(m_owner);
            return;
        }
    }
}
