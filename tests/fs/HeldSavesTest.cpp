// The saves the save folder could not take: each file reads as its last save, its folder lists it
// (a folder the disk lacks included), by every name that reaches it, until the first write into
// the save folder that succeeds writes them all; one that still cannot be written stays held.
#include "fs/FsTestTree.h"
#include "fs/HeldSaves.h"
#include "fs/MountImplFopen.h"
#include "fs/fileSystem.h"
#include "support/ErrorCapture.h"
#include "support/RefusingMount.h"

#include <gtest/gtest.h>

#include <filesystem>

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

} // namespace
