#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"

#include <cstdint>
#include <set>

class CoFocusGroup;

// The pointer model of a screen: sits on the screen's root object with its focus group, finds in
// its think which target below it lies under the pointer, and turns "buildSelect" into presses
// and releases of targets. Answers only while its focus group is on top of the focus stack.
class CoUiDispatch : public Component {
    HV_COMPONENT(CoUiDispatch)
public:
    void start(int phase) override;
    void think(float dt) override;
    // Lets go of the objects it holds (its own object may be one of them) and of the killed
    // subscribers.
    void onKill() override;

    // "buildSelect": a press lands on the object under the pointer where it was pressed (hovered
    // from then on); the release goes to the object the press landed on, wherever the pointer is
    // by then.
    void onSelect(bool pressed);
    // "buildAlt": fires m_altEvent on press.
    void onAlt(bool pressed);

    CoFocusGroup* m_focusGroup = nullptr;
    StrongPtr<GoEventT<void()>> m_altEvent{new GoEventT<void()>};
    StrongPtr<GameObject> m_hoveredGo;
    StrongPtr<GameObject> m_pressedGo;

private:
    // The candidate's hit, or -1 when it cannot be tested (reported once, then skipped).
    int hitTest(GameObject* candidate, bool& inDefault, const Vec2& pointer, const Vec2& pointerInDefault);
    // Hovers the topmost target under the pointer (inputMouse).
    void updateHover();
    void setHovered(GameObject* go);

    // Candidates whose data error was reported, by object serial: each is reported once.
    std::set<uint64_t> m_reported;
};
using CoTemplCoUiDispatch = CoTemplOf<CoUiDispatch>;
