#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"

class CoAnimator;
class CoUiTarget;

// A button on a pointer target: shows the target's hover and press state through the looks
// "idle", "hover", "depressed" and "selected" ("focused" while its screen's keys take it, and
// "focusedHover" and "focusedDepressed" under the pointer and pressed where the art has them), and
// raises its own events. A plain
// button fires m_pressEvent on the release of a press that landed on it when the press ends on it
// too (a click; one slid off takes nothing), and plays "buttonPress"; a drag button fires
// m_pressEvent when the press lands and m_releaseEvent when it ends, wherever it ends.
class CoUiButton : public Component {
    HV_COMPONENT(CoUiButton)
public:
    void start(int phase) override;

    // Lets go of the killed subscribers.
    void onKill() override;

    void setDisabled(bool disabled);
    // Queues the look of the current state (looping); game code calls it after writing m_selected.
    void updateAnim();
    void onHover(bool hovered);
    void onPress(bool pressed);

    CoUiTarget* m_uiTarget = nullptr;
    CoAnimator* m_animator = nullptr;
    StrongPtr<GoEventT<void()>> m_pressEvent{new GoEventT<void()>};
    StrongPtr<GoEventT<void()>> m_releaseEvent{new GoEventT<void()>};
    bool m_selected = false;
    bool m_dragButton = false;
    bool m_disabled = false;
    // A drag button has fired its press event and not yet its release event.
    bool m_latched = false;
};
using CoTemplCoUiButton = CoTemplOf<CoUiButton>;

// Queues a looping animation of that name on the animator (none: nothing happens).
void playLoopingAnim(CoAnimator* animator, const std::string& name);
