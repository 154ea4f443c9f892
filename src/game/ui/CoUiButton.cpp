#include "ui/CoUiButton.h"

#include "core/AnimPlayParams.h"
#include "core/CoAnimator.h"
#include "platform/Sound.h"
#include "ui/CoUiTarget.h"

HV_DEFINE_COMPONENT(CoUiButton)
{
    requireComponent("uiTarget", &CoUiButton::m_uiTarget);
    requireComponent("animator", &CoUiButton::m_animator);
    addProperty("selected", &CoUiButton::m_selected);
    addProperty("dragButton", &CoUiButton::m_dragButton);
}

void playLoopingAnim(CoAnimator* animator, const std::string& name)
{
    if (!animator)
        return;
    StrongPtr<AnimPlayParams> request(new AnimPlayParams(name));
    request->loop = true;
    request->loopOverride = true;
    animator->m_play(request.get());
}

void CoUiButton::start(int phase)
{
    if (!m_uiTarget)
        m_uiTarget = m_owner->getComponentOrWarn<CoUiTarget>();
    if (m_uiTarget) {
        m_uiTarget->m_hoverEvent->connect(m_owner, [this](bool hovered) { onHover(hovered); });
        m_uiTarget->m_pressEvent->connect(m_owner, [this](bool pressed) { onPress(pressed); });
        m_uiTarget->m_focusEvent->connect(m_owner, [this](bool) {
            if (!m_disabled)
                updateAnim();
        });
    }
    updateAnim();
}

void CoUiButton::onKill()
{
    releaseDeadHandlers(*m_pressEvent);
    releaseDeadHandlers(*m_releaseEvent);
}

void CoUiButton::setDisabled(bool disabled)
{
    m_disabled = disabled;
    updateAnim();
}

void CoUiButton::updateAnim()
{
    if (!m_animator)
        return;
    const bool hovered = m_uiTarget && m_uiTarget->m_hovered;
    const bool pressed = m_uiTarget && m_uiTarget->m_pressed;
    // The answer Enter takes shows so at rest: a newcomer sees what the key will do.
    const bool focused = m_uiTarget && m_uiTarget->m_focused;
    const char* base = m_selected ? "selected" : focused ? "focused" : "idle";
    // Under the pointer and pressed it keeps its ring where its art has ringed looks for them;
    // without, the ringed rest look stands under the pointer and the plain pressed look pressed.
    const bool ringedHover = focused && m_animator->m_hasAnim("focusedHover");
    const bool ringedDepressed = focused && !m_selected && m_animator->m_hasAnim("focusedDepressed");
    const char* hover = m_selected ? "selected" : !focused ? "hover" : ringedHover ? "focusedHover" : "focused";
    const char* depressed = ringedDepressed ? "focusedDepressed" : "depressed";
    const char* name = base;
    if (m_disabled)
        name = "idle";
    else if (pressed)
        name = hovered ? depressed : base;
    else
        name = hovered ? hover : base;
    playLoopingAnim(m_animator, name);
}

void CoUiButton::onHover(bool)
{
    if (!m_disabled)
        updateAnim();
}

void CoUiButton::onPress(bool pressed)
{
    if (m_disabled)
        return;
    // The press handlers may kill the button's screen; the button finishes its handling first.
    StrongPtr<GameObject> self = holdWhileHandling(m_owner);
    updateAnim();
    if (m_dragButton) {
        if (pressed) {
            StrongPtr<GoEventT<void()>> event = m_pressEvent;
            event->fire();
            m_latched = true;
        } else if (m_latched) {
            StrongPtr<GoEventT<void()>> event = m_releaseEvent;
            event->fire();
            m_latched = false;
        }
        return;
    }
    // A click only where it is let go: a press that slid off takes nothing.
    if (pressed || (m_uiTarget && m_uiTarget->m_releasedOff))
        return;
    StrongPtr<GoEventT<void()>> event = m_pressEvent;
    event->fire();
    playSfx("buttonPress");
}
