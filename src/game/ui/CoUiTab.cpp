/*
 * Drives a tab's look and its select event from its pointer target's hover and press events, which
 * start connects. A hover change only replays the look; a press released on the tab marks it
 * selected for good, replays the look and fires the select event.
 */
#include "ui/CoUiTab.h"

#include "core/CoAnimator.h"
#include "ui/CoUiButton.h"
#include "ui/CoUiTarget.h"

HV_DEFINE_COMPONENT(CoUiTab)
{
    requireComponent("uiTarget", &CoUiTab::m_uiTarget);
    requireComponent("animator", &CoUiTab::m_animator);
}

void CoUiTab::start(int phase)
{
    if (!m_uiTarget)
        m_uiTarget = m_owner->getComponentOrWarn<CoUiTarget>();
    if (!m_uiTarget)
        return;
    m_uiTarget->m_hoverEvent->connect(m_owner, [this](bool hovered) { onHover(hovered); });
    m_uiTarget->m_pressEvent->connect(m_owner, [this](bool pressed) { onPress(pressed); });
}

void CoUiTab::onKill()
{
    releaseDeadHandlers(*m_selectEvent);
}

void CoUiTab::updateAnim()
{
    if (!m_animator)
        return;
    // Selected outranks hover: once m_selected is set, the tab shows "selected" whatever the
    // pointer does.
    const char* name = m_selected ? "selected" : (m_uiTarget && m_uiTarget->m_hovered ? "hover" : "idle");
    playLoopingAnim(m_animator, name);
}

void CoUiTab::onHover(bool)
{
    updateAnim();
}

void CoUiTab::onPress(bool pressed)
{
    // Taken as a button is: by a press let go on it, not one that slid off.
    if (pressed || (m_uiTarget && m_uiTarget->m_releasedOff))
        return;
    StrongPtr<GameObject> self = holdWhileHandling(m_owner);
    m_selected = true;
    updateAnim();
    // The local copy keeps the event alive while it fires, even if a handler kills this tab.
    StrongPtr<GoEventT<void()>> event = m_selectEvent;
    event->fire();
}
