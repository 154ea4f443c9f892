// The saves the save folder could not take: each file reads as its last save, its folder lists it
// (a folder the disk lacks included), by every name that reaches it, until the first write into
// the save folder that succeeds writes them all, or the clock's next try, or the last one as the
// game ends; one that still cannot be written stays held.
#include "base/GameEnd.h"
#include "fs/FsTestTree.h"
#include "fs/HeldSaves.h"
#include "fs/MountImplFopen.h"
#include "fs/UnsavedFiles.h"
#include "fs/fileSystem.h"
#include "support/ErrorCapture.h"
#include "support/FileSizeLimit.h"
#include "support/LogRecorder.h"
#include "support/RefusingMount.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

std::string readWhole(const std::string& path)
{
    fs::OpenOpts opts(path);
    opts.m_reportErrors = false;
    std::string bytes;
    return fs::readFile(opts, bytes) ? bytes : std::string("<none>");
}

std::vector<std::string> globbed(const std::string& folder)
{
    std::vector<fs::GlobRet> found;
    fs::glob(folder, "", &found);
    std::vector<std::string> out;
    for (const fs::GlobRet& f : found)
        out.push_back(f.m_dir + f.m_name);
    return out;
}

TEST(HeldSaves, ASaveTheFolderRefusesReadsAsItselfUntilAWriteThereSucceeds)
{
    FsTestTree tree;
    tree.put("save/progress/old.xml", "on the disk");
    StrongPtr<RefusingMount> refusing(new RefusingMount(tree.save()));
    refusing->m_readOnly = true;
    fs::mount("/save", refusing);
    ErrorCapture errors;

    const struct {
        const char* what;
        const char* written;
        const char* read;
        const char* bytes;
    } saves[] = {
        {"a file the disk has", "/save/progress/old.xml", "/save/progress/old.xml", "the run's"},
        {"the same file saved again", "/save/progress/old.xml", "/save/progress/old.xml", "the run's, later"},
        {"a file in folders the disk lacks", "/save/ships/one/ship.xml", "/save/ships/one/ship.xml", "a ship"},
        {"a file reached through a link", "/config/config.xml", "/save/config/config.xml", "settings"},
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.what);
        EXPECT_FALSE(fs::writeSave(s.written, s.bytes));
        EXPECT_TRUE(fs::isHeld(s.read));
        EXPECT_EQ(readWhole(s.read), s.bytes);
        EXPECT_NE(fs::modTime(s.read), 0);
    }
    EXPECT_EQ(tree.get("save/progress/old.xml"), "on the disk");
    EXPECT_FALSE(tree.exists("save/ships"));
    EXPECT_EQ(globbed("/save/ships"), std::vector<std::string>{"/one/ship.xml"});
    EXPECT_EQ(globbed("/save/progress"), std::vector<std::string>{"/old.xml"});
    // The game's own files are not the player's: a write refused there is not held.
    StrongPtr<RefusingMount> install(new RefusingMount(tree.install()));
    install->m_readOnly = true;
    fs::mount("/root", install);
    {
        ErrorCapture gameFiles;
        EXPECT_FALSE(fs::writeSave("/root/data/x.xml", "data"));
        EXPECT_EQ(gameFiles.count(), 1u);
    }
    EXPECT_FALSE(fs::isHeld("/root/data/x.xml"));
    EXPECT_EQ(readWhole("/root/data/x.xml"), "<none>");
    // A held file removed is gone, held or not.
    EXPECT_FALSE(fs::writeSave("/save/gone.xml", "never"));
    fs::remove("/save/gone.xml");
    EXPECT_FALSE(fs::isHeld("/save/gone.xml"));
    EXPECT_EQ(readWhole("/save/gone.xml"), "<none>");

    // The folder takes writes again: the first save written there writes the others too.
    fs::mount("/save", new fs::MountImplFopen(tree.save()));
    EXPECT_TRUE(fs::writeSave("/save/other.xml", "other"));
    EXPECT_EQ(tree.get("save/progress/old.xml"), "the run's, later");
    EXPECT_EQ(tree.get("save/ships/one/ship.xml"), "a ship");
    EXPECT_EQ(tree.get("save/config/config.xml"), "settings");
    EXPECT_FALSE(tree.exists("save/gone.xml"));
    for (const auto& s : saves)
        EXPECT_FALSE(fs::isHeld(s.read)) << s.what;
    // Saves fail for the player's eyes elsewhere: the file system itself shows none.
    EXPECT_EQ(errors.count(), 0u) << ::testing::PrintToString(errors.messages());
}

