#include "base/GameEnd.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<GameEndStep>& steps()
{
    static std::vector<GameEndStep> s;
    return s;
}

// Set while the steps run: a step that ends the game again ends it without them.
bool s_running = false;

} // namespace

void atGameEnd(GameEndStep step)
{
    steps().push_back(step);
}

void runGameEndSteps()
{
    if (s_running)
        return;
    s_running = true;
    for (GameEndStep step : steps())
        step();
    s_running = false;
}

void endGame(int status)
{
    // An end met while the game ends (a step's, or the display lost under exit's own clean-up)
    // ends the process where it stands: the steps have run, and exit must not run twice.
    static bool s_ending = false;
    if (s_ending) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    s_ending = true;
    runGameEndSteps();
    std::fflush(nullptr);
    std::exit(status);
}
