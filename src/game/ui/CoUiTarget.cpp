/*
 * Keeps a pointer target's cursor object and lets go of killed subscribers when the target dies.
 */
#include "ui/CoUiTarget.h"

#include "platform/Cursor.h"

HV_DEFINE_COMPONENT(CoUiTarget) {}

void CoUiTarget::onKill()
{
    releaseDeadHandlers(*m_hoverEvent);
    releaseDeadHandlers(*m_pressEvent);
    releaseDeadHandlers(*m_focusEvent);
    m_cursor = nullptr;
}

void CoUiTarget::setCursor(GameObject* cursor)
{
    // Setting the same cursor again keeps it and its activity; a different one kills the old and
    // takes over its activity.
    bool wasActive = false;
    if (m_cursor && m_cursor.get() != cursor) {
        wasActive = m_cursor->isActiveInTree();
        m_cursor->kill();
    } else if (m_cursor) {
        wasActive = m_cursor->isActiveInTree();
    }
    m_cursor = cursor;
    if (!cursor)
        return;
    cursor->setActive(wasActive);
    pushCursorGo(cursor);
}
