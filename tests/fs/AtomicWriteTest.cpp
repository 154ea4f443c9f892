#include "fs/FsTestTree.h"
#include "fs/XmlFile.h"
#include "fs/fileSystem.h"
#include "support/ErrorCapture.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {


} // namespace

TEST(AtomicWrite, ReplacesWholeFilesKeepingTheirMode)
{
    FsTestTree tree;
    tree.put("save/cfg/a.txt", "old content");
    std::string os = tree.save() + "/cfg/a.txt";
    chmod(os.c_str(), 0640);
    EXPECT_TRUE(fs::writeFileAtomic("/save/cfg/a.txt", "new"));
    EXPECT_EQ(tree.get("save/cfg/a.txt"), "new");
    struct stat st;
    ASSERT_EQ(stat(os.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(tree.list("save/cfg"), std::vector<std::string>{"a.txt"});

    // New files in new folders, and empty files.
    EXPECT_TRUE(fs::writeFileAtomic("/save/x/y/empty.txt", std::string()));
    EXPECT_TRUE(tree.exists("save/x/y/empty.txt"));
    EXPECT_EQ(tree.get("save/x/y/empty.txt"), "");
}

TEST(AtomicWrite, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    FsTestTree tree;
    tree.put("save/cfg/a.txt", "old content");
    ErrorCapture errors;
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(fs::writeFileAtomic("/save/cfg/a.txt", std::string(100000, 'x')));
    }
    EXPECT_EQ(tree.get("save/cfg/a.txt"), "old content");
    EXPECT_EQ(tree.list("save/cfg"), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(errors.messages(),
              std::vector<std::string>{"Bad File at /save/cfg/a.txt, 0 0 1: os path " + tree.save() + "/cfg/a.txt"});

    // A target that cannot be replaced (a folder) stays as it is, and no temporary file is left.
    errors.clear();
    std::filesystem::create_directories(tree.save() + "/cfg/dir.txt/inner");
    EXPECT_FALSE(fs::writeFileAtomic("/save/cfg/dir.txt", "x"));
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(tree.save() + "/cfg/dir.txt/inner"));
    auto names = tree.list("save/cfg");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "dir.txt"}));

    errors.clear();
    EXPECT_FALSE(fs::writeFileAtomic("/nowhere/a.txt", "x"));
    EXPECT_EQ(errors.messages(), std::vector<std::string>{"Bad File at //nowhere/a.txt, 0 0 1: no mount for path"});
}

TEST(AtomicWrite, XmlSaveOnAFullDiskKeepsTheOldDocument)
{
    FsTestTree tree;
    tree.put("save/doc.xml", "<gos>\n    <go name=\"a\" />\n</gos>\n");
    TiXmlDocument doc;
    TiXmlElement* root = doc.LinkEndChild(new TiXmlElement("gos"))->ToElement();
    root->LinkEndChild(new TiXmlText(std::string(100000, 'y')));
    ErrorCapture errors;
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(fs::saveXml(doc, "/save/doc.xml"));
    }
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_EQ(tree.get("save/doc.xml"), "<gos>\n    <go name=\"a\" />\n</gos>\n");
}
