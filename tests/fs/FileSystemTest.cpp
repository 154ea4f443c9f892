/*
 * Tests the virtual file system over a temporary folder tree that FsTestTree builds, with the
 * start-up mounts set over it. The areas covered are failed opens and what they report, the
 * start-up links from virtual paths to OS folders, writes and the rule that keeps ".." inside a
 * mount, file reads and seeks, walks, globs, links, copies, and where the install and save folders
 * come from. Each test builds its own tree before it touches fs. The helpers readAll, openWrite,
 * WalkLog and EnvVar keep the cases short.
 */
#include "fs/FsTestTree.h"
#include "fs/MountImplFopen.h"
#include "fs/fileSystem.h"
#include "support/LogRecorder.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <utime.h>

namespace {

std::string readAll(const std::string& path, bool report = true)
{
    fs::OpenOpts o(path);
    o.m_reportErrors = report;
    std::string bytes;
    return fs::readFile(o, bytes) ? bytes : std::string("<none>");
}

// Clearing m_read turns the open into a write. A failed open gives a null pointer, which the tests
// check with EXPECT_FALSE.
StrongPtr<fs::File> openWrite(const std::string& path)
{
    fs::OpenOpts o(path);
    o.m_read = false;
    return o.open();
}

// Records a walk as "f:name" and "d:name" lines, with the folder path in front.
struct WalkLog {
    std::vector<std::string> lines;
    // The folder callback records "d:" and returns a new WalkInfo whose prefix is the folder's
    // path, so nested entries come out as "f:sub/b.wav". Both lambdas capture this, so the WalkLog
    // must outlive the walk that uses it.
    fs::WalkInfo info(const std::string& at = "")
    {
        return fs::WalkInfo([this, at](const std::string& n) { lines.push_back("f:" + at + n); },
                            [this, at](const std::string& n) {
                                lines.push_back("d:" + at + n);
                                return info(at + n + "/");
                            });
    }
};

// Sets a variable for one scope, or unsets it when value is null. The destructor puts back the
// earlier value, or unsets the variable if it had none. Only the name's pointer is kept, so the
// name must outlive the object; the string literals used here do.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = getenv(name))
            m_old = old, m_had = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

} // namespace

