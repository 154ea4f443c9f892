#include "app/DataBuild.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "fs/fileSystem.h"
#include "render/FontFace.h"

#include "support/ErrorCapture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace sfs = std::filesystem;

void writeText(const sfs::path& p, const std::string& text)
{
    sfs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

std::string readText(const sfs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A developer's tree: projRoot/objects and projRoot/assets are the sources, projRoot/install the
// install folder with its data.
class DataBuildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/hvDataBuildXXXXXX";
        root = mkdtemp(tmpl);
        install = root / "install";
        sfs::create_directories(install / "data/objects");
        sfs::create_directories(root / "save");
    }
    void TearDown() override { sfs::remove_all(root); }
    void mountAll() { fs::initMounts(install.string() + "/", (root / "save").string()); }

    sfs::path root, install;
};

TEST_F(DataBuildTest, APlayersInstallOnlyGetsTheFolderLinks)
{
    writeText(install / "data/objects/levels/a.xml", "<gos/>");
    writeText(root / "objects/levels/b.xml", "<gos/>");
    mountAll();
    runDataBuild();
    // Nothing copied, nothing deleted.
    EXPECT_TRUE(sfs::exists(install / "data/objects/levels/a.xml"));
    EXPECT_FALSE(sfs::exists(install / "data/objects/levels/b.xml"));
    // The template folder "save" lives in the user's save folder.
    ASSERT_TRUE(fs::writeFileAtomic("/objects/save/playerData/p.xml", std::string("<gos/>")));
    EXPECT_EQ(readText(root / "save/objects/playerData/p.xml"), "<gos/>");
    writeText(install / "data/swfTempls/s.xml", "swf");
    std::string got;
    EXPECT_TRUE(fs::readFile(fs::OpenOpts("/objects/swf/s.xml"), got));
    EXPECT_EQ(got, "swf");
}

TEST_F(DataBuildTest, ADevelopersTreeIsSyncedAndStaleDataDeleted)
{
    writeText(install / "setup.py", "");
    writeText(root / "objects/levels/new.xml", "<gos>new</gos>");
    writeText(root / "objects/levels/saved.xml", "<gos><go name=\"ship\"/></gos>");
    writeText(root / "assets/text/enStrings.txt", "title = Halvoreen");
    writeText(root / "assets/sfx/readme.md", "not a data file");
    writeText(install / "data/objects/levels/gone.xml", "<gos/>");
    writeText(install / "data/objects/cache.pyc", "keep");
    mountAll();
    runDataBuild();
    EXPECT_EQ(readText(install / "data/objects/levels/new.xml"), "<gos>new</gos>");
    EXPECT_EQ(readText(install / "data/assets/text/enStrings.txt"), "title = Halvoreen");
    EXPECT_FALSE(sfs::exists(install / "data/assets/sfx/readme.md"));
    EXPECT_FALSE(sfs::exists(install / "data/objects/levels/gone.xml"));
    EXPECT_TRUE(sfs::exists(install / "data/objects/cache.pyc"));

    // A template saved at run time goes back to the source it came from.
    writeText(install / "data/objects/levels/new.xml", "<gos>edited</gos>");
    dataBuildCopyBack("/objects/levels/new.xml");
    EXPECT_EQ(readText(root / "objects/levels/new.xml"), "<gos>edited</gos>");
    // So does a template the object model saves.
    StrongPtr<TemplDir> templates(new TemplDir);
    templates->open("/objects/");
    StrongPtr<GoTempl> ship = templates->getSubdir("levels")->templs()["ship"];
    ASSERT_TRUE(ship);
    ship->m_element->SetAttribute("edited", "yes");
    ship->save();
    EXPECT_NE(readText(root / "objects/levels/saved.xml").find("edited=\"yes\""), std::string::npos);
}

