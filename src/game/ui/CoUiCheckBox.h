#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"

class GoTempl;

// Makes the sibling button a check box: each click flips the checked state, makes or kills the
// tick object (from "templCheck", placed at the child "attachCheck") and fires m_changedEvent.
class CoUiCheckBox : public Component {
    HV_COMPONENT(CoUiCheckBox)
public:
    // After the children are initialised: connects to the button, then starts thinking.
    void postStart(int phase) override;
    // The first think makes the tick of a state set before the box was initialised.
    void think(float dt) override;

    // Lets go of the killed subscribers.
    void onKill() override;

    // Flips the state, refreshes, then fires m_changedEvent.
    void toggle();
    // Brings the tick in line with m_checked; does nothing before the box is initialised.
    void refresh();
    // Without the event.
    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }
    void setTemplCheck(GoTempl* templ);

    StrongPtr<GoTempl> m_templCheck;
    StrongPtr<GoEventT<void()>> m_changedEvent{new GoEventT<void()>};
    StrongPtr<GameObject> m_tick;
    bool m_refreshedOnce = false;
    bool m_checked = false;

private:
    bool m_reportedNoTempl = false;
};
using CoTemplCoUiCheckBox = CoTemplOf<CoUiCheckBox>;
