#pragma once
#include "core/ComponentDecl.h"

class InputFocusGroup;

// A screen's own input focus group: the screen's handlers register in it, and its pointer
// dispatcher answers only while it is on top of the focus stack. Made in start phase 0, before
// any phase-2 start of the same object or of the objects initialised after it. A "fake" group
// shares whatever group is current at its start instead of pushing one, so its object answers
// together with the screen below.
class CoFocusGroup : public Component {
    HV_COMPONENT(CoFocusGroup)
public:
    void start(int phase) override;
    // The group holds its owner object: once that is killed the group is no longer needed here.
    void onKill() override;

    // Whether this group is on top of the focus stack: its screen has the input.
    bool hasInput() const;
    // Whether the screen the object belongs to has the input: the focus group on the object, or
    // on its nearest ancestor with one, is on top of the focus stack. Whatever answers the pointer
    // on a screen (a light, a tooltip, a press, a drag, a pan of the view) asks this first: a
    // screen under a box or menu waits for its answer, and the pointer is the top one's. An
    // object of no screen, or of a killed one, has no input.
    static bool screenHasInput(GameObject* go);

    // Set at start: pushed by this component, or the shared current one.
    StrongPtr<InputFocusGroup> m_group;
    bool m_fake = false;
};
using CoTemplCoFocusGroup = CoTemplOf<CoFocusGroup>;
