#pragma once
// The inputs a fuzz-regression test replays: every file of the given folders, in name order.
// Hidden files (the marker that keeps a folder with no crash inputs yet in git) are not inputs.
// A missing or unreadable folder fails the test: a moved folder must not turn the test into one
// that replays nothing and passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

struct FuzzInput {
    std::filesystem::path path;
    std::string bytes;
};

inline std::vector<FuzzInput> fuzzInputs(std::initializer_list<std::string> folders)
{
    std::vector<FuzzInput> inputs;
    for (const std::string& folder : folders) {
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(folder, error))
            if (e.is_regular_file() && e.path().filename().string().front() != '.')
                files.push_back(e.path());
        if (error) {
            ADD_FAILURE() << "fuzz input folder " << folder << ": " << error.message();
            continue;
        }
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& path : files) {
            std::ifstream in(path, std::ios::binary);
            inputs.push_back({path, std::string(std::istreambuf_iterator<char>(in), {})});
        }
    }
    return inputs;
}