// The first number after the path in each message follows m_read. The third case shows that a
// failed write open is reported even with m_reportErrors cleared. "/Assets" finds no mount while
// "/assets" does, so path names are matched by case.
TEST(FileSystem, FailedOpensReportAndGiveNoFile)
{
    FsTestTree tree;
    struct Case {
        std::string path;
        bool read;
        bool report;
        std::string message; // empty: no report
    };
    // "/config/missing.txt" is reported under its target "/save/config", with the OS path below
    // the save folder. The "/root" case shows a folder refused as a file, named with a trailing
    // slash.
    const std::vector<Case> cases = {
        {"/foo/bar.txt", true, true, "Bad File at //foo/bar.txt, 1 0 1: no mount for path"},
        {"/foo/bar.txt", true, false, ""},
        {"/foo/bar.txt", false, false, "Bad File at //foo/bar.txt, 0 0 1: no mount for path"},
        {"/Assets/x.png", true, true, "Bad File at //Assets/x.png, 1 0 1: no mount for path"},
        {"/config/missing.txt", true, true,
         "Bad File at /save/config/missing.txt, 1 0 1: os path " + tree.save() + "/config/missing.txt"},
        {"/config/missing.txt", true, false, ""},
        // A folder is not a file.
        {"/root", true, true, "Bad File at /root/, 1 0 1: os path " + tree.install()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ErrorCapture errors;
        fs::OpenOpts o(c.path);
        o.m_read = c.read;
        o.m_reportErrors = c.report;
        EXPECT_FALSE(o.open());
        if (c.message.empty())
            EXPECT_EQ(errors.count(), 0u);
        else
            EXPECT_EQ(errors.messages(), std::vector<std::string>{c.message});
    }
}

// The tree's install folder is proj/bin/, so each link below lands in a different part of proj/ or
// save/. "/thumbnails" reaches bin/save under the install folder, not the save folder.
TEST(FileSystem, StartupLinksReachTheirFolders)
{
    FsTestTree tree;
    tree.put("proj/bin/data/assets/sfx/hit.wav", "hit");
    tree.put("proj/swfSprites/windows/x.png", "png");
    tree.put("save/config/config.xml", "cfg");
    tree.put("proj/bin/save/thumbnails/t.png", "thumb");
    tree.put("proj/objects/o.xml", "src");
    tree.put("proj/code/temp/spritePackWindows/p/pack.png", "pack");

    // A leading "\", no leading separator and doubled slashes all resolve to the same file.
    for (const char* p : {"/assets/sfx/hit.wav", "\\assets\\sfx\\hit.wav", "assets//sfx/hit.wav", "/data/assets/sfx/hit.wav",
                          "/root/data/assets/sfx/hit.wav"})
        EXPECT_EQ(readAll(p), "hit") << p;
    EXPECT_EQ(readAll("/assetsSrc/swfSprites/x.png"), "png");
    EXPECT_EQ(readAll("/projRoot/assets/swfSprites/x.png"), "png");
    EXPECT_EQ(readAll("/config/config.xml"), "cfg");
    EXPECT_EQ(readAll("/thumbnails/t.png"), "thumb");
    EXPECT_EQ(readAll("/objectsSrc/o.xml"), "src");
    EXPECT_EQ(readAll("/spritePack/p/pack.png"), "pack");

    // The deepest node wins; the rest (with "..") goes to the mount unchanged.
    fs::Node::Resolved r = fs::rootNode()->resolve("/assets/sfx/hit.wav", false);
    EXPECT_EQ(r.node->path(), "root/data/assets");
    EXPECT_EQ(r.rest, "sfx/hit.wav");
    // The link node has no mount of its own, so nearestMount climbs to the install folder's mount.
    // That mount's m_root keeps the trailing slash.
    auto* mount = dynamic_cast<fs::MountImplFopen*>(r.node->nearestMount());
    ASSERT_TRUE(mount);
    EXPECT_EQ(mount->m_root, tree.install());
    // resolve does not fold "..". The mount gets it unchanged and enforces the bounds itself, as
    // the next test shows.
    EXPECT_EQ(fs::rootNode()->resolve("/root/data/assets/../x.png", false).rest, "../x.png");
}

// The recorder is made before the tree so that it captures what initMounts logs. The save path
// must appear exactly once, and exactly seven lines start with "tlog: ".
TEST(FileSystem, InitLogsTheSavePathAndTraces)
{
    LogRecorder rec;
    FsTestTree tree;
    const std::vector<std::string> lines = rec.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "fs: init start");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "fs: save path " + tree.save()), 1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("tlog: ", 0) == 0; }), 7);
}

// A trace names its source by the file's path in the project, whatever folder the project was
// built in: the same log from every build machine.
TEST(FileSystem, TracesNameTheirSourceByItsPathInTheProject)
{
    // Each text is a source path, a space, then a line number above zero. HV_SOURCE_DIR is a build
    // define, and the named file must exist under it.
    LogRecorder rec("tlog");
    FsTestTree tree;
    const std::vector<std::string> texts = rec.texts();
    ASSERT_FALSE(texts.empty());
    for (const std::string& text : texts) {
        const size_t space = text.rfind(' ');
        ASSERT_NE(space, std::string::npos) << text;
        const std::string path = text.substr(0, space);
        EXPECT_EQ(path, "src/game/fs/fileSystem.cpp") << text;
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(HV_SOURCE_DIR) / path)) << text;
        EXPECT_GT(std::atoi(text.c_str() + space + 1), 0) << text;
    }
}

