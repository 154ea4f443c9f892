/*
 * Tests a pack mount, in which one file holds a 4-byte header with the table's offset, then member
 * data, then a table of folders and members, with every number stored little-endian. The helpers
 * build that layout byte by byte so tests can compare it with the file on disk. Each test gets a
 * fresh tree and mounts the pack at /pk. It then works through ordinary fs:: calls on mounted
 * paths, writes the table with writeToc, and reopens the file as a second mount to check what was
 * saved. setFrozen(false) must come before any write, because a frozen pack refuses to add
 * members.
 */
#include "fs/FsTestTree.h"
#include "fs/FilePackWrite.h"
#include "fs/MountImplPack.h"
#include "fs/PackExercise.h"
#include "fs/fileSystem.h"
#include "os/Files.h"
#include "support/ErrorCapture.h"
#include "support/FuzzInputs.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

namespace {

// Encodes v as four bytes, low byte first. For example, 7 becomes 07 00 00 00, and -1 becomes FF
// FF FF FF through the unsigned cast.
std::string i32(int32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += char((uint32_t(v) >> (8 * i)) & 0xff);
    return s;
}

// Encodes v as the low 32 bits followed by the high 32 bits, which gives an 8-byte little-endian
// value.
std::string i64(int64_t v)
{
    return i32(int32_t(uint64_t(v) & 0xffffffff)) + i32(int32_t(uint64_t(v) >> 32));
}

// Encodes a name as its byte count followed by its bytes, with no terminator.
std::string name(const std::string& n)
{
    return i32(int32_t(n.size())) + n;
}

// Encodes one table entry for a member: its name, the data offset, the size, and a 64-bit
// modification time that defaults to 0.
std::string member(const std::string& n, int32_t offset, int32_t size, int64_t time = 0)
{
    return name(n) + i32(offset) + i32(size) + i64(time);
}

std::string readMember(const std::string& path, bool report = true)
{
    fs::OpenOpts o(path);
    o.m_reportErrors = report;
    std::string bytes;
    return fs::readFile(o, bytes) ? bytes : std::string("<none>");
}

// Opens the member for writing only, so nothing needs to exist beforehand. The result is true once
// the open succeeds, even if closing later reports an error, so tests check errors separately.
bool writeMember(const std::string& path, const std::string& bytes)
{
    fs::OpenOpts o(path);
    o.m_read = false;
    StrongPtr<fs::File> f = o.open();
    if (!f)
        return false;
    // One block: 1 when it was written whole.
    EXPECT_EQ(f->write(bytes.data(), int(bytes.size())), bytes.empty() ? 0 : 1);
    // The member is only added to the pack at close; a frozen pack or a removed member makes this
    // step report an error.
    f->close();
    return true;
}

class PackTest : public ::testing::Test {
protected:
    // The pack lives in the tree's save folder, so each test starts with no pack file.
    std::string packPath() const { return m_tree.save() + "/p.pack"; }
    StrongPtr<fs::MountImplPack> mountPack()
    {
        // The folder must exist before the pack file is made inside it.
        std::filesystem::create_directories(m_tree.save());
        StrongPtr<fs::MountImplPack> pack(new fs::MountImplPack(packPath()));
        // Mounting at /pk again replaces the earlier mount, which several tests rely on to start a
        // fresh pack from the same file.
        fs::mount("/pk", pack);
        return pack;
    }
    std::string onDisk() const { return m_tree.get("save/p.pack"); }
    void putPack(const std::string& bytes) const { m_tree.put("save/p.pack", bytes); }
    // Sorted so tests can compare directory contents exactly and catch any temporary file left
    // beside the pack.
    std::vector<std::string> folderNames() const
    {
        auto names = m_tree.list("save");
        std::sort(names.begin(), names.end());
        return names;
    }

    FsTestTree m_tree;
};

} // namespace

