// The newcomer's curve within a world: each of its levels is won clearly less often than the one
// before it, by the shares its levels' curve entries wrote (NewcomerCurveTest.cpp). One CTest
// entry per world; HV_CURVE_LEVELS names its levels in order ("2-1,2-2,2-3"), HV_CURVE_SHARES the
// folder of their shares. CTest runs the levels' entries first and leaves this one not run when one
// of them failed. A share older than this program or than the game's data is refused: it was not
// measured on them.
#include "NewcomerCurveShares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace sfs = std::filesystem;

// The latest change to the files under the folder.
sfs::file_time_type newestUnder(const sfs::path& folder)
{
    sfs::file_time_type newest = sfs::file_time_type::min();
    for (const sfs::directory_entry& e : sfs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            newest = std::max(newest, e.last_write_time());
    return newest;
}

// Which levels the order check faults, for shares a world could hand it.
TEST(NewcomerCurveOrderFaults, FaultsEachLevelNotClearlyHarderThanTheOneBefore)
{
    using newcomercurve::Share;
    struct Case {
        const char* what;
        std::vector<Share> world;
        std::vector<std::string> faulted;
    };
    const std::vector<Case> cases = {
        {"steps of more than a tenth", {{"2-1", "a", 26, 40}, {"2-2", "b", 20, 40}, {"2-3", "c", 12, 40}}, {}},
        // 0.35 less a tenth comes to a hair under 0.25 in floating point, and 0.15 less a tenth to a
        // hair under 0.05: a step of exactly a tenth is still a step.
        {"steps of exactly a tenth", {{"2-1", "a", 7, 20}, {"2-2", "b", 5, 20}, {"2-3", "c", 3, 20}, {"2-4", "d", 1, 20}}, {}},
        {"a step just short of a tenth", {{"2-1", "a", 140, 200}, {"2-2", "b", 121, 200}}, {"2-2"}},
        {"the last level as easy as the one before", {{"2-1", "a", 30, 40}, {"2-2", "b", 20, 40}, {"2-3", "c", 20, 40}}, {"2-3"}},
        {"a level easier than the one before", {{"1-1", "a", 40, 40}, {"1-2", "b", 12, 40}, {"1-3", "c", 24, 40}}, {"1-3"}},
        {"levels of different sample sizes", {{"1-1", "a", 40, 40}, {"1-2", "b", 37, 40}, {"1-3", "c", 5, 10}}, {"1-2"}},
        {"a world of one level", {{"1-1", "a", 3, 40}}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> faulted;
        for (const std::string& fault : newcomercurve::orderFaults(c.world))
            faulted.push_back(fault.substr(0, fault.find(' ')));
        EXPECT_EQ(faulted, c.faulted) << c.what;
    }
}

TEST(NewcomerCurveOrder, EachLevelOfTheWorldIsWonLessOftenThanTheOneBefore)
{
    const char* levelsText = std::getenv("HV_CURVE_LEVELS");
    const char* folder = std::getenv("HV_CURVE_SHARES");
    ASSERT_TRUE(levelsText && folder) << "HV_CURVE_LEVELS and HV_CURVE_SHARES name the world's levels and their shares";
    std::vector<std::string> levels;
    std::stringstream all(levelsText);
    for (std::string level; std::getline(all, level, ',');)
        levels.push_back(level);
    ASSERT_GE(levels.size(), 2u) << "a world of one level has no order";

    // What the shares must be newer than: this program (the curve entries' too) and the data.
    const sfs::file_time_type program = sfs::last_write_time("/proc/self/exe");
    const sfs::file_time_type data =
        std::max(newestUnder(sfs::path(HV_SOURCE_DIR) / "objects"), newestUnder(sfs::path(HV_SOURCE_DIR) / "assets"));
    std::vector<newcomercurve::Share> world;
    for (const std::string& level : levels) {
        const std::optional<newcomercurve::Share> s = newcomercurve::readShare(folder, level);
        ASSERT_TRUE(s) << level << ": no share in " << newcomercurve::shareFile(folder, level) << " (its curve entry did not run)";
        const sfs::file_time_type written = sfs::last_write_time(newcomercurve::shareFile(folder, level));
        ASSERT_GE(written, program) << level << ": its share is older than the program, which was built again since";
        ASSERT_GE(written, data) << level << ": its share is older than the game's data, which changed since";
        world.push_back(*s);
    }
    std::printf("%s\n", newcomercurve::orderLine(world).c_str());
    for (const std::string& fault : newcomercurve::orderFaults(world))
        ADD_FAILURE() << fault;
}

} // namespace
