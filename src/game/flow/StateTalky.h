#pragma once
#include "flow/DirectorState.h"

class GameObject;
class LevelScript;

// The level's dialogue, one script block at a time in a talking box with the speaker's head
// beside it; each "buildSelect" press speeds up a spooling line or shows the next one. Before the
// battle ("talky") it leads to the unlock messages; in end mode, after a won battle, to the level's
// closing cutscene and the level select. A replay skips it.
class StateTalky : public DirectorState {
public:
    explicit StateTalky(bool endMode) : m_endMode(endMode) {}

    void enter(DirectorState* previous) override;
    // A dialogue replaced before its end (a second end talk) takes its box with it.
    void exit(DirectorState* next) override;
    void update(float) override {}
    // The end dialogue has no name: only CoDirector::startEndTalk makes it.
    std::string name() const override { return m_endMode ? "" : "talky"; }

    void showLine();
    void nextLine();
    void onBoxPressed();
    void finish();

    StrongPtr<GameObject> m_box;
    StrongPtr<GameObject> m_level;
    StrongPtr<LevelScript> m_script;
    int m_line = 0;
    bool m_endMode = false;

private:
    void killBox();
    // The speaker's head at its anchor in the box; a speaker without a head template is reported
    // and the line goes on without one.
    void addHead(const std::string& speaker);
};
