#pragma once

// Every way the game ends goes through endGame: its window closed or the options menu's Quit (once
// the frame loop has put its levels down), Cancel in a report's box, no window to draw in, a fatal
// error. What must be done before the process goes (the last try of the saves the save folder
// could not take) is registered here by the areas that need it, at start-up.
using GameEndStep = void (*)();
void atGameEnd(GameEndStep step);

// Runs the registered steps in the order they were registered. A step that ends the game again (a
// report's Cancel in the middle of the last try) ends it at once, without running them again.
void runGameEndSteps();

// The steps, then the process ends with status.
[[noreturn]] void endGame(int status);
