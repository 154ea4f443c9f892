#pragma once
#include "core/ComponentDecl.h"

#include <string>

class TutorialState;

// A level's builder tutorial: while the ship is being built it runs the chain of steps named by
// "tutorialName" ("firstLevel", "aim", "material" or "tier"), one step and one box at a time,
// and removes itself with its boxes once the build is over. A level already beaten when it was
// loaded gets no tutorial.
class CoTutorial : public Component {
    HV_COMPONENT(CoTutorial)
public:
    ~CoTutorial() override;

    void start(int phase) override;
    void think(float dt) override;
    // Lets go of the steps, which hold boxes and objects of the level.
    void onKill() override;

    // The first step of the named tutorial, or null for a name that is none of the four.
    static StrongPtr<TutorialState> firstState(const std::string& name);

    std::string m_tutorialName;
    // The step that is running.
    StrongPtr<TutorialState> m_state;
    // A step handed over by the running one, taken up at the next think.
    StrongPtr<TutorialState> m_nextState;

private:
    // An unknown name was reported: the tutorial stays idle.
    bool m_invalid = false;
};
using CoTemplCoTutorial = CoTemplOf<CoTutorial>;
