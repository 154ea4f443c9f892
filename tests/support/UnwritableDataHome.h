#pragma once
// A save folder the game cannot write, whatever rights the caller runs with: the data home lies
// below a plain file in home, so that no folder can be made there. The data home to give the game.
#include <fstream>
#include <string>

inline std::string unwritableDataHome(const std::string& home)
{
    std::ofstream(home + "/file") << "a file where the game's data folder would be";
    return home + "/file/data";
}
