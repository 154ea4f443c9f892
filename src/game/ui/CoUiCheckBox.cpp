#include "ui/CoUiCheckBox.h"

#include "base/Format.h"
#include "base/Log.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/GoTempl.h"
#include "ui/CoUiButton.h"
#include "ui/CoUiTarget.h"

HV_DEFINE_COMPONENT(CoUiCheckBox)
{
    addProperty("templCheck", &CoUiCheckBox::setTemplCheck);
}

void CoUiCheckBox::setTemplCheck(GoTempl* templ)
{
    m_templCheck = templ;
}

void CoUiCheckBox::postStart(int phase)
{
    if (CoUiButton* button = m_owner->getComponentOrWarn<CoUiButton>())
        button->m_pressEvent->connect(m_owner, [this] { toggle(); });
    registerThinker(100.0f);
}

void CoUiCheckBox::think(float dt)
{
    if (m_refreshedOnce)
        return;
    m_refreshedOnce = true;
    refresh();
}

void CoUiCheckBox::onKill()
{
    releaseDeadHandlers(*m_changedEvent);
}

void CoUiCheckBox::toggle()
{
    StrongPtr<GameObject> self = holdWhileHandling(m_owner);
    m_checked = !m_checked;
    refresh();
    StrongPtr<GoEventT<void()>> event = m_changedEvent;
    event->fire();
}

void CoUiCheckBox::setChecked(bool checked)
{
    m_checked = checked;
    refresh();
}

void CoUiCheckBox::refresh()
{
    // Before initialisation the first think catches up; a killed box makes no more ticks.
    if (m_owner->m_state != GameObject::Initialised)
        return;
    // A tick killed from outside is no tick.
    if (m_tick && m_tick->isDestroyed())
        m_tick = nullptr;
    if (m_checked && !m_tick) {
        if (!m_templCheck) {
            if (!m_reportedNoTempl) {
                m_reportedNoTempl = true;
                reportError(formatString("Check box %s has no templCheck", m_owner->templName()));
            }
            return;
        }
        StrongPtr<GameObject> tick = m_templCheck->instantiateChild(m_owner, false);
        if (!tick)
            return;
        const Vec2 position = goPosition(m_owner->findChild("attachCheck"));
        if (CoPlacement* placement = componentOf<CoPlacement>(tick.get())) {
            // Made under an initialised object, the tick is not composed with it: it is placed
            // in the box's own render world by hand.
            if (CoPlacement* own = componentOf<CoPlacement>(m_owner))
                placement->m_spaceName = own->m_spaceName;
            placement->setTransform(makeTranslation(position));
        }
        logFormat("foo", "%s", position);
        tick->init();
        m_tick = tick;
    }
    if (m_checked)
        return;
    if (m_tick) {
        m_tick->kill();
        m_tick = nullptr;
    }
}
