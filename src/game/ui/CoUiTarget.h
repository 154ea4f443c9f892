#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"

// Marks an object as something the pointer can hover and press. Only a dispatcher (CoUiDispatch)
// writes the flags and fires the events; widgets and game code subscribe and read.
class CoUiTarget : public Component {
    HV_COMPONENT(CoUiTarget)
public:
    // Replaces the cursor object: the old one is killed and the new one takes its activity (a
    // first cursor starts inactive); the new one is registered as a game cursor.
    void setCursor(GameObject* cursor);
    // Lets go of the killed subscribers and of the cursor object.
    void onKill() override;

    // True when the object becomes lit by a dispatcher's pointer (m_hovered), false when it stops.
    StrongPtr<GoEventT<void(bool)>> m_hoverEvent{new GoEventT<void(bool)>};
    // True when a "buildSelect" press lands on the object, false when that press ends (wherever
    // the pointer is then: see m_releasedOff).
    StrongPtr<GoEventT<void(bool)>> m_pressEvent{new GoEventT<void(bool)>};
    // True when the object becomes the answer its screen's keys take while that screen has the
    // input (m_focused), false when it stops being it.
    StrongPtr<GoEventT<void(bool)>> m_focusEvent{new GoEventT<void(bool)>};
    // Lit by the pointer: the object under it, or while a press of the mouse is held only the
    // pressed object, and that only while the pointer is on it.
    bool m_hovered = false;
    bool m_pressed = false;
    // While the press event fires with false: the press ends off the object (it slid off before
    // it was let go, or another screen took the input meanwhile), so a button takes nothing; a
    // drag's end and a tool's release still come.
    bool m_releasedOff = false;
    // The answer its dispatcher's keys take (its "focus"), ringed while that screen has the input;
    // set when the dispatcher starts, before the widgets below it start, so that they show it from
    // the first look.
    bool m_focused = false;
    // Active only while the target is hovered.
    StrongPtr<GameObject> m_cursor;
};
using CoTemplCoUiTarget = CoTemplOf<CoUiTarget>;

// Keeps a widget's object alive while its handling runs: a handler may kill the screen it sits
// on (a close button kills its menu) and drop the last outside reference. An object nobody holds
// is left to its maker.
inline StrongPtr<GameObject> holdWhileHandling(GameObject* go)
{
    return go && go->refCount() > 0 ? StrongPtr<GameObject>(go) : StrongPtr<GameObject>();
}

// A handler holds its subscriber, and an event of a widget is usually subscribed to by the
// widget's own object or by the screen that holds it: once the subscriber is killed its handlers
// let it go, or the object would keep itself alive through its own event. The event drops them
// when it next fires (also when that is the fire under way).
template <class Sig>
void releaseDeadHandlers(GoEventT<Sig>& event)
{
    for (auto& handler : event.m_handlers)
        if (handler && handler->m_owner && handler->m_owner->isDestroyed())
            handler->m_owner = nullptr;
}
