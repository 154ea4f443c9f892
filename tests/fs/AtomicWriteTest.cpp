#include "fs/FsTestTree.h"
#include "fs/MountImplFopen.h"
#include "fs/XmlFile.h"
#include "fs/fileSystem.h"
#include "os/Files.h"
#include "support/ErrorCapture.h"
#include "support/FileSizeLimit.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Only one more descriptor may be opened: the temporary file gets it, opening its folder to put
// the rename on the disk fails.
class OneMoreDescriptor {
public:
    OneMoreDescriptor()
    {
        getrlimit(RLIMIT_NOFILE, &m_old);
        std::vector<int> free;
        for (int fd = 0; free.size() < 2 && fd < int(m_old.rlim_cur); ++fd)
            if (fcntl(fd, F_GETFD) == -1)
                free.push_back(fd);
        rlimit lim = m_old;
        lim.rlim_cur = rlim_t(free.at(1));
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    ~OneMoreDescriptor() { setrlimit(RLIMIT_NOFILE, &m_old); }

private:
    rlimit m_old{};
};

// What a writer of the target that is killed mid-write leaves: a temporary that nobody holds.
void killedWriter(const std::string& target)
{
    pid_t pid = fork();
    if (pid == 0) {
        std::string temp;
        FILE* f = os::makeTempStream(target, temp);
        if (f)
            std::fputs("half a file", f);
        _exit(f && std::fflush(f) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::set<std::string> names(const FsTestTree& tree, const std::string& folder)
{
    auto listed = tree.list(folder);
    return std::set<std::string>(listed.begin(), listed.end());
}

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
    tree.put("proj/bin/data/cfg/a.txt", "old content");
    ErrorCapture errors;
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(fs::writeFileAtomic("/data/cfg/a.txt", std::string(100000, 'x')));
    }
    EXPECT_EQ(tree.get("proj/bin/data/cfg/a.txt"), "old content");
    EXPECT_EQ(tree.list("proj/bin/data/cfg"), std::vector<std::string>{"a.txt"});
    // With why the system refused it.
    EXPECT_EQ(errors.messages(), std::vector<std::string>{"Bad File at /root/data/cfg/a.txt, 0 0 1: os path " +
                                                          tree.install() + "data/cfg/a.txt: File too large"});

    // A target that cannot be replaced (a folder) stays as it is, and no temporary file is left.
    errors.clear();
    std::filesystem::create_directories(tree.install() + "data/cfg/dir.txt/inner");
    EXPECT_FALSE(fs::writeFileAtomic("/data/cfg/dir.txt", "x"));
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(tree.install() + "data/cfg/dir.txt/inner"));
    auto names = tree.list("proj/bin/data/cfg");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "dir.txt"}));

    errors.clear();
    EXPECT_FALSE(fs::writeFileAtomic("/nowhere/a.txt", "x"));
    EXPECT_EQ(errors.messages(), std::vector<std::string>{"Bad File at //nowhere/a.txt, 0 0 1: no mount for path"});
}

// Every writer of the save folder tells the player in words of its own what a failed save means:
// the failure itself goes to the log, once while the file stays unwritable and not as an error,
// and is logged again once a write of it succeeded and a later one fails.
TEST(AtomicWrite, AFailedSaveIsLoggedOnceAndNotReported)
{
    FsTestTree tree;
    tree.put("save/cfg/a.txt", "old content");
    ErrorCapture errors;
    LogRecorder log;
    const std::string bad = "Bad File at /save/cfg/a.txt, 0 0 1: os path " + tree.save() + "/cfg/a.txt: File too large";
    const auto failingWrites = [&] {
        FileSizeLimit limit(4096);
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(fs::writeFileAtomic("/save/cfg/a.txt", std::string(100000, 'x')));
    };
    failingWrites();
    EXPECT_EQ(tree.get("save/cfg/a.txt"), "old content");
    EXPECT_EQ(errors.count(), 0u) << ::testing::PrintToString(errors.messages());
    const auto logged = [&log, &bad] {
        const std::vector<std::string> lines = log.lines();
        return std::count(lines.begin(), lines.end(), "fs: " + bad);
    };
    EXPECT_EQ(logged(), 1) << ::testing::PrintToString(log.lines());
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.rfind("zibError", 0), std::string::npos) << line;
    EXPECT_TRUE(fs::writeFileAtomic("/save/cfg/a.txt", "new"));
    failingWrites();
    EXPECT_EQ(logged(), 2) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(errors.count(), 0u);
}

TEST(AtomicWrite, XmlSaveOnAFullDiskKeepsTheOldDocument)
{
    FsTestTree tree;
    tree.put("proj/bin/data/doc.xml", "<gos>\n    <go name=\"a\" />\n</gos>\n");
    TiXmlDocument doc;
    TiXmlElement* root = doc.LinkEndChild(new TiXmlElement("gos"))->ToElement();
    root->LinkEndChild(new TiXmlText(std::string(100000, 'y')));
    ErrorCapture errors;
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(fs::saveXml(doc, "/data/doc.xml"));
    }
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_EQ(tree.get("proj/bin/data/doc.xml"), "<gos>\n    <go name=\"a\" />\n</gos>\n");
}

