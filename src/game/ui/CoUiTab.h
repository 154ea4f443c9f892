#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"

class CoAnimator;
class CoUiTarget;

// A sticky tab on a pointer target: the first click selects it for good; until then it shows
// "hover" while hovered and "idle" otherwise, afterwards always "selected". Every click (a press
// let go on the tab, as a button takes it) fires m_selectEvent; a press that slid off takes
// nothing.
class CoUiTab : public Component {
    HV_COMPONENT(CoUiTab)
public:
    // Connects to the target; no look is queued here.
    void start(int phase) override;

    // Lets go of the killed subscribers.
    void onKill() override;

    void updateAnim();
    void onHover(bool hovered);
    void onPress(bool pressed);

    CoUiTarget* m_uiTarget = nullptr;
    CoAnimator* m_animator = nullptr;
    StrongPtr<GoEventT<void()>> m_selectEvent{new GoEventT<void()>};
    bool m_selected = false;
};
using CoTemplCoUiTab = CoTemplOf<CoUiTab>;
