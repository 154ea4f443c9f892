/*
 * Gives an object an input focus group at start phase 0: a new group pushed for the object, or,
 * for a fake group, whichever group is current. It also answers whether the group found on an
 * object's nearest screen has the focus.
 */
#include "ui/CoFocusGroup.h"

#include "core/ComponentOf.h"
#include "platform/InputFocusGroup.h"

HV_DEFINE_COMPONENT(CoFocusGroup)
{
    addStartPhase(0);
    addProperty("fake", &CoFocusGroup::m_fake);
}

void CoFocusGroup::onKill()
{
    m_group = nullptr;
}

void CoFocusGroup::start(int phase)
{
    if (m_fake) {
        // A fake group finding no current group pushes its own.
        if (InputFocusGroup* current = InputFocusGroup::current()) {
            m_group = current;
            return;
        }
    }
    // The group pushes itself on top of the stack and stays there until this object dies.
    m_group = new InputFocusGroup(m_owner);
}

bool CoFocusGroup::hasInput() const
{
    return m_group && m_group->hasFocus();
}

bool CoFocusGroup::screenHasInput(GameObject* go)
{
    GameObject* screen = go ? go->findAncestorWithComponent(elementName()) : nullptr;
    if (!screen || screen->isDestroyed())
        return false;
    auto* group = componentOf<CoFocusGroup>(screen);
    return group && group->hasInput();
}