// A folder standing where a file belongs fails that file's every write: it stays held while
// other saves are written, and is written once the folder is gone.
TEST(HeldSaves, OneThatStillCannotBeWrittenStaysHeld)
{
    FsTestTree tree;
    std::filesystem::create_directories(tree.save() + "/ship/ship.xml/inside");
    ErrorCapture errors;
    EXPECT_FALSE(fs::writeSave("/save/ship/ship.xml", "the ship"));
    EXPECT_TRUE(fs::writeSave("/save/progress.xml", "progress"));
    EXPECT_TRUE(fs::isHeld("/save/ship/ship.xml"));
    EXPECT_EQ(readWhole("/save/ship/ship.xml"), "the ship");
    std::filesystem::remove_all(tree.save() + "/ship/ship.xml");
    EXPECT_TRUE(fs::writeSave("/save/progress.xml", "more progress"));
    EXPECT_FALSE(fs::isHeld("/save/ship/ship.xml"));
    EXPECT_EQ(tree.get("save/ship/ship.xml"), "the ship");
    EXPECT_EQ(errors.count(), 0u) << ::testing::PrintToString(errors.messages());
}

// While saves are held, the frame loop's clock tries them again every two seconds, with no other
// save made: a try the folder (or the disk) still refuses shows nothing and is logged once, the
// first try it takes writes the latest bytes of each, and the folder, mended, is told again when
// it fails again.
TEST(HeldSaves, TheClockWritesThemOnceTheFolderTakesThemWithNoOtherSave)
{
    for (const char* cause : {"a folder the player may only read", "a full disk"}) {
        SCOPED_TRACE(cause);
        const bool fullDisk = std::string(cause) == "a full disk";
        FsTestTree tree;
        tree.put("save/progress.xml", "on the disk");
        // Larger than the full disk's room.
        const std::string bytes(20000, 'b');
        ErrorCapture errors;
        LogRecorder log("fs");
        const uint32_t start = 4294965000u; // the clock wraps on the way
        {
            std::optional<FileSizeLimit> limit;
            if (fullDisk) {
                limit.emplace(4096);
            } else {
                StrongPtr<RefusingMount> readOnly(new RefusingMount(tree.save()));
                readOnly->m_readOnly = true;
                fs::mount("/save", readOnly);
            }
            EXPECT_FALSE(fs::writeSave("/save/progress.xml", "older" + bytes));
            fs::tellUnsaved("/save/progress.xml", "the progress");
            EXPECT_FALSE(fs::writeSave("/save/progress.xml", "latest" + bytes));
            EXPECT_FALSE(fs::writeSave("/save/ships/one/ship.xml", "a ship" + bytes));
            EXPECT_EQ(errors.count(), 1u);
            log.clear();
            for (uint32_t t = 0; t <= 2 * fs::kHeldSaveRetryMs; t += fs::kHeldSaveRetryMs / 4)
                fs::retryHeldSaves(start + t);
            EXPECT_TRUE(fs::isHeld("/save/progress.xml"));
            EXPECT_TRUE(fs::isHeld("/save/ships/one/ship.xml"));
            EXPECT_EQ(log.lines(), std::vector<std::string>{"fs: 2 saves still held: tried again every 2000 ms"});
            EXPECT_EQ(errors.count(), 1u) << ::testing::PrintToString(errors.messages());
        }
        fs::mount("/save", new fs::MountImplFopen(tree.save()));
        // Compared whole, shown by their start.
        const auto onDisk = [&tree](const std::string& file) { return tree.get(file).substr(0, 12); };
        fs::retryHeldSaves(start + 3 * fs::kHeldSaveRetryMs - 1);
        EXPECT_EQ(onDisk("save/progress.xml"), "on the disk");
        fs::retryHeldSaves(start + 3 * fs::kHeldSaveRetryMs);
        EXPECT_TRUE(tree.get("save/progress.xml") == "latest" + bytes) << onDisk("save/progress.xml");
        EXPECT_TRUE(tree.get("save/ships/one/ship.xml") == "a ship" + bytes) << onDisk("save/ships/one/ship.xml");
        EXPECT_FALSE(fs::isHeld("/save/progress.xml"));
        EXPECT_FALSE(fs::isHeld("/save/ships/one/ship.xml"));
        EXPECT_TRUE(log.contains("fs: held save written: /save/progress.xml")) << ::testing::PrintToString(log.lines());
        EXPECT_TRUE(log.contains("fs: held save written: /save/ships/one/ship.xml"));
        // Nothing held: the clock does nothing.
        log.clear();
        fs::retryHeldSaves(start + 5 * fs::kHeldSaveRetryMs);
        EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());

        // The folder was mended by the clock's write: its next failure is told again.
        StrongPtr<RefusingMount> readOnly(new RefusingMount(tree.save()));
        readOnly->m_readOnly = true;
        fs::mount("/save", readOnly);
        EXPECT_FALSE(fs::writeSave("/save/progress.xml", "again"));
        fs::tellUnsaved("/save/progress.xml", "the progress");
        EXPECT_EQ(errors.count(), 2u) << ::testing::PrintToString(errors.messages());
    }
}

