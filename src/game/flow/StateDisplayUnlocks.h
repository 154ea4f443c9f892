#pragma once
#include "flow/DirectorState.h"
#include "flow/UnlockInfo.h"

#include <string>
#include <vector>

class GameObject;

// Tells the player what the level unlocked, one message at a time: each new piece, then a gun
// slot more than the level before. Each "buildSelect" shows the next; after the last (or with
// none to show) the builder starts.
class StateDisplayUnlocks : public DirectorState {
public:
    void enter(DirectorState* previous) override;
    std::string name() const override { return "displayUnlocks"; }

    void showNext();
    void done();

    // The display text of an unlockable piece or material; "" for a name the table lacks.
    static std::string displayTextOf(const std::string& piece);

    std::vector<StrongPtr<UnlockInfo>> m_unlocks;
    int m_index = -1;
    StrongPtr<GameObject> m_display;
};