TEST(AtomicWrite, AFolderSyncThatFailsIsReported)
{
    FsTestTree tree;
    tree.put("proj/bin/data/cfg/a.txt", "old");
    ErrorCapture errors;
    bool written;
    {
        OneMoreDescriptor limit;
        written = fs::writeFileAtomic("/data/cfg/a.txt", "new");
    }
    EXPECT_FALSE(written);
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_NE(errors.messages()[0].find("folder not synced"), std::string::npos) << errors.messages()[0];
    // The rename itself went through.
    EXPECT_EQ(tree.get("proj/bin/data/cfg/a.txt"), "new");
    EXPECT_EQ(names(tree, "proj/bin/data/cfg"), std::set<std::string>{"a.txt"});
}

TEST(AtomicWrite, TemporariesOfKilledWritersAreRemoved)
{
    FsTestTree tree;
    const std::string cfg = tree.save() + "/cfg";
    tree.put("save/cfg/a.txt", "old");
    tree.put("save/cfg/keep.txt", "user");
    // The user's files named much like temporaries, a folder and a link named exactly like them,
    // and a hidden folder, which is never entered.
    const std::vector<std::string> lookalikes = {".a.txt.hvtmp-Ab12C", ".a.txt.hvtmp-Ab12Cde", ".a.txt.hvtmp-Ab_2Cd",
                                                 ".a.txt.backup", "a.txt.hvtmp-Ab12Cd", ".a.txt.hvtmp-Ab12Cd.bak",
                                                 ".b.txt.hvtmp-", ".a.txt.XyZ123", ".hvtmp-Ab12Cd"};
    for (const std::string& n : lookalikes)
        tree.put("save/cfg/" + n, "user");
    std::filesystem::create_directories(cfg + "/.a.txt.hvtmp-Dir123");
    std::filesystem::create_symlink(cfg + "/keep.txt", cfg + "/.a.txt.hvtmp-Link12");
    tree.put("save/cfg/.git/.x.hvtmp-Ab12Cd", "user");
    std::set<std::string> users(lookalikes.begin(), lookalikes.end());
    users.insert({"a.txt", "keep.txt", ".a.txt.hvtmp-Dir123", ".a.txt.hvtmp-Link12", ".git"});

    killedWriter(cfg + "/a.txt");
    killedWriter(cfg + "/a.txt");
    killedWriter(cfg + "/b.txt");
    std::filesystem::create_directories(tree.save() + "/deep/er");
    killedWriter(tree.save() + "/deep/er/c.txt");
    // A write in progress in this process, and so locked.
    std::string live;
    FILE* liveStream = os::makeTempStream(cfg + "/a.txt", live);
    ASSERT_NE(liveStream, nullptr);
    live = live.substr(cfg.size() + 1);
    auto temporariesOf = [&](const std::string& target) {
        std::set<std::string> out;
        for (const std::string& n : names(tree, "save/cfg"))
            if (os::isTempNameOf(n, target) && !users.count(n) && n != live)
                out.insert(n);
        return out;
    };
    ASSERT_EQ(temporariesOf("a.txt").size(), 2u);
    ASSERT_EQ(temporariesOf("b.txt").size(), 1u);

    // Writing a.txt removes what its killed writers left, and only that.
    ErrorCapture errors;
    ASSERT_TRUE(fs::writeFileAtomic("/save/cfg/a.txt", "new"));
    EXPECT_EQ(tree.get("save/cfg/a.txt"), "new");
    EXPECT_TRUE(temporariesOf("a.txt").empty());
    EXPECT_EQ(temporariesOf("b.txt").size(), 1u);

    // Mounting the folder removes every stale temporary below it.
    fs::mount("/save", StrongPtr<fs::MountImpl>(new fs::MountImplFopen(tree.save())));
    std::set<std::string> expected = users;
    expected.insert(live);
    EXPECT_EQ(names(tree, "save/cfg"), expected);
    EXPECT_EQ(names(tree, "save/deep/er"), std::set<std::string>{});
    EXPECT_TRUE(tree.exists("save/cfg/.git/.x.hvtmp-Ab12Cd"));
    EXPECT_EQ(tree.get("save/cfg/keep.txt"), "user");
    EXPECT_EQ(errors.count(), 0u);
    std::fclose(liveStream);
}

TEST(AtomicWrite, AMountThatCannotReplaceAFileWholeRefuses)
{
    // A mount kind that only opens files: writing through an open would tear the file.
    struct OpenOnly : fs::MountImpl {
        StrongPtr<fs::File> open(fs::Node*, const std::string&, const fs::OpenOpts&) override
        {
            ++opens;
            return StrongPtr<fs::File>();
        }
        int opens = 0;
    };
    FsTestTree tree;
    StrongPtr<OpenOnly> mount(new OpenOnly);
    fs::mount("/odd", mount);
    ErrorCapture errors;
    EXPECT_FALSE(fs::writeFileAtomic("/odd/a.txt", "x"));
    EXPECT_EQ(mount->opens, 0);
    EXPECT_EQ(errors.messages(),
              std::vector<std::string>{"Bad File at /odd/a.txt, 0 0 1: this mount cannot replace a file whole"});
}