// Opening "/save/a/b/c.txt" for writing creates the missing folders a and b.
TEST(FileSystem, WritingMakesFoldersAndPathsCannotLeaveTheirMount)
{
    FsTestTree tree;
    StrongPtr<fs::File> f = openWrite("/save/a/b/c.txt");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->write("abc", 3), 3);
    EXPECT_EQ(f->size(), 3);
    f->close();
    EXPECT_EQ(tree.get("save/a/b/c.txt"), "abc");

    // "\" separates within the rest too, so its folders are made.
    ErrorCapture errors;
    f = openWrite("/save/d\\e\\f.txt");
    ASSERT_TRUE(f);
    f->close();
    EXPECT_TRUE(tree.exists("save/d/e/f.txt"));

    // ".." inside the mount is allowed; above it the request fails.
    tree.put("proj/bin/data/inside.txt", "in");
    tree.put("outside.txt", "secret");
    EXPECT_EQ(readAll("/assets/../inside.txt"), "in");
    EXPECT_EQ(errors.count(), 0u);
    // These cases reach tmp/outside.txt or go past it. Every entry point must refuse them: a read
    // fails with exactly one "path leaves its mount" report, write opens and writeFileAtomic fail,
    // and modTime gives 0. remove must leave the file, which the final "secret" check proves. The
    // third case mixes "\" with "..", so separators are converted before the bounds check.
    for (const char* p : {"/assets/../../../../outside.txt", "/save/../outside.txt", "/config/..\\..\\outside.txt"}) {
        SCOPED_TRACE(p);
        errors.clear();
        EXPECT_EQ(readAll(p), "<none>");
        ASSERT_EQ(errors.count(), 1u);
        EXPECT_NE(errors.messages()[0].find(": path leaves its mount"), std::string::npos) << errors.messages()[0];
        EXPECT_FALSE(openWrite(p));
        EXPECT_FALSE(fs::writeFileAtomic(p, "x"));
        EXPECT_EQ(fs::modTime(p), 0);
        fs::remove(p);
    }
    EXPECT_EQ(tree.get("outside.txt"), "secret");
}

// utime sets an access time of 1000000000 and a modification time of 1234567890. modTime must
// return the second value. A missing file, a folder and a path with no mount all give 0, and
// removing a missing file or an unmounted path reports nothing.
TEST(FileSystem, ModTimeAndRemove)
{
    FsTestTree tree;
    tree.put("save/t.txt", "t");
    std::string os = tree.save() + "/t.txt";
    utimbuf times{1000000000, 1234567890};
    ASSERT_EQ(utime(os.c_str(), &times), 0);
    EXPECT_EQ(fs::modTime("/save/t.txt"), 1234567890);
    EXPECT_EQ(fs::modTime("/save/missing.txt"), 0);
    EXPECT_EQ(fs::modTime("/save"), 0);
    EXPECT_EQ(fs::modTime("/nowhere/t.txt"), 0);

    ErrorCapture errors;
    fs::remove("/save/missing.txt");
    fs::remove("/nowhere/t.txt");
    fs::remove("/save/t.txt");
    EXPECT_FALSE(tree.exists("save/t.txt"));
    EXPECT_EQ(errors.count(), 0u);
}

// seek(2) then reading 3 bytes gives "234" and leaves the position at 5. seekEnd(-2) moves to 8,
// so a read of 8 bytes returns 2, the next returns 0, and a read after close also returns 0.
TEST(FileSystem, FileOperations)
{
    FsTestTree tree;
    tree.put("save/f.bin", "0123456789");
    StrongPtr<fs::File> f = fs::OpenOpts("/save/f.bin").open();
    ASSERT_TRUE(f);
    char buf[8] = {};
    f->seek(2);
    EXPECT_EQ(f->read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "234");
    EXPECT_EQ(f->size(), 10);
    EXPECT_EQ(f->tell(), 5); // size keeps the position
    f->seekEnd(-2);
    EXPECT_EQ(f->read(buf, 8), 2);
    EXPECT_EQ(f->read(buf, 8), 0);
    f->close();
    EXPECT_EQ(f->read(buf, 8), 0);
}

// big is 3 * 4096 + 5 = 12293 bytes, far more than the 16 the block starts with, so readFile must
// grow the block. The 'a' at index 1 and the 'z' at the end catch offset errors. After a failed or
// empty read the block holds no bytes.
TEST(FileSystem, ReadFileIntoABlock)
{
    FsTestTree tree;
    std::string big(3 * 4096 + 5, 'x');
    big[1] = 'a';
    big.back() = 'z';
    tree.put("save/big.bin", big);
    tree.put("save/empty.bin", "");
    struct Case {
        std::string path;
        bool read;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"/save/big.bin", true, big},
        {"/save/empty.bin", true, ""},
        {"/save/missing.bin", false, ""},
    };
    for (const Case& c : cases) {
        fs::OpenOpts o(c.path);
        o.m_reportErrors = false;
        os::LargeBlock block(16);
        EXPECT_EQ(fs::readFile(o, block), c.read) << c.path;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()), block.size()), c.bytes) << c.path;
    }
}

