#include "app/DataBuild.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "fs/fileSystem.h"
#include "platform/DataBuildProducts.h"
#include "render/FontFace.h"

#include "support/DevTreeCopy.h"
#include "support/ErrorCapture.h"
#include "support/GlStart.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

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

// ---- Starts over one developer's tree, each a process of its own

// A pipe between a parent and the starts it runs: a start tells the build's steps a line each,
// the parent answers with a line where a start waits.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fd), 0); }
    ~Pipe()
    {
        for (int f : fd)
            if (f >= 0)
                close(f);
    }
    void send(const std::string& line) const { sendTo(fd[1], line); }
    static void sendTo(int f, const std::string& line)
    {
        const std::string text = line + "\n";
        EXPECT_EQ(write(f, text.data(), text.size()), ssize_t(text.size()));
    }
    std::string receive(int timeoutMs = 300000) const { return receiveFrom(fd[0], timeoutMs); }
    // The next line, or "" when none came in the time.
    static std::string receiveFrom(int f, int timeoutMs)
    {
        std::string line;
        char c = 0;
        for (;;) {
            pollfd p{f, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0 || read(f, &c, 1) != 1)
                return "";
            if (c == '\n')
                return line;
            line += c;
        }
    }
};

const char* const kSkyPath = "swf/scenery/jungle";

// What a start is told: its tree, where it tells its steps and reads when to go on, where it
// waits and where it is killed.
struct StartOpts {
    const Pipe* steps = nullptr;
    const Pipe* go = nullptr;
    std::string pauseAt;
    std::string killAt;
};

// One start's data build over the tree: this program run again with only the case below, so that
// it is a fresh process as a start is (the first template folder it opens writes the SWF
// templates) with a GL context of its own.
pid_t startBuild(const std::string& tree, const StartOpts& opts = {})
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back("HV_START_TREE=" + tree);
    if (opts.steps)
        env.push_back("HV_START_STEPS=" + std::to_string(opts.steps->fd[1]));
    if (opts.go)
        env.push_back("HV_START_GO=" + std::to_string(opts.go->fd[0]));
    env.push_back("HV_START_PAUSE_AT=" + opts.pauseAt);
    env.push_back("HV_START_KILL_AT=" + opts.killAt);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = sfs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=DataBuildStart.Build";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        execve(exe.c_str(), argv, envp.data());
        _exit(127);
    }
    return pid;
}

// The start itself, run only by startBuild. It ends with 0 when the build reported nothing and
// every template is there, as a level load reads them (those of the first level's scenery too,
// which the SWF files make).
TEST(DataBuildStart, Build)
{
    const char* tree = std::getenv("HV_START_TREE");
    if (!tree)
        GTEST_SKIP() << "a start run by the tests of starts over one tree";
    const auto number = [](const char* name) { return std::getenv(name) ? std::atoi(std::getenv(name)) : -1; };
    const int stepsFd = number("HV_START_STEPS"), goFd = number("HV_START_GO");
    const std::string pauseAt = std::getenv("HV_START_PAUSE_AT"), killAt = std::getenv("HV_START_KILL_AT");
    setDataBuildStepHook([&](const std::string& step) {
        if (step == killAt)
            std::raise(SIGKILL);
        if (stepsFd >= 0)
            Pipe::sendTo(stepsFd, step);
        if (step == pauseAt && goFd >= 0)
            Pipe::receiveFrom(goFd, 300000);
    });
    int code = 0;
    {
        fs::initMounts(std::string(tree) + "/install/", std::string(tree) + "/save");
        ErrorCapture errors;
        startGl({.renderer = false});
        runDataBuild();
        StrongPtr<TemplDir> templates(new TemplDir);
        templates->open("/objects/");
        if (!templates->getOrCreateDir(kSkyPath)->templs().count("sky"))
            code |= 2;
        for (const std::string& m : errors.messages())
            std::fprintf(stderr, "report: %s\n", m.c_str());
        if (errors.count())
            code |= 4;
    }
    std::fflush(nullptr);
    _exit(code);
}