TEST_F(PackTest, NewPackAndItsFirstTable)
{
    StrongPtr<fs::MountImplPack> pack = mountPack();
    // A new pack writes the header 0 at once, meaning it has no table yet.
    EXPECT_EQ(onDisk(), i32(0));
    ASSERT_TRUE(pack->writeToc());
    // The table starts at 4, right after the header, and an empty root is written as a file count
    // of 0 and a folder count of 0.
    EXPECT_EQ(onDisk(), i32(4) + i32(0) + i32(0));
}

TEST_F(PackTest, MemberWrittenReadAndReopened)
{
    StrongPtr<fs::MountImplPack> pack = mountPack();
    pack->setFrozen(false);
    // The bracketing times bound the modification time that the pack records when the member is
    // added at close.
    int64_t before = std::time(nullptr);
    ASSERT_TRUE(writeMember("/pk/a/b.txt", "xyz"));
    int64_t after = std::time(nullptr);
    fs::MountImplPack::Found found = pack->find("a/b.txt", false, false);
    ASSERT_TRUE(found.m_found);
    // The first member's data starts at offset 4, right after the header.
    EXPECT_EQ(found.m_entry->m_offset, 4);
    EXPECT_EQ(found.m_entry->m_size, 3);
    int64_t added = found.m_entry->m_modTime;
    EXPECT_TRUE(added >= before && added <= after);

    ASSERT_TRUE(pack->writeToc());
    pack->setFrozen(true);
    // The table offset is 7, which is 4 header bytes plus 3 data bytes. The root has 0 files and 1
    // folder named "a". That folder holds 1 member, b.txt, at offset 4 with size 3 and its time,
    // and it has 0 subfolders.
    EXPECT_EQ(onDisk(), i32(7) + "xyz" + i32(0) + i32(1) + name("a") + i32(1) + member("b.txt", 4, 3, added) + i32(0));
    EXPECT_EQ(folderNames(), std::vector<std::string>{"p.pack"});

    EXPECT_EQ(readMember("/pk/a/b.txt"), "xyz");
    EXPECT_EQ(fs::modTime("/pk/a/b.txt"), added);

    // A pack opened from disk shows the same members and times.
    StrongPtr<fs::MountImplPack> again(new fs::MountImplPack(packPath()));
    fs::mount("/pk2", again);
    EXPECT_FALSE(again->isDamaged());
    EXPECT_EQ(readMember("/pk2/a/b.txt"), "xyz");
    EXPECT_EQ(fs::modTime("/pk2/a/b.txt"), added);
}