// Entries come in byte order, so "B.wav" precedes "a.wav", and a folder sorts among the files by
// its name ("d:sub" before "f:z.txt"). A folder's contents follow its "d:" line at once. ".hidden"
// is never listed.
TEST(FileSystem, WalkListsInByteOrderThenChildNodes)
{
    FsTestTree tree;
    tree.put("proj/bin/data/assets/sfx/a.wav", "");
    tree.put("proj/bin/data/assets/sfx/B.wav", "");
    tree.put("proj/bin/data/assets/sfx/.hidden", "");
    tree.put("proj/bin/data/assets/sfx/sub/b.wav", "");
    tree.put("proj/bin/data/assets/sfx/z.txt", "");
    tree.put("proj/bin/data/objects/o.xml", "");
    tree.put("save/objects/playerData/p.xml", "");
    tree.put("proj/bin/data/swfTempls/s.xml", "");

    WalkLog sfx;
    fs::walk("/assets/sfx", sfx.info());
    EXPECT_EQ(sfx.lines, (std::vector<std::string>{"f:B.wav", "f:a.wav", "d:sub", "f:sub/b.wav", "f:z.txt"}));

    // After the data build's links, the linked nodes follow the OS content as subfolders.
    fs::link("/objects/save", "/save/objects");
    fs::link("/objects/swf", "/data/swfTempls");
    fs::link("/objectsSrc/swf", "/data/swfTempls");
    for (const char* folder : {"/objects", "/objects/"}) {
        WalkLog objects;
        fs::walk(folder, objects.info());
        EXPECT_EQ(objects.lines, (std::vector<std::string>{"f:o.xml", "d:save", "d:save/playerData", "f:save/playerData/p.xml",
                                                           "d:swf", "f:swf/s.xml"}))
            << folder;
    }

    // A skipped subfolder, a skipping walk and a missing folder list nothing of themselves.
    std::vector<std::string> names;
    // The folder callback returns WalkInfo(1), a walk that reports nothing, so sub/b.wav never
    // reaches names. The names callback only sees files, so "sub" itself is absent too.
    fs::walk("/assets/sfx", fs::WalkInfo([&](const std::string& n) { names.push_back(n); },
                                         [](const std::string&) { return fs::WalkInfo(1); }));
    EXPECT_EQ(names, (std::vector<std::string>{"B.wav", "a.wav", "z.txt"}));
    WalkLog none;
    // Walking with WalkInfo(1), a missing folder, or a path with no mount must produce no
    // callbacks.
    fs::walk("/assets/sfx", fs::WalkInfo(1));
    fs::walk("/assets/missing", none.info());
    fs::walk("/nowhere", none.info());
    EXPECT_TRUE(none.lines.empty());
}

// Endings are matched as plain suffixes, so "xml" matches "fooxml" as well. The match is case
// sensitive, so "d.WAV" appears only for the empty string, which matches everything. Results
// follow walk order, with m_dir relative to the globbed folder and starting with "/".
TEST(FileSystem, GlobKeepsNamesEndingInAnExtension)
{
    FsTestTree tree;
    for (const char* f : {"a.wav", "b.mp3", "sub/c.wav", "sub/deep/d.WAV", "fooxml", "e.xml"})
        tree.put(std::string("proj/bin/data/assets/sfx/") + f, "");
    auto names = [](const std::vector<fs::GlobRet>& found) {
        std::vector<std::string> out;
        for (const fs::GlobRet& g : found)
            out.push_back(g.m_dir + g.m_name);
        return out;
    };
    struct Case {
        const char* extensions;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {".wav", {"/a.wav", "/sub/c.wav"}},
        {".wav.mp3", {"/a.wav", "/b.mp3", "/sub/c.wav"}},
        {"xml", {"/e.xml", "/fooxml"}},
        {"", {"/a.wav", "/b.mp3", "/e.xml", "/fooxml", "/sub/c.wav", "/sub/deep/d.WAV"}},
        {".a.very.long.extension", {}},
    };
    for (const Case& c : cases) {
        std::vector<fs::GlobRet> found;
        fs::glob("/assets/sfx", c.extensions, &found);
        EXPECT_EQ(names(found), c.expected) << c.extensions;
    }
    // The output is appended to.
    std::vector<fs::GlobRet> found{{"/x/", "keep"}};
    fs::glob("/assets/sfx", ".mp3", &found);
    EXPECT_EQ(names(found), (std::vector<std::string>{"/x/keep", "/b.mp3"}));
}

