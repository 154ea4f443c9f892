/*
 * Connects the sibling button's press to a change of the director's state to "battleIntro". The
 * handler holds only a weak pointer, so a press that arrives after this component is gone does
 * nothing.
 */
#include "builder/CoBuilderHudButtonGo.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "flow/CoDirector.h"
#include "ui/CoUiButton.h"

HV_DEFINE_COMPONENT(CoBuilderHudButtonGo)
{
    requireComponent("uiButton", &CoBuilderHudButtonGo::m_uiButton);
}

void CoBuilderHudButtonGo::start(int)
{
    if (!m_uiButton) {
        reportError(formatString("Go button %s has no uiButton", m_owner ? m_owner->templName() : std::string()));
        return;
    }
    WeakPtr<CoBuilderHudButtonGo> self(this);
    // The subscription ends when this object is killed.
    m_uiButton->m_pressEvent->connect(m_owner, [self]() {
        if (CoBuilderHudButtonGo* go = self.get())
            go->onPressed();
    });
}

void CoBuilderHudButtonGo::onPressed()
{
    CoDirector::changeState(env(), "battleIntro");
}