TEST_F(PackTest, ReadersShareTheStreamAndStayInsideTheirMembers)
{
    StrongPtr<fs::MountImplPack> pack = mountPack();
    pack->setFrozen(false);
    ASSERT_TRUE(fs::writeFileAtomic("/pk/one.txt", "0123456789"));
    ASSERT_TRUE(fs::writeFileAtomic("/pk/two.txt", "abcdefghij"));
    StrongPtr<fs::File> one = fs::OpenOpts("/pk/one.txt").open();
    StrongPtr<fs::File> two = fs::OpenOpts("/pk/two.txt").open();
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->size(), 10);
    char buf[32];
    // Interleaved reads check that each reader keeps its own position, even though both members
    // come from one pack stream.
    EXPECT_EQ(one->read(buf, 3), 3);
    EXPECT_EQ(two->read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_EQ(one->read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "345");
    // Never past the member's end, nor before its start.
    EXPECT_EQ(one->read(buf, 32), 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(one->read(buf, 32), 0);
    // A position before the member's start reads nothing rather than bytes from before it.
    one->seek(-5);
    EXPECT_EQ(one->read(buf, 32), 0);
    one->seekEnd(0);
    EXPECT_EQ(one->tell(), 10);

    // Writing a member again appends its new bytes; reading gives the new ones.
    ASSERT_TRUE(fs::writeFileAtomic("/pk/one.txt", "new"));
    EXPECT_EQ(readMember("/pk/one.txt"), "new");
    // The old 10 bytes of one.txt stay in the data, so rewriting appends: 4 for the header, plus
    // 10 and 10 for the first two members, plus 3 for the new bytes gives 27.
    EXPECT_EQ(pack->m_dataEnd, 4 + 10 + 10 + 3);
    EXPECT_EQ(readMember("/pk/two.txt"), "abcdefghij");
}

TEST_F(PackTest, WalkGlobModTimeAndRemove)
{
    StrongPtr<fs::MountImplPack> pack = mountPack();
    pack->setFrozen(false);
    for (const char* p : {"/pk/z.wav", "/pk/a.wav", "/pk/sub/deep/c.wav", "/pk/sub/b.mp3", "/pk/a/x.wav"})
        ASSERT_TRUE(fs::writeFileAtomic(p, "x"));
    std::vector<std::string> seen;
    // info is recursive, so each folder callback returns a WalkInfo whose prefix is extended with
    // that folder's name.
    std::function<fs::WalkInfo(const std::string&)> info = [&](const std::string& at) {
        return fs::WalkInfo([&seen, at](const std::string& n) { seen.push_back("f:" + at + n); },
                            [&seen, &info, at](const std::string& n) {
                                seen.push_back("d:" + at + n);
                                return info(at + n + "/");
                            });
    };
    fs::walk("/pk", info(""));
    // Within each folder, files come first in sorted order and then subfolders, each walked depth
    // first before the next.
    EXPECT_EQ(seen, (std::vector<std::string>{"f:a.wav", "f:z.wav", "d:a", "f:a/x.wav", "d:sub", "f:sub/b.mp3", "d:sub/deep",
                                              "f:sub/deep/c.wav"}));
    std::vector<fs::GlobRet> found;
    fs::glob("/pk/sub", ".wav", &found);
    ASSERT_EQ(found.size(), 1u);
    // The glob result's folder is relative to /pk/sub, and b.mp3 is excluded because it does not
    // end with ".wav".
    EXPECT_EQ(found[0].m_dir + found[0].m_name, "/deep/c.wav");

    EXPECT_GT(fs::modTime("/pk/a.wav"), 0);
    // A missing member has a modification time of 0, and that value is also how removal is checked
    // below.
    EXPECT_EQ(fs::modTime("/pk/missing.wav"), 0);
    fs::remove("/pk/a.wav");
    fs::remove("/pk/missing.wav");
    EXPECT_EQ(fs::modTime("/pk/a.wav"), 0);
    EXPECT_EQ(readMember("/pk/a.wav", false), "<none>");
}

TEST_F(PackTest, MissingMembersAndMisuse)
{
    StrongPtr<fs::MountImplPack> pack = mountPack();
    ErrorCapture errors;
    EXPECT_EQ(readMember("/pk/a/missing.txt"), "<none>");
    // The pack is still frozen here, but reads do not need it to be unfrozen, and the message
    // names the member path within the pack.
    EXPECT_EQ(errors.messages(), std::vector<std::string>{"Bad file at /a/missing.txt in pack file " + packPath()});
    errors.clear();
    EXPECT_EQ(readMember("/pk/a/missing.txt", false), "<none>");
    EXPECT_EQ(errors.count(), 0u);

    // Closing a writer while the pack is frozen adds nothing and leaves no temporary file.
    ASSERT_TRUE(writeMember("/pk/frozen.txt", "abc"));
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_NE(errors.messages()[0].find("!m_frozen"), std::string::npos);
    EXPECT_EQ(onDisk(), i32(0));
    EXPECT_EQ(folderNames(), std::vector<std::string>{"p.pack"});

    // Overlong names and over-deep folders would make a table that cannot be read back.
    pack->setFrozen(false);
    errors.clear();
    // A 1000-byte name is also rejected on load, as the damaged-pack case "name length 1000"
    // shows.
    EXPECT_FALSE(fs::writeFileAtomic("/pk/" + std::string(1000, 'n'), "x"));
    std::string deep = "/pk";
    // This builds kMaxDepth + 1 folders of "/d" with a file beneath them, one level more than the
    // pack accepts.
    for (int i = 0; i < fs::MountImplPackNode::kMaxDepth + 1; ++i)
        deep += "/d";
    EXPECT_FALSE(fs::writeFileAtomic(deep + "/f", "x"));
    EXPECT_GE(errors.count(), 2u);

    // A member removed while it is being written is not added.
    fs::OpenOpts o("/pk/gone.txt");
    o.m_read = false;
    StrongPtr<fs::File> w = o.open();
    ASSERT_TRUE(w);
    // Removing the member while its writer is open makes the later close report one error instead
    // of adding the member.
    fs::remove("/pk/gone.txt");
    errors.clear();
    w->close();
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_EQ(fs::modTime("/pk/gone.txt"), 0);
}

TEST_F(PackTest, ThePackFileChangesOnlyWhenItsTableIsWritten)
{
    {
        StrongPtr<fs::MountImplPack> pack = mountPack();
        pack->setFrozen(false);
        ASSERT_TRUE(fs::writeFileAtomic("/pk/a.txt", "first"));
        // The first block's pack object is dropped at the closing brace, but the mount still holds
        // it until the next mountPack replaces it.
        ASSERT_TRUE(pack->writeToc());
    }
    const std::string published = onDisk();
    {
        StrongPtr<fs::MountImplPack> pack = mountPack();
        pack->setFrozen(false);
        ASSERT_TRUE(fs::writeFileAtomic("/pk/b.txt", "second"));
        // Until the table is written the file on disk is the last complete pack...
        EXPECT_EQ(onDisk(), published);
        // The new member is readable through the mount before any table is written, while the file
        // on disk stays unchanged.
        EXPECT_EQ(readMember("/pk/b.txt"), "second");
        // Mounting a null implementation drops the pack together with its unsaved member.
        fs::mount("/pk", StrongPtr<fs::MountImpl>());
    }
    // ...and changes never put in place are dropped with the mount.
    EXPECT_EQ(onDisk(), published);
    EXPECT_EQ(folderNames(), std::vector<std::string>{"p.pack"});

    StrongPtr<fs::MountImplPack> pack = mountPack();
    EXPECT_EQ(readMember("/pk/a.txt"), "first");
    // After remounting, only what the last table recorded exists.
    EXPECT_EQ(readMember("/pk/b.txt", false), "<none>");
    pack->setFrozen(false);
    ASSERT_TRUE(fs::writeFileAtomic("/pk/b.txt", "second"));
    ASSERT_TRUE(pack->writeToc());
    // Two writeToc calls in a row must each leave a complete pack, and the reopened mount sees all
    // three members.
    ASSERT_TRUE(fs::writeFileAtomic("/pk/c.txt", "third"));
    ASSERT_TRUE(pack->writeToc());
    StrongPtr<fs::MountImplPack> again(new fs::MountImplPack(packPath()));
    fs::mount("/pk2", again);
    EXPECT_EQ(readMember("/pk2/a.txt") + readMember("/pk2/b.txt") + readMember("/pk2/c.txt"), "firstsecondthird");
    EXPECT_EQ(folderNames(), std::vector<std::string>{"p.pack"});
}

TEST_F(PackTest, DamagedPacksAreReportedAndReadAsAbsent)
{
    // A sound pack: member "a/b.txt" = "xyz", table at 7.
    const std::string table = i32(0) + i32(1) + name("a") + i32(1) + member("b.txt", 4, 3) + i32(0);
    const std::string sound = i32(7) + "xyz" + table;
    // The root has 0 files and 1 folder, and then 100 levels each hold a name "d", 0 files and 1
    // folder, so loading must stop at its depth limit of 64.
    std::string deep = i32(0) + i32(1);
    for (int i = 0; i < 100; ++i)
        deep += name("d") + i32(0) + i32(1);
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"empty file", "", "header truncated"},
        // Only the header 0 alone is a new pack: after it there is member data without a table.
        {"header 0 and data", i32(0) + "xyz", "table offset 0"},
        {"truncated header", "\x07\x00", "header truncated"},
        {"table offset past the end", i32(100) + "xyz" + table, "table offset 100"},
        {"table offset inside the header", i32(2) + "xyz" + table, "table offset 2"},
        {"negative table offset", i32(-8) + "xyz" + table, "table offset -8"},
        {"truncated table", sound.substr(0, sound.size() - 3), "table ends"},
        {"no table", i32(7) + "xyz", "table ends"},
        {"huge file count", i32(7) + "xyz" + i32(0x7fffffff), "file count 2147483647"},
        {"negative file count", i32(7) + "xyz" + i32(-1), "file count -1"},
        {"huge folder count", i32(7) + "xyz" + i32(0) + i32(0x10000000), "folder count"},
        {"name length 1000", i32(7) + "xyz" + i32(1) + i32(1000) + std::string(1100, 'n'), "name length 1000"},
        {"negative name length", i32(7) + "xyz" + i32(1) + i32(-3) + std::string(40, 'n'), "name length -3"},
        {"name past the table", i32(7) + "xyz" + i32(0) + i32(1) + i32(50) + "ab" + std::string(10, '\0'), "runs past the table"},
        {"member past the data", i32(7) + "xyz" + i32(1) + member("b", 5, 3) + i32(0), "outside the data"},
        {"member in the header", i32(7) + "xyz" + i32(1) + member("b", 0, 3) + i32(0), "outside the data"},
        {"negative member size", i32(7) + "xyz" + i32(1) + member("b", 4, -1) + i32(0), "outside the data"},
        {"member offset overflow", i32(7) + "xyz" + i32(1) + member("b", 0x7ffffff0, 0x7ffffff0) + i32(0), "outside the data"},
        {"deep nesting", i32(7) + "xyz" + deep, "nested deeper than 64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putPack(c.bytes);
        ErrorCapture errors;
        StrongPtr<fs::MountImplPack> pack = mountPack();
        EXPECT_TRUE(pack->isDamaged());
        ASSERT_EQ(errors.count(), 1u);
        const std::string& m = errors.messages()[0];
        // Each damaged input gives exactly one report, which names the pack file and begins with
        // the same prefix, plus a reason specific to the case.
        EXPECT_EQ(m.rfind("Bad File at " + packPath() + ", 1 0 0: damaged pack", 0), 0u) << m;
        EXPECT_NE(m.find(c.reason), std::string::npos) << m;

        errors.clear();
        // A damaged pack behaves as empty, so no member can be read and the listing is empty.
        EXPECT_EQ(readMember("/pk/a/b.txt", false), "<none>");
        std::vector<std::string> listed;
        fuzz::listFiles("/pk", listed);
        EXPECT_TRUE(listed.empty());
        // Never written: the damaged file stays for whoever wants to look at it.
        pack->setFrozen(false);
        // Both the write and writeToc fail, so the damaged bytes on disk are left exactly as they
        // were.
        EXPECT_FALSE(fs::writeFileAtomic("/pk/new.txt", "x"));
        EXPECT_FALSE(pack->writeToc());
        EXPECT_GE(errors.count(), 2u);
        EXPECT_EQ(onDisk(), c.bytes);
        // Unmounting here lets the next case's mountPack load its bytes into a fresh pack.
        fs::mount("/pk", StrongPtr<fs::MountImpl>());
    }

    // The sound pack itself loads, and bytes after the table are never read.
    putPack(sound + "trailing");
    ErrorCapture errors;
    StrongPtr<fs::MountImplPack> pack = mountPack();
    EXPECT_FALSE(pack->isDamaged());
    EXPECT_EQ(readMember("/pk/a/b.txt"), "xyz");
    EXPECT_EQ(errors.count(), 0u);
}