// The alias shares the target's nodes, so a link made later under "/save/a" shows up under "/x".
// Relinking "/x" changes only the alias; "/save/a" still reads its own file.
TEST(FileSystem, LinksShareNodesAndRelinkingReplacesOnlyTheAlias)
{
    FsTestTree tree;
    tree.put("save/a/f.txt", "a");
    tree.put("save/b/f.txt", "b");
    fs::link("/x", "/save/a");
    EXPECT_EQ(readAll("/x/f.txt"), "a");
    // Nodes added below the target are seen below the alias.
    fs::link("/save/a/more", "/save/b");
    EXPECT_EQ(readAll("/x/more/f.txt"), "b");
    // A failed read through a link names the target's path.
    ErrorCapture errors;
    readAll("/x/missing.txt");
    EXPECT_TRUE(errors.contains("Bad File at /save/a/missing.txt, 1 0 1"));

    fs::link("/x", "/save/b");
    EXPECT_EQ(readAll("/x/f.txt"), "b");
    EXPECT_EQ(readAll("/save/a/f.txt"), "a");
}

// Copying into "/save/copies" creates that folder.
TEST(FileSystem, CopyFile)
{
    FsTestTree tree;
    tree.put("proj/bin/data/assets/x.txt", "payload");
    EXPECT_TRUE(fs::copyFile("/save/copies/x.txt", "/assets/x.txt"));
    EXPECT_EQ(tree.get("save/copies/x.txt"), "payload");

    // Two virtual paths of one OS file: the copy must not truncate it.
    EXPECT_TRUE(fs::copyFile("/root/data/assets/x.txt", "/assets/x.txt"));
    EXPECT_EQ(tree.get("proj/bin/data/assets/x.txt"), "payload");

    // When the source is missing, the copy reports one error and returns false, and the existing
    // destination keeps "old".
    ErrorCapture errors;
    tree.put("save/copies/y.txt", "old");
    EXPECT_FALSE(fs::copyFile("/save/copies/y.txt", "/assets/missing.txt"));
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_EQ(tree.get("save/copies/y.txt"), "old");
}

// installDir takes CORVATH_DIR and adds a trailing separator when it is missing, keeping a "\"
// form as it is. projRootDir is the parent of the install folder, so "/opt/game/" gives "/opt/".
// With the variable unset, installDir is the executable's folder as /proc/self/exe shows it.
// saveDir uses XDG_DATA_HOME, else HOME with ".local/share", plus the game's folder and "save".
TEST(FileSystem, InstallSaveAndProjectFolders)
{
    {
        EnvVar env("CORVATH_DIR", "/opt/game");
        EXPECT_EQ(fs::installDir(), "/opt/game/");
        EXPECT_EQ(fs::projRootDir(), "/opt/");
    }
    {
        EnvVar env("CORVATH_DIR", "/opt/game/");
        EXPECT_EQ(fs::installDir(), "/opt/game/");
    }
    {
        EnvVar env("CORVATH_DIR", "D:\\game\\");
        EXPECT_EQ(fs::installDir(), "D:\\game\\");
        EXPECT_EQ(fs::projRootDir(), "D:\\");
    }
    {
        EnvVar env("CORVATH_DIR", nullptr);
        std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
        EXPECT_EQ(fs::installDir(), exe.substr(0, exe.rfind('/') + 1));
    }
    {
        EnvVar env("XDG_DATA_HOME", "/data/home");
        EXPECT_EQ(fs::saveDir(), "/data/home/halvoreen/save");
    }
    {
        EnvVar env("XDG_DATA_HOME", nullptr);
        EnvVar home("HOME", "/home/player");
        EXPECT_EQ(fs::saveDir(), "/home/player/.local/share/halvoreen/save");
    }
}
