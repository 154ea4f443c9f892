#pragma once
#include "core/ComponentDecl.h"

#include <deque>

// The screen after a won battle: labels the two medal lines, shows the material, gun and level
// medals of the result and the new-best label, then reveals its parts one after another, each
// reveal with a camera shake and a whack. Its go button starts the level's closing dialogue.
class CoUiVictoryMenu : public Component {
    HV_COMPONENT(CoUiVictoryMenu)
public:
    // One part still hidden and the seconds left before it shows. The part is not kept alive by
    // the queue: a part killed or freed before its turn is passed over.
    struct RevealStep {
        WeakPtr<GameObject> object;
        float delay = 0;
    };

    void start(int phase) override;
    // Spends the frame's time (all of it at once while "buildSelect" is held) on the queue.
    void think(float dt) override;

    void onGo();

    std::deque<RevealStep> m_revealQueue;
    // Written by the level logic before the menu starts.
    bool m_isNewBest = false;

private:
    void showGrades();
};
using CoTemplCoUiVictoryMenu = CoTemplOf<CoUiVictoryMenu>;