// Every input that ever crashed the pack fuzzer.
TEST_F(PackTest, FuzzRegressions)
{
    std::filesystem::create_directories(m_tree.save());
    replayFuzzInputs({HV_FS_TEST_DATA "/pack"}, [&](const FuzzInput& input) {
        // Reports are swallowed, so each stored input only has to be handled without crashing or
        // hanging.
        ErrorCapture quiet;
        fuzz::exercisePack(m_tree.save(), input.data(), input.bytes.size());
    });
}

TEST_F(PackTest, APackSavedOverAndOverStaysSmallAndWhole)
{
    StrongPtr<fs::MountImplPack> pack = mountPack();
    pack->setFrozen(false);
    ASSERT_TRUE(fs::writeFileAtomic("/pk/keep/a.txt", "kept all along"));
    std::string big(65536, '\0');
    std::string small;
    for (int save = 0; save < 1000; ++save) {
        for (size_t i = 0; i < big.size(); i += 512)
            big[i] = char(save + int(i));
        small = std::to_string(save);
        ASSERT_TRUE(fs::writeFileAtomic("/pk/big.bin", big));
        ASSERT_TRUE(fs::writeFileAtomic("/pk/deep/small.txt", small));
        if (save == 500) {
            // A member open for reading is never moved under it.
            StrongPtr<fs::File> reading = fs::OpenOpts("/pk/big.bin").open();
            ASSERT_TRUE(fs::writeFileAtomic("/pk/big.bin", big));
            ASSERT_TRUE(pack->writeToc());
            std::string got(big.size(), ' ');
            EXPECT_EQ(reading->read(got.data(), int(got.size())), int(got.size()));
            EXPECT_EQ(got, big);
        }
        ASSERT_TRUE(pack->writeToc());
        std::string table;
        pack->m_rootDir->write(table);
        // The live size is the header, plus the live member bytes, plus the current table. Keeping
        // the file within twice that across 1000 rewrites shows that dead bytes get reclaimed.
        int64_t live = 4 + pack->liveBytes() + int64_t(table.size());
        ASSERT_LE(int64_t(onDisk().size()), 2 * live) << "save " << save;
    }
    EXPECT_EQ(folderNames(), std::vector<std::string>{"p.pack"});
    StrongPtr<fs::MountImplPack> again(new fs::MountImplPack(packPath()));
    fs::mount("/pk2", again);
    EXPECT_FALSE(again->isDamaged());
    EXPECT_EQ(readMember("/pk2/big.bin"), big);
    EXPECT_EQ(readMember("/pk2/deep/small.txt"), small);
    EXPECT_EQ(readMember("/pk2/keep/a.txt"), "kept all along");
}

