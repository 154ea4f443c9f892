#pragma once
// One-time set-up shared by the fuzzers: reports and log lines go nowhere (they would otherwise
// pile up in memory), and a mount table is built over a fresh temporary tree.
#include "fs/fileSystem.h"
#include "base/ErrorReport.h"
#include "base/Log.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz {

class NullLog : public LogImpl {
public:
    void log(const char*, const char*) override {}
};

// The tree's root folder; the install folder is <root>/bin/ and the save folder <root>/save.
inline const std::string& setUp()
{
    static const std::string root = [] {
        setLogImpl(StrongPtr<LogImpl>(new NullLog()));
        setErrorReportHook([](const std::string&, const std::string&) {});
        // Memory-backed when available: the exercises write files on every input.
        std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
        std::string tmpl = base + "/hvfuzz.XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        std::string dir = mkdtemp(buf.data());
        std::filesystem::create_directories(dir + "/bin");
        std::filesystem::create_directories(dir + "/save");
        fs::initMounts(dir + "/bin/", dir + "/save");
        static const std::string* const forCleanUp = new std::string(dir);
        std::atexit([] { std::filesystem::remove_all(*forCleanUp); });
        return dir;
    }();
    return root;
}

} // namespace fuzz
