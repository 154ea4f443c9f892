#pragma once
#include "flow/DirectorState.h"
#include "flow/ScreenPress.h"

class CoSpoolingText;
class GameObject;
class LevelScript;

// The level's dialogue, one script block at a time in a talking box with the speaker's head
// beside it; a "buildSelect" press speeds up a spooling line, or shows the next one once the line
// has stood whole long enough to read. Before the battle ("talky") it leads to the unlock
// messages; in end mode, after a won battle, to the level's closing cutscene and the level select.
// A replay skips it.
class StateTalky : public DirectorState {
public:
    explicit StateTalky(bool endMode) : m_endMode(endMode) {}

    void enter(DirectorState* previous) override;
    // A dialogue replaced before its end (a second end talk) takes its box with it.
    void exit(DirectorState* next) override;
    // Counts the time the line has stood whole.
    void update(float dt) override;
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
    // How the line on show takes the presses.
    ScreenPress m_press;

private:
    void killBox();
    // The typing text of the box on show, or null.
    CoSpoolingText* spool() const;
    // The speaker's head at its anchor in the box; a speaker without a head template is reported
    // and the line goes on without one.
    void addHead(const std::string& speaker);
};
