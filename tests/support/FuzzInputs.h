#pragma once
// The inputs a fuzz-regression test replays: every file of the given folders, in name order.
// Hidden files (the marker that keeps a folder with no crash inputs yet in git) are not inputs.
// A missing or unreadable folder fails the test: a moved folder must not turn the test into one
// that replays nothing and passes.
#include "support/FuzzInputBound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

struct FuzzInput {
    std::filesystem::path path;
    std::string bytes;
    // The bytes as an exercise takes them.
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(bytes.data()); }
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

// Replays every input of the folders through the exercise, each traced by its path and held to a
// fuzzer's bounds of time and memory.
inline void replayFuzzInputs(std::initializer_list<std::string> folders,
                             const std::function<void(const FuzzInput&)>& exercise)
{
    for (const FuzzInput& input : fuzzInputs(folders)) {
        SCOPED_TRACE(input.path.string());
        FuzzInputBound bound(input.path.string());
        exercise(input);
    }
}
