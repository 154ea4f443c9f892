#pragma once
#include "flow/DirectorState.h"
#include "flow/ScreenPress.h"
#include "flow/UnlockInfo.h"

#include <string>
#include <vector>

class GameObject;

// Tells the player what the level unlocked, one message at a time: each new piece, then a gun
// slot more than the level before, each message once (the progress keeps which were shown). A
// "buildSelect" press shows the next once the message has been up long enough to read; after the
// last (or with none to show) the builder starts.
class StateDisplayUnlocks : public DirectorState {
public:
    void enter(DirectorState* previous) override;
    void update(float dt) override { m_press.pass(dt); }
    std::string name() const override { return "displayUnlocks"; }

    // The "buildSelect" press of a message: the next one, unless it came too soon to read this.
    void onPressed();
    void showNext();
    void done();

    // The display text of an unlockable piece or material; "" for a name the table lacks.
    static std::string displayTextOf(const std::string& piece);

    std::vector<StrongPtr<UnlockInfo>> m_unlocks;
    int m_index = -1;
    StrongPtr<GameObject> m_display;
    // How the message on show takes the presses.
    ScreenPress m_press;
};
