#pragma once
// The text of one of the game's own template files, for tests that load shipped data into their
// levels. The including test target defines HV_SOURCE_DIR.
#include <fstream>
#include <iterator>
#include <string>

inline std::string shippedFile(const std::string& relative)
{
    std::ifstream in(std::string(HV_SOURCE_DIR "/objects/") + relative);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
