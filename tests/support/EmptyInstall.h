#pragma once
// A folder of the test's own (removed however the test ends) with an install folder without data,
// over which the game gets no further than its window (it ends soon after, for want of its
// shaders), and its log's path.
#include "support/GameWindow.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace gamewindow {

struct EmptyInstall {
    EmptyInstall() : home(madeHome()), logPath(home + "/out.log"), install(home + "/install/"), cleanup{{home}}
    {
        std::filesystem::create_directories(install);
    }
    static std::string madeHome()
    {
        char tmpl[] = "/tmp/hvEmptyInstallXXXXXX";
        return mkdtemp(tmpl);
    }
    const std::string home, logPath, install;
    RemoveOnExit cleanup;
};

} // namespace gamewindow
