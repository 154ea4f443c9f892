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
    runGameEndSteps();
    std::fflush(nullptr);
    std::exit(status);
}