// A save box's buttons say what each does: Retry plays on, and Cancel ends the game, with which
// goes everything the game holds at that moment, each thing named once, in the words of the area
// that knows it (here a ship of two files), else by its path. With nothing held, Cancel only ends
// it. Without a strings file, in the few words the game keeps for that.
TEST(HeldSaves, ABoxsCancelNamesEverythingTheGameHoldsOnce)
{
    [[maybe_unused]] static const bool named = [] {
        fs::addHeldSaveNaming([](const std::string& path) {
            return path.rfind("/save/ships/one/", 0) == 0 ? std::string("the ship called one") : std::string();
        });
        return true;
    }();
    ErrorCapture errors;
    {
        FsTestTree tree;
        StrongPtr<RefusingMount> readOnly(new RefusingMount(tree.save()));
        readOnly->m_readOnly = true;
        fs::mount("/save", readOnly);
        for (const char* file : {"/save/ships/one/hull.xml", "/save/progress.xml", "/save/ships/one/guns.xml"})
            EXPECT_FALSE(fs::writeSave(file, "bytes"));
        fs::tellUnsaved("/save/ships/one/guns.xml", "the ship's guns");
        ASSERT_EQ(errors.count(), 1u);
        EXPECT_EQ(errors.messages()[0], "The game cannot save to\n" + tree.save() +
                                            ".\nIt keeps what it could not save, and tries again every few seconds.\n"
                                            "Retry: play on.\nCancel: end the game now, after one more try to save.\n"
                                            "What it still cannot save then is lost:\n- the file " +
                                            tree.save() + "/progress.xml\n- the ship called one");
        fs::mount("/save", new fs::MountImplFopen(tree.save()));
        fs::writeHeldSavesAtEnd();
    }
    FsTestTree tree;
    fs::tellUnsaved("/save/settings.xml", "The settings cannot be saved.");
    ASSERT_EQ(errors.count(), 2u);
    EXPECT_EQ(errors.messages()[1], "The game cannot save to\n" + tree.save() +
                                        ".\nIt keeps what it could not save, and tries again every few seconds.\n"
                                        "Retry: play on.\nCancel: end the game now.");
}

// The game ends (quit, or a report's Cancel): every held save is tried once more; one that still
// cannot be written is named in the log as lost.
TEST(HeldSaves, WhatIsHeldGetsALastTryWhenTheGameEnds)
{
    FsTestTree tree;
    std::filesystem::create_directories(tree.save() + "/stuck.xml/inside");
    StrongPtr<RefusingMount> readOnly(new RefusingMount(tree.save()));
    readOnly->m_readOnly = true;
    fs::mount("/save", readOnly);
    EXPECT_FALSE(fs::writeSave("/save/kept.xml", "kept"));
    EXPECT_FALSE(fs::writeSave("/save/stuck.xml", "stuck"));
    fs::mount("/save", new fs::MountImplFopen(tree.save()));
    {
        LogRecorder log("fs");
        fs::writeHeldSavesAtEnd();
        EXPECT_EQ(tree.get("save/kept.xml"), "kept");
        EXPECT_FALSE(fs::isHeld("/save/kept.xml"));
        EXPECT_TRUE(log.contains("fs: held save written: /save/kept.xml"));
        EXPECT_TRUE(log.contains("fs: 1 saves never written, lost as the game ends: /save/stuck.xml"))
            << ::testing::PrintToString(log.lines());
    }

    // A report's Cancel ends the game at once: the same last try first.
    fs::mount("/save", readOnly);
    EXPECT_FALSE(fs::writeSave("/save/cancelled.xml", "cancelled"));
    fs::mount("/save", new fs::MountImplFopen(tree.save()));
    ASSERT_FALSE(tree.exists("save/cancelled.xml"));
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            unsetenv("HALVOREEN_AUTO_RETRY");
            setErrorBox([](const std::string&) { return ErrorBoxAnswer::Cancel; });
            reportError("a damaged file");
            std::abort();
        },
        ::testing::ExitedWithCode(0), "");
    setErrorBox(nullptr);
    EXPECT_EQ(tree.get("save/cancelled.xml"), "cancelled");

    // Every other end (no window, a fatal error) goes through the same place, with its status.
    fs::mount("/save", readOnly);
    EXPECT_FALSE(fs::writeSave("/save/failed.xml", "failed"));
    fs::mount("/save", new fs::MountImplFopen(tree.save()));
    EXPECT_EXIT(endGame(1), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(tree.get("save/failed.xml"), "failed");
}

} // namespace