// How a start ended: its exit code, or 100 + the signal that ended it.
int endOf(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Every built file's time and size: the data folders and the build folder.
std::map<std::string, std::pair<int64_t, uintmax_t>> builtFiles(const std::string& tree)
{
    std::map<std::string, std::pair<int64_t, uintmax_t>> files;
    for (const char* folder : {"install/data/objects", "install/data/assets", "install/data/swfCache", "code/temp"})
        for (const auto& e : sfs::recursive_directory_iterator(sfs::path(tree) / folder))
            if (e.is_regular_file())
                files[e.path().string()] = {e.last_write_time().time_since_epoch().count(), e.file_size()};
    return files;
}

class DataBuildStarts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display for the builds' GL contexts";
        tree = makeDevTreeCopy(HV_SOURCE_DIR);
        sfs::create_directories(tree + "/save");
    }
    void TearDown() override
    {
        if (!tree.empty())
            sfs::remove_all(tree);
    }

    std::string tree;
};

// A second start waits while the first builds, then finds its data current: it copies, writes and
// deletes nothing, and both find every template.
TEST_F(DataBuildStarts, TwoStartsBuildOneAfterTheOther)
{
    Pipe firstSteps, firstGo, secondSteps, secondGo;
    const pid_t first = startBuild(tree, {&firstSteps, &firstGo, "objects copied", ""});
    std::string reached;
    while (!(reached = firstSteps.receive()).empty() && reached != "objects copied") {
    }
    ASSERT_EQ(reached, "objects copied");
    // The first holds the build, half way: the second waits for it.
    const pid_t second = startBuild(tree, {&secondSteps, &secondGo, "locked", ""});
    EXPECT_EQ(secondSteps.receive(), "waiting");
    firstGo.send("");
    EXPECT_EQ(endOf(first), 0);
    ASSERT_EQ(secondSteps.receive(), "locked");
    const auto built = builtFiles(tree);
    secondGo.send("");
    EXPECT_EQ(endOf(second), 0);
    std::vector<std::string> steps;
    for (std::string step = secondSteps.receive(1000); !step.empty(); step = secondSteps.receive(1000))
        steps.push_back(step);
    EXPECT_EQ(steps, (std::vector<std::string>{"objects copied", "assets copied", "sprite data built",
                                               "stale files deleted", "templates read"}));
    EXPECT_EQ(builtFiles(tree), built);
}

// A start killed half way leaves nothing the next start takes as current: that one builds the
// data whole (every sprite pack with the sprite file of its layout) and finds every template.
TEST_F(DataBuildStarts, AStartKilledHalfWayIsBuiltWholeByTheNext)
{
    for (const char* killedAt : {"sprite pack written", "sprite data built"}) {
        SCOPED_TRACE(killedAt);
        ASSERT_EQ(endOf(startBuild(tree, {nullptr, nullptr, "", killedAt})), 100 + SIGKILL);
        EXPECT_EQ(endOf(startBuild(tree)), 0);
        int packs = 0;
        for (const auto& e : sfs::recursive_directory_iterator(sfs::path(tree) / "code/temp/spritePackWindows")) {
            if (e.path().filename() != "pack.png")
                continue;
            ++packs;
            const sfs::path layout =
                sfs::path(tree) / "install/data/assets/spritePack" / sfs::relative(e.path(), sfs::path(tree) / "code/temp/spritePackWindows");
            ASSERT_TRUE(sfs::exists(layout)) << layout;
            EXPECT_GE(sfs::last_write_time(layout), e.last_write_time()) << layout;
        }
        EXPECT_GT(packs, 0);
        // The next round starts from nothing built.
        sfs::remove_all(sfs::path(tree) / "install/data");
        sfs::remove_all(sfs::path(tree) / "code");
    }
}

} // namespace