TEST_F(PackTest, CompactionMovesMembersInsideTheOneWorkingCopy)
{
    auto inode = [](const std::string& path) {
        struct stat st;
        // A failed stat yields 0, which cannot match a real inode in the comparison below.
        return stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    auto workingCopy = [&] {
        std::vector<std::string> temporaries;
        for (const std::string& n : folderNames())
            if (os::isTempNameOf(n, "p.pack"))
                temporaries.push_back(m_tree.save() + "/" + n);
        return temporaries;
    };
    // Writes the table once the dead bytes outweigh the live ones: the one working copy there is
    // becomes the pack, holding the live data and the table and nothing else.
    auto compactAndCheck = [&](fs::MountImplPack& pack, int32_t liveData,
                               const std::vector<std::pair<std::string, std::string>>& members) {
        ASSERT_GT(int64_t(pack.m_dataEnd) - 4 - pack.liveBytes(), pack.liveBytes());
        std::vector<std::string> before = workingCopy();
        ASSERT_EQ(before.size(), 1u);
        ino_t copy = inode(before[0]);
        ASSERT_TRUE(pack.writeToc());
        EXPECT_EQ(inode(packPath()), copy);
        EXPECT_EQ(folderNames(), std::vector<std::string>{"p.pack"});
        EXPECT_EQ(pack.m_dataEnd, 4 + liveData);
        std::string table;
        pack.m_rootDir->write(table);
        EXPECT_EQ(onDisk().size(), size_t(4 + liveData) + table.size());
        StrongPtr<fs::MountImplPack> again(new fs::MountImplPack(packPath()));
        fs::mount("/pk2", again);
        EXPECT_FALSE(again->isDamaged());
        for (const auto& [path, bytes] : members) {
            EXPECT_EQ(readMember("/pk" + path), bytes) << path;
            EXPECT_EQ(readMember("/pk2" + path), bytes) << path;
        }
        fs::mount("/pk2", StrongPtr<fs::MountImpl>());
    };
    // Each byte depends on its index modulo 251, so a member that moves to the wrong place or is
    // copied short reads back different bytes.
    auto bytes = [](size_t size, char seed) {
        std::string b(size, '\0');
        for (size_t i = 0; i < size; ++i)
            b[i] = char(seed + int(i * 7 % 251));
        return b;
    };

    {
        // Sizes around the copy buffer's, and a big member that moves down by less than its size.
        std::vector<std::pair<std::string, std::string>> members = {
            {"/a/lead.bin", bytes(150000, 'a')}, {"/big.bin", bytes(200000, 'b')}, {"/empty.txt", ""},
            {"/one.txt", "1"}, {"/c/d/odd.bin", bytes(65537, 'c')}, {"/c/block.bin", bytes(65536, 'd')}};
        StrongPtr<fs::MountImplPack> pack = mountPack();
        pack->setFrozen(false);
        for (const auto& [path, b] : members)
            ASSERT_TRUE(fs::writeFileAtomic("/pk" + path, b));
        // The first table is written before any bytes go dead, so the compaction below starts from
        // a saved pack.
        ASSERT_TRUE(pack->writeToc());
        members[0].second = "now small";
        // Shrinking the first member leaves 150000 dead bytes at the front of the data, so every
        // later member must move down.
        ASSERT_TRUE(fs::writeFileAtomic("/pk/a/lead.bin", members[0].second));
        ASSERT_TRUE(fs::writeFileAtomic("/pk/filler.bin", bytes(300000, 'f')));
        // The filler adds 300000 more dead bytes. The dead total of 450000 is then well above the
        // live 331084, which meets the precondition that compactAndCheck asserts.
        ASSERT_TRUE(fs::writeFileAtomic("/pk/filler.bin", "f"));
        members.push_back({"/filler.bin", "f"});
        int32_t live = 0;
        for (const auto& m : members)
            live += int32_t(m.second.size());
        compactAndCheck(*pack, live, members);
        fs::mount("/pk", StrongPtr<fs::MountImpl>());
    }

    // Members that share bytes (a pack from elsewhere may) keep sharing them, moved together.
    putPack(i32(4 + 10 + 10) + std::string(10, '-') + "0123456789" + i32(3) + member("empty", 20, 0) +
            member("inner", 16, 4) + member("outer", 14, 10) + i32(0));
    StrongPtr<fs::MountImplPack> pack = mountPack();
    ASSERT_FALSE(pack->isDamaged());
    pack->setFrozen(false);
    ASSERT_TRUE(fs::writeFileAtomic("/pk/x.txt", std::string(30, 'x')));
    ASSERT_TRUE(fs::writeFileAtomic("/pk/x.txt", "x"));
    // The live data is outer's 10 bytes, which contain inner and empty, plus x.txt's 1 byte,
    // giving 11.
    compactAndCheck(*pack, 10 + 1, {{"/outer", "0123456789"}, {"/inner", "2345"}, {"/empty", ""}, {"/x.txt", "x"}});
    // Outer moves to 4 and inner keeps its place 2 bytes into outer, so inner's offset becomes 6.
    EXPECT_EQ(pack->find("inner", false, false).m_entry->m_offset, 4 + 2);
}

// Killed (or closed) after creating a pack and before writing its first table: the header 0
// alone is left, which opens again as an empty pack that takes members.
TEST_F(PackTest, APackWithoutItsFirstTableReopensEmptyAndWritable)
{
    std::filesystem::create_directories(m_tree.save());
    pid_t pid = fork();
    if (pid == 0) {
        StrongPtr<fs::MountImplPack> pack(new fs::MountImplPack(packPath()));
        // _exit skips destructors and any table write, so only what the constructor wrote reaches
        // disk.
        _exit(pack->isDamaged() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(onDisk(), i32(0));

    ErrorCapture errors;
    StrongPtr<fs::MountImplPack> pack = mountPack();
    EXPECT_FALSE(pack->isDamaged());
    std::vector<std::string> listed;
    fuzz::listFiles("/pk", listed);
    EXPECT_TRUE(listed.empty());
    pack->setFrozen(false);
    ASSERT_TRUE(fs::writeFileAtomic("/pk/a.txt", "xyz"));
    ASSERT_TRUE(pack->writeToc());
    EXPECT_EQ(errors.count(), 0u) << ::testing::PrintToString(errors.messages());
    StrongPtr<fs::MountImplPack> again(new fs::MountImplPack(packPath()));
    fs::mount("/pk2", again);
    EXPECT_FALSE(again->isDamaged());
    EXPECT_EQ(readMember("/pk2/a.txt"), "xyz");
    // The header 0 counts as no data, so the first member still starts at offset 4.
    EXPECT_EQ(pack->find("a.txt", false, false).m_entry->m_offset, 4);
}

TEST_F(PackTest, AKilledSaveLeavesTheLastPackAndItsTemporariesGo)
{
    {
        StrongPtr<fs::MountImplPack> pack = mountPack();
        pack->setFrozen(false);
        ASSERT_TRUE(fs::writeFileAtomic("/pk/a.txt", "saved"));
        ASSERT_TRUE(pack->writeToc());
        fs::mount("/pk", StrongPtr<fs::MountImpl>());
    }
    const std::string saved = onDisk();
    // The name resembles a pack temporary, but mounting must leave it alone.
    m_tree.put("save/.p.pack.backup", "user");
    // Killed with a working copy and a member half written: the member's bytes wait in memory, so
    // the working copy is the one temporary left.
    pid_t pid = fork();
    if (pid == 0) {
        StrongPtr<fs::MountImplPack> pack = mountPack();
        pack->setFrozen(false);
        bool added = fs::writeFileAtomic("/pk/a.txt", std::string(100000, 'n'));
        fs::OpenOpts o("/pk/b.txt");
        o.m_read = false;
        StrongPtr<fs::File> half = o.open();
        // The child exits without closing the writer or writing a table. Its status is 0 only if
        // the rewrite, the open and the 4-byte write all succeeded.
        _exit(added && half && half->write("half", 4) == 1 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(onDisk(), saved);
    size_t temporaries = 0;
    for (const std::string& n : folderNames())
        temporaries += os::isTempNameOf(n, "p.pack") ? 1 : 0;
    // The half-written member's bytes were held in memory, so the working copy is the only
    // temporary left on disk.
    EXPECT_EQ(temporaries, 1u);

    // Mounting the pack again clears them; the user's look-alike stays.
    StrongPtr<fs::MountImplPack> pack = mountPack();
    EXPECT_EQ(folderNames(), (std::vector<std::string>{".p.pack.backup", "p.pack"}));
    EXPECT_EQ(readMember("/pk/a.txt"), "saved");
}