// A report on a copied file names its source, the file a developer mends, while the copy is the
// same as it; a copy changed on its own is named as itself.
TEST_F(DataBuildTest, ReportsNameTheSourceOfAnUnchangedCopy)
{
    writeText(install / "setup.py", "");
    writeText(root / "objects/levels/odd.xml",
              "<gos><go name=\"odd\"><placement><transform><translate>far, 0</translate></transform></placement></go></gos>");
    writeText(root / "assets/text/enStrings.txt", "title = Halvoreen");
    mountAll();
    ErrorCapture errors;
    // The build reads every template once, after copying.
    runDataBuild();
    ASSERT_EQ(errors.count(), 1u) << ::testing::PrintToString(errors.messages());
    EXPECT_EQ(errors.messages()[0].rfind("The template file " + (root / "objects/levels/odd.xml").string() + " holds ", 0), 0u)
        << errors.messages()[0];
    EXPECT_EQ(fs::osPath("/assets/text/enStrings.txt"), (root / "assets/text/enStrings.txt").string());
    writeText(install / "data/assets/text/enStrings.txt", "title = Changed");
    EXPECT_EQ(fs::osPath("/assets/text/enStrings.txt"), (install / "data/assets/text/enStrings.txt").string());
}

// A file missing from the copies has no source either: a report names its place among the
// sources, where a developer puts it (here the font a template names, and the game's own font
// its text would fall back to). A file of the save folder, linked under the copies' folder, is
// named where it is.
TEST_F(DataBuildTest, AFileMissingAmongTheCopiesIsNamedAmongTheSources)
{
    writeText(install / "setup.py", "");
    writeText(root / "assets/text/enStrings.txt", "title = Halvoreen");
    mountAll();
    runDataBuild();
    ErrorCapture errors;
    FontFace::find("/fonts/odd.ttf");
    ASSERT_EQ(errors.count(), 2u) << ::testing::PrintToString(errors.messages());
    for (const std::string font : {"odd.ttf", "DejaVuSans.ttf"}) {
        EXPECT_TRUE(errors.contains("The font file " + (root / "assets/fonts" / font).string() +
                                    " cannot be used: it is missing"))
            << ::testing::PrintToString(errors.messages());
    }
    EXPECT_EQ(fs::osPath("/objects/levels/none.xml"), (root / "objects/levels/none.xml").string());
    EXPECT_EQ(fs::osPath("/objects/save/playerData/none.xml"), (root / "save/objects/playerData/none.xml").string());
}

TEST_F(DataBuildTest, OnlySourcesNewerThanTheirCopiesAreCopied)
{
    writeText(install / "setup.py", "");
    writeText(root / "objects/changed.xml", "<gos>new</gos>");
    writeText(root / "objects/same.xml", "<gos>source</gos>");
    writeText(install / "data/objects/changed.xml", "<gos>old</gos>");
    writeText(install / "data/objects/same.xml", "<gos>edited by hand</gos>");
    const auto now = sfs::file_time_type::clock::now();
    sfs::last_write_time(install / "data/objects/changed.xml", now - std::chrono::hours(1));
    sfs::last_write_time(root / "objects/same.xml", now - std::chrono::hours(1));
    mountAll();
    runDataBuild();
    EXPECT_EQ(readText(install / "data/objects/changed.xml"), "<gos>new</gos>");
    // The copy is newer than its source: it stays as it is.
    EXPECT_EQ(readText(install / "data/objects/same.xml"), "<gos>edited by hand</gos>");
}

TEST_F(DataBuildTest, AMissingOrEmptySourceFolderDeletesNothing)
{
    writeText(install / "setup.py", "");
    writeText(install / "data/objects/levels/level.xml", "<gos/>");
    writeText(install / "data/assets/text/enStrings.txt", "title = Halvoreen");
    // No objects source at all; an assets source of folders without files.
    sfs::create_directories(root / "assets/text");
    mountAll();
    ErrorCapture errors;
    runDataBuild();
    EXPECT_TRUE(sfs::exists(install / "data/objects/levels/level.xml"));
    EXPECT_TRUE(sfs::exists(install / "data/assets/text/enStrings.txt"));
    EXPECT_TRUE(errors.contains("the source folder /objectsSrc is missing or empty, so nothing is deleted from /objects"));
    EXPECT_TRUE(errors.contains("the source folder /assetsSrc is missing or empty, so nothing is deleted from /assets"));
}

} // namespace
