#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"

#include <cstdint>
#include <set>
#include <string>

class CoFocusGroup;

// The pointer model of a screen: sits on the screen's root object with its focus group, finds in
// its think which target below it lies under the pointer, and turns "buildSelect" into presses
// and releases of targets. Answers only while its focus group is on top of the focus stack; under
// another screen it lights nothing, and lights what lies under the pointer again once on top.
//
// A press of the mouse is a click only where it is let go: the release goes to the pressed target
// wherever the pointer is, but off it (slid off, not slid back) it takes nothing. While it is held
// only the pressed target lights, and only while the pointer is on it.
//
// A box or menu may name, among the targets below it, the answer its keys take ("focus": the
// keys bound to "buildSelect", Enter among them, press and release it wherever the pointer is,
// and it shows the look "focused" while the screen has the input) and its cancel ("cancel": a
// press of "buildStartMenu", Esc, clicks it). A key presses no other button: a screen without a
// focus takes a key as the mouse's button only on what is no button (the builder's build space,
// where the grab tool takes pieces). Such a screen logs under "ui" when it opens, each answer
// taken and how, each press let go off its answer, and when it closes; a button held to act (a
// drag button: the level select's arrows) is told taken on its press, and its release as the end
// of its hold, wherever it is let go.
class CoUiDispatch : public Component {
    HV_COMPONENT(CoUiDispatch)
public:
    void start(int phase) override;
    void think(float dt) override;
    // Lets go of the objects it holds (its own object may be one of them) and of the killed
    // subscribers.
    void onKill() override;

    // "buildSelect": a press of the mouse lands on the object under the pointer where it was
    // pressed, one of a key on the focus when the screen names one (else on what lies under the
    // pointer unless that is a button); the release goes to the object the press of the same
    // source (a key, the mouse) landed on, and from the mouse is taken only when the pointer is
    // on that object then (never when it was let go on a box the game showed). A press queued
    // before another screen took the input is let go.
    void onSelect(bool pressed);
    // "buildAlt": fires m_altEvent on press.
    void onAlt(bool pressed);
    // The topmost active target below this screen under a pointer in "ui" units (lit or not, the
    // screen's focus aside), or null; it changes nothing but the reports of broken candidates.
    GameObject* targetAt(const Vec2& pointer);
    // "buildStartMenu" of a screen with a cancel: a click on it.
    void onCancel();

    CoFocusGroup* m_focusGroup = nullptr;
    StrongPtr<GoEventT<void()>> m_altEvent{new GoEventT<void()>};
    // The topmost target under the pointer, as of the last think or press (lit or not).
    StrongPtr<GameObject> m_hoveredGo;
    // The target whose m_hovered is set: m_hoveredGo, but while the mouse holds a press only the
    // pressed target.
    StrongPtr<GameObject> m_litGo;
    // What the mouse's press, and a key's, landed on, each until its own release.
    StrongPtr<GameObject> m_pressedGo;
    StrongPtr<GameObject> m_keyPressedGo;
    // A press of the mouse is held (landed on a target or not).
    bool m_mouseHeld = false;
    // Names of descendants with a uiTarget (properties "focus" and "cancel"); empty: none.
    std::string m_focus;
    std::string m_cancel;
    StrongPtr<GameObject> m_focusGo;
    StrongPtr<GameObject> m_cancelGo;

private:
    bool hasFocus() const;
    // A screen that names a focus or a cancel: it tells its answers.
    bool isBox() const { return !m_focus.empty() || !m_cancel.empty(); }
    // The named answer below this object, with its target; null after a report.
    GameObject* findAnswer(const std::string& name, const char* role);
    // Tells the log that an answer (a button) of a box was taken, and how, or let go off it.
    void tellAnswer(GameObject* answer, const char* how, bool taken);
    // Ends a press of the object: taken, a click; else it ends off the object and takes nothing.
    // how: for the log ("click", "key", "cancel"); null tells nothing.
    void endPress(const StrongPtr<GameObject>& go, bool taken, const char* how);
    // Ends the mouse's press held here, taking nothing: its release went to another screen.
    // False when that closed this screen.
    bool endStrayMousePress();
    // Rings the focus, or not: only the screen with the input shows what its keys take.
    void showFocus(bool on);
    // The candidate's hit, or -1 when it cannot be tested (reported once, then skipped).
    int hitTest(GameObject* candidate, bool& inDefault, const Vec2& pointer, const Vec2& pointerInDefault);
    // Finds the topmost target under the pointer (inputMouse), then lights what it may.
    void updateHover();
    void updateLit();
    void setLit(GameObject* go);

    // Candidates whose data error was reported, by object serial: each is reported once.
    std::set<uint64_t> m_reported;
};
using CoTemplCoUiDispatch = CoTemplOf<CoUiDispatch>;
