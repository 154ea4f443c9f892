#pragma once
#include "core/ComponentDecl.h"

#include <string>

class TutorialState;

// A level's builder tutorial: while the ship is being built it runs the chain of steps named by
// "tutorialName" ("firstLevel", "aim", "material" or "tier"), one step and one box at a time,
// and removes itself with its boxes once the build is over. A level already beaten when it was
// loaded gets no tutorial. The steps a player has answered stay answered for the rest of the
// game's run: when the level is played again (Try again, or entered anew from the level select)
// the chain goes on from the first step not answered, so no question comes back once answered.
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
    // The running step was answered: next (null after the chain's last step) is taken up at the
    // next think, and the level remembers one more answered step.
    void handOver(StrongPtr<TutorialState> next);
    // How many steps of the level's chain, by the level's key, the player has answered in this
    // run of the game.
    static int answeredSteps(const std::string& levelKey);
    // Forgets every answered step (a new game, as far as the tutorials go).
    static void forgetAnswered();

    std::string m_tutorialName;
    // The step that is running.
    StrongPtr<TutorialState> m_state;
    // A step handed over by the running one, taken up at the next think.
    StrongPtr<TutorialState> m_nextState;

private:
    // An unknown name was reported: the tutorial stays idle.
    bool m_invalid = false;
    // The key of the level whose answers the tutorial keeps (empty: none are kept).
    std::string m_levelKey;
    // Steps answered before this level began, and since.
    int m_answered = 0;
    // Every step of the chain was answered before: nothing is shown.
    bool m_done = false;
};
using CoTemplCoTutorial = CoTemplOf<CoTutorial>;
