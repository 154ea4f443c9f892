/*
 * Serves a mount from one pack file. The file starts with a 4-byte little-endian offset of the
 * table of contents, member bytes run from offset 4 up to that table, and the table fills the rest
 * of the file. load reads the whole table into a MountImplPackNode tree kept in memory. A pack
 * that cannot be loaded is served empty and never written. A change never touches the pack file in
 * place: the first one copies it into a working copy beside it, addFile appends members there at
 * m_dataEnd, and writeToc writes the header and table and commits the copy over the pack.
 */
#include "fs/MountImplPack.h"

#include "fs/FilePack.h"
#include "fs/FilePackWrite.h"
#include "fs/Node.h"
#include "fs/OpenOpts.h"
#include "os/Files.h"
#include "base/ErrorReport.h"
#include "base/Format.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <vector>

namespace fs {

StrongPtr<MountImplPack> g_pack;

namespace {

// Empty parts are dropped, so "a//b/" gives a and b, and "" gives none.
std::vector<std::string> memberParts(const std::string& path)
{
    // Only "/" separates inside a pack.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t end = path.find('/', i);
        if (end == std::string::npos)
            end = path.size();
        if (end > i)
            parts.push_back(path.substr(i, end - i));
        i = end + 1;
    }
    return parts;
}

int64_t streamSize(FILE* f)
{
    // Leaves the stream at its end; every caller seeks before reading.
    if (std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    long size = std::ftell(f);
    return size < 0 ? -1 : int64_t(size);
}

bool readExactly(FILE* f, int64_t offset, void* buffer, size_t size)
{
    // The long cast holds because load rejects packs larger than INT_MAX bytes.
    if (std::fseek(f, long(offset), SEEK_SET) != 0)
        return false;
    return std::fread(buffer, 1, size, f) == size;
}

void collectEntries(MountImplPackNode& dir, std::vector<PackEntry*>& out)
{
    for (auto& entry : dir.m_files)
        out.push_back(&entry.second);
    for (auto& child : dir.m_dirs)
        collectEntries(*child.second, out);
}

bool copyBytes(FILE* from, int64_t offset, int64_t length, FILE* to, std::vector<char>& buffer)
{
    // Offsets are only ever read forward. A zero length copies nothing and does not need the seek.
    if (length > 0 && std::fseek(from, long(offset), SEEK_SET) != 0)
        return false;
    for (int64_t left = length; left > 0;) {
        size_t n = size_t(std::min<int64_t>(left, int64_t(buffer.size())));
        if (std::fread(buffer.data(), 1, n, from) != n || std::fwrite(buffer.data(), 1, n, to) != n)
            return false;
        left -= int64_t(n);
    }
    return true;
}

// Moves length bytes of a stream down from one offset to a lower one, front to back, so the two
// ranges may overlap.
bool moveDown(FILE* f, int64_t from, int64_t to, int64_t length, std::vector<char>& buffer)
{
    if (from == to)
        return true;
    // Each chunk is read before it is written. Because the target lies below the source, a write
    // only lands on bytes already read, for any overlap.
    for (int64_t done = 0; done < length;) {
        size_t n = size_t(std::min<int64_t>(length - done, int64_t(buffer.size())));
        if (std::fseek(f, long(from + done), SEEK_SET) != 0 || std::fread(buffer.data(), 1, n, f) != n ||
            std::fseek(f, long(to + done), SEEK_SET) != 0 || std::fwrite(buffer.data(), 1, n, f) != n)
            return false;
        done += int64_t(n);
    }
    return true;
}

void walkFolder(const StrongPtr<MountImplPackNode>& dir, const WalkInfo& info)
{
    if (info.skips())
        return;
    // Copies: a callback may change the pack.
    std::vector<std::string> files;
    for (const auto& entry : dir->m_files)
        files.push_back(entry.first);
    std::vector<std::pair<std::string, StrongPtr<MountImplPackNode>>> dirs(dir->m_dirs.begin(), dir->m_dirs.end());
    for (const std::string& name : files)
        info.file(name);
    // The child's WalkInfo from info.dir decides whether walkFolder descends; skips() stops it
    // there.
    for (auto& [name, child] : dirs)
        walkFolder(child, info.dir(name));
}

} // namespace

MountImplPack::MountImplPack(std::string path) : m_path(std::move(path)), m_rootDir(new MountImplPackNode())
{
    // A pack that cannot be read still makes a mount: empty, marked damaged, and refusing every
    // write.
    loadOrMarkDamaged();
}

void MountImplPack::loadOrMarkDamaged()
{
    // Discards whatever load built before failing. Without a stream, readAt returns 0 and
    // ensureWorkingCopy refuses.
    if (!load()) {
        m_damaged = true;
        m_rootDir = new MountImplPackNode();
        if (m_file) {
            std::fclose(m_file);
            m_file = nullptr;
        }
    }
}

MountImplPack::~MountImplPack()
{
    if (m_file)
        std::fclose(m_file);
    // Changes never put in place by writeToc are dropped; the pack file keeps its last table.
    if (!m_workPath.empty())
        os::removeFile(m_workPath);
}

bool MountImplPack::load()
{
    // A missing file (ENOENT) becomes a new pack. Any other open failure marks the pack damaged
    // rather than risk replacing a pack that exists but could not be opened.
    m_file = os::openFile(m_path, "rb");
    if (!m_file) {
        if (errno != ENOENT) {
            reportPackError(true, false, "cannot open os path " + m_path);
            return false;
        }
        // A new pack: the header 0 and nothing else.
        static const unsigned char empty[4] = {0, 0, 0, 0};
        std::string error;
        // The new pack is written whole through replaceFile. A NotDurable result is reported but
        // the pack is still used, since its file exists.
        os::ReplaceResult made = os::replaceFile(m_path, empty, sizeof empty, error);
        if (made == os::ReplaceResult::NotDurable)
            reportPackError(false, true, "new pack " + error);
        if (made == os::ReplaceResult::Failed || !(m_file = os::openFile(m_path, "rb"))) {
            reportPackError(false, true, "cannot create os path " + m_path);
            return false;
        }
        m_dataEnd = 4;
        return true;
    }

    int64_t size = streamSize(m_file);
    // Offsets are int32 and fseek takes a long, so a pack must fit below 2 GiB.
    if (size < 0 || size > INT_MAX) {
        reportPackError(true, false, "damaged pack, size outside 0 to 2 GiB");
        return false;
    }
    unsigned char header[4];
    if (size < 4 || !readExactly(m_file, 0, header, 4)) {
        reportPackError(true, false, formatString("damaged pack, header truncated (%d bytes)", int(size)));
        return false;
    }
    // Little-endian: header bytes 10 00 00 00 give 16, so data spans 4 to 16 and the table runs
    // from 16 to the end.
    int32_t tableOffset = int32_t(uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 |
                                  uint32_t(header[3]) << 24);
    // A new pack whose first table was never written (created, then closed or killed): the
    // header 0 and nothing else. It is empty, and its first member goes at 4.
    if (tableOffset == 0 && size == 4) {
        m_dataEnd = 4;
        m_streamPos = -1;
        return true;
    }
    // An offset equal to the size means an empty table, which read then judges. Below 4, the
    // offset would point into the header.
    if (tableOffset < 4 || tableOffset > size) {
        reportPackError(true, false, formatString("damaged pack, table offset %d outside 4 to %d", int(tableOffset), int(size)));
        return false;
    }
    std::vector<unsigned char> table(size_t(size - tableOffset));
    if (!table.empty() && !readExactly(m_file, tableOffset, table.data(), table.size())) {
        reportPackError(true, false, "damaged pack, table unreadable");
        return false;
    }
    std::string error;
    StrongPtr<MountImplPackNode> root = MountImplPackNode::read(table.data(), table.size(), tableOffset, tableOffset, error);
    if (!root) {
        reportPackError(true, false, "damaged pack, " + error);
        return false;
    }
    m_rootDir = root;
    // New members are appended where the table starts. The working copy copies only up to here, so
    // the old table's bytes are never carried into it.
    m_dataEnd = tableOffset;
    m_streamPos = -1;
    return true;
}

void MountImplPack::reportPackError(bool read, bool newFile, const std::string& what) const
{
    reportError(formatString("Bad File at %s, %d %d %d: ", m_path, int(read), 0, int(newFile)) + what);
}

MountImplPack::Found MountImplPack::find(const std::string& path, bool folder, bool create)
{
    // For "a/b/c.xml" as a file, two folders are walked and "c.xml" is looked up in the last. As a
    // folder, all three parts are walked, and "" finds the root folder.
    std::vector<std::string> parts = memberParts(path);
    if (!folder && parts.empty())
        return Found();
    size_t folders = folder ? parts.size() : parts.size() - 1;
    // Limits are checked only when creating. Lookups of existing members need not repeat them,
    // since the table was read under the same limits.
    if (create) {
        // Never make a table that reading would reject.
        ZIB_ASSERT(folders <= size_t(MountImplPackNode::kMaxDepth));
        if (folders > size_t(MountImplPackNode::kMaxDepth))
            return Found();
        for (const std::string& part : parts) {
            ZIB_ASSERT(part.size() < 1000);
            if (part.size() > size_t(MountImplPackNode::kMaxNameLength))
                return Found();
        }
    }
    MountImplPackNode* dir = m_rootDir.get();
    for (size_t i = 0; i < folders; ++i) {
        auto it = dir->m_dirs.find(parts[i]);
        if (it == dir->m_dirs.end()) {
            if (!create)
                return Found();
            it = dir->m_dirs.emplace(parts[i], StrongPtr<MountImplPackNode>(new MountImplPackNode())).first;
        }
        dir = it->second.get();
    }
    if (folder)
        return Found{true, dir, nullptr};
    auto it = dir->m_files.find(parts.back());
    if (it == dir->m_files.end()) {
        if (!create)
            return Found();
        // A new entry starts at the current data end. addFile sets its real offset, size and time
        // once bytes are written.
        PackEntry e;
        e.m_offset = m_dataEnd;
        it = dir->m_files.emplace(parts.back(), e).first;
    }
    return Found{true, dir, &it->second};
}

StrongPtr<File> MountImplPack::open(Node* node, const std::string& rest, const OpenOpts& opts)
{
    std::string member = relativePath(node, rest);
    StrongPtr<File> result;
    if (opts.m_read) {
        ZIB_ASSERT(!opts.m_textMode);
        Found f = find(member, false, false);
        // A reader gets a FilePack bounded by the entry's offset and size.
        if (f.m_found)
            result = new FilePack(this, f.m_entry->m_offset, f.m_entry->m_size);
    } else {
        ZIB_ASSERT(opts.m_newFile);
        if (m_damaged) {
            reportPackError(false, true, "damaged pack is never written");
        } else if (find(member, false, true).m_found) {
            StrongPtr<FilePackWrite> w(new FilePackWrite(this, member, opts.m_textMode));
            if (w->isOpen())
                result = w;
        }
    }
    if (!result && opts.m_reportErrors)
        reportError(formatString("Bad file at %s in pack file %s", member, m_path));
    return result;
}

int64_t MountImplPack::modTime(Node* node, const std::string& rest)
{
    Found f = find(relativePath(node, rest), false, false);
    return f.m_found ? f.m_entry->m_modTime : 0;
}

void MountImplPack::remove(Node* node, const std::string& rest)
{
    // Only the in-memory table changes. The member's bytes stay in the data as dead space until
    // compaction, and the removal reaches the disk only at the next writeToc.
    std::vector<std::string> parts = memberParts(relativePath(node, rest));
    Found f = find(relativePath(node, rest), false, false);
    if (f.m_found)
        f.m_dir->m_files.erase(parts.back());
}

void MountImplPack::walk(Node* node, const WalkInfo& info, const std::string& folder)
{
    if (info.skips())
        return;
    // The folder path is built as the node's path from the mount plus the walk's folder, just as
    // relativePath builds a member path.
    Found f = find(node->pathFrom(m_node.get()) + folder, true, false);
    if (f.m_found)
        walkFolder(StrongPtr<MountImplPackNode>(f.m_dir), info);
}

bool MountImplPack::writeAtomic(Node* node, const std::string& rest, const void* data, int size, bool textMode)
{
    OpenOpts opts(virtualPath(node, rest));
    opts.m_read = false;
    opts.m_textMode = textMode;
    // open for a pack write yields a FilePackWrite or null, so the cast below relies on the write
    // branch of open.
    StrongPtr<File> f = open(node, rest, opts);
    if (!f)
        return false;
    auto* w = static_cast<FilePackWrite*>(f.get());
    // The write must report 1 for the whole buffer. An empty file writes nothing and commits as it
    // is.
    if (size > 0 && w->write(data, size) != 1) {
        w->discard();
        reportPackError(false, true, "member " + relativePath(node, rest) + " could not be written");
        return false;
    }
    return w->commit();
}

void MountImplPack::setFrozen(bool frozen)
{
    // The stream is the pack file (read only) or the working copy; freezing only forbids adding.
    m_frozen = frozen;
}

bool MountImplPack::ensureWorkingCopy()
{
    // Once made, the working copy serves every change until writeToc commits it, so a pack is
    // copied at most once per commit.
    if (!m_workPath.empty())
        return true;
    if (!m_file || m_damaged) {
        reportPackError(false, true, "damaged pack is never written");
        return false;
    }
    // The pack is about to be written: what earlier writers were killed in the middle of goes.
    os::removeStaleTemps(m_path);
    return newWorkingCopy(shouldCompact());
}

int64_t MountImplPack::liveBytes() const
{
    std::vector<PackEntry*> entries;
    collectEntries(*m_rootDir, entries);
    int64_t live = 0;
    // Each entry's size counts, even where members share bytes.
    for (const PackEntry* e : entries)
        live += e->m_size;
    return live;
}

bool MountImplPack::shouldCompact() const
{
    // Dead bytes must outnumber live ones. For example, m_dataEnd 1004 with 300 live bytes gives
    // 700 dead, so the pack compacts. Never while readers are open, because compaction moves the
    // offsets they read from.
    return m_openReaders == 0 && int64_t(m_dataEnd) - 4 - liveBytes() > liveBytes();
}

bool MountImplPack::newWorkingCopy(bool compact)
{
    // One working copy at a time: later compactions happen inside it.
    ZIB_ASSERT(m_workPath.empty());
    std::string temp;
    FILE* copy = os::makeTempStream(m_path, temp);
    if (!copy) {
        reportPackError(false, true, "cannot make a working copy beside the pack (" + os::lastErrorText() + ")");
        return false;
    }
    std::vector<char> buffer(65536);
    std::vector<PackEntry*> entries;
    std::vector<int32_t> offsets;
    int64_t end = m_dataEnd;
    bool ok;
    if (!compact) {
        // A plain copy takes the header and data but not the table, which writeToc writes again at
        // m_dataEnd.
        ok = copyBytes(m_file, 0, m_dataEnd, copy, buffer);
    } else {
        // The header is rewritten by writeToc; members keep their order in the data.
        collectEntries(*m_rootDir, entries);
        std::stable_sort(entries.begin(), entries.end(),
                         [](const PackEntry* a, const PackEntry* b) { return a->m_offset < b->m_offset; });
        ok = copyBytes(m_file, 0, 4, copy, buffer);
        end = 4;
        // Members are packed front to back in their old order. For example, members at 4 (10
        // bytes) and 50 (5 bytes) land at 4 and 14, and data ends at 19.
        for (const PackEntry* e : entries) {
            offsets.push_back(int32_t(end));
            ok = ok && copyBytes(m_file, e->m_offset, e->m_size, copy, buffer);
            end += e->m_size;
        }
    }
    // Both streams' positions have moved, so readAt must seek before its next read.
    m_streamPos = -1;
    // On failure the pack file stays the stream and the offsets stay untouched, so reading goes on
    // as before.
    if (!ok || std::fflush(copy) != 0) {
        std::fclose(copy);
        os::removeFile(temp);
        reportPackError(false, true, "cannot copy the pack to its working copy");
        return false;
    }
    std::fclose(m_file);
    m_file = copy;
    m_workPath = temp;
    // New offsets apply only once the copy succeeded; entries stays empty for a plain copy.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i]->m_offset = offsets[i];
    m_dataEnd = int(end);
    return true;
}

bool MountImplPack::compactWorkingCopy()
{
    std::vector<PackEntry*> entries;
    collectEntries(*m_rootDir, entries);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PackEntry* a, const PackEntry* b) { return a->m_offset < b->m_offset; });
    // Members whose bytes overlap (a pack read from disk may share them) move as one run and go
    // on sharing. Runs are disjoint and taken in order, so each one moves down, never up, and
    // never over bytes still to be moved.
    std::vector<char> buffer(65536);
    std::vector<int32_t> offsets(entries.size());
    int64_t end = 4;
    int64_t runFrom = 0;
    int64_t runEnd = 0;
    bool ok = true;
    // Moves the pending run down to end and grows end by its length. With no run, runFrom and
    // runEnd are both 0, so nothing moves.
    auto closeRun = [&] {
        ok = ok && moveDown(m_file, runFrom, end, runEnd - runFrom, buffer);
        end += runEnd - runFrom;
        runFrom = runEnd = 0;
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const PackEntry& e = *entries[i];
        if (e.m_size > 0) {
            // A member at or past the run's end starts a new run. One that begins inside the run
            // joins it and may extend it.
            if (e.m_offset >= runEnd) {
                closeRun();
                runFrom = e.m_offset;
            }
            runEnd = std::max(runEnd, int64_t(e.m_offset) + e.m_size);
        }
        // An empty member takes the place it had among the others.
        offsets[i] = int32_t(end + std::min<int64_t>(e.m_offset, runEnd) - runFrom);
    }
    closeRun();
    m_streamPos = -1;
    if (!ok || std::fflush(m_file) != 0) {
        // Members may be half moved: nothing in the working copy can be trusted any more.
        reportPackError(false, true, "cannot compact the working copy (" + os::lastErrorText() +
                                         "); changes since the last table write are dropped");
        // Reloads the tree from the pack file, so later changes start from its last committed
        // table.
        dropWorkingCopy();
        return false;
    }
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i]->m_offset = offsets[i];
    m_dataEnd = int(end);
    return true;
}

void MountImplPack::dropWorkingCopy()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    os::removeFile(m_workPath);
    m_workPath.clear();
    m_streamPos = -1;
    m_rootDir = new MountImplPackNode();
    // A reload failure here leaves the pack marked damaged.
    loadOrMarkDamaged();
}

void MountImplPack::removeStaleTemporaries()
{
    os::removeStaleTemps(m_path);
}

bool MountImplPack::addFile(const std::string& memberPath, const std::string& bytes)
{
    ZIB_ASSERT(!m_frozen);
    if (m_frozen)
        return false;
    Found f = find(memberPath, false, false);
    if (!f.m_found) {
        // Removed while it was being written.
        ZIB_ASSERT(false);
        return false;
    }
    int64_t now = int64_t(std::time(nullptr));

    // Checked before the working copy is made, so an oversized member costs no copy.
    if (int64_t(m_dataEnd) + int64_t(bytes.size()) > INT_MAX) {
        reportPackError(false, true, "member " + memberPath + " would take the pack past 2 GiB");
        return false;
    }
    if (!ensureWorkingCopy())
        return false;
    m_streamPos = -1;
    // Each member is written at the data end, where the last table write puts the table. The entry
    // is updated only after the bytes are flushed, so a failure leaves the old member in place.
    bool ok = std::fseek(m_file, m_dataEnd, SEEK_SET) == 0 &&
              std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size() && std::fflush(m_file) == 0;
    if (!ok) {
        reportPackError(false, true, "member " + memberPath + " could not be written (" + os::lastErrorText() + ")");
        return false;
    }
    f.m_entry->m_offset = m_dataEnd;
    f.m_entry->m_size = int32_t(bytes.size());
    f.m_entry->m_modTime = now;
    // A replaced member's old bytes remain as dead space that shouldCompact weighs.
    m_dataEnd += int(bytes.size());
    return true;
}

bool MountImplPack::writeToc()
{
    if (!ensureWorkingCopy())
        return false;
    // Compaction happens here, before the table records offsets, so the table always describes the
    // compacted data.
    if (shouldCompact() && !compactWorkingCopy())
        return false;
    std::string table;
    m_rootDir->write(table);
    unsigned char header[4];
    for (int i = 0; i < 4; ++i)
        header[i] = (unsigned char)((uint32_t(m_dataEnd) >> (8 * i)) & 0xff);
    m_streamPos = -1;
    // Truncation cuts off whatever lies past the new table, such as the tail left behind when
    // compaction moved data down. The sync comes before the commit, so the renamed file is
    // complete.
    bool ok = std::fseek(m_file, 0, SEEK_SET) == 0 && std::fwrite(header, 1, 4, m_file) == 4 &&
              std::fseek(m_file, m_dataEnd, SEEK_SET) == 0 &&
              std::fwrite(table.data(), 1, table.size(), m_file) == table.size() &&
              os::truncateStream(m_file, int64_t(m_dataEnd) + int64_t(table.size())) && os::syncStream(m_file);
    std::string error;
    os::ReplaceResult result = ok ? os::commitTempFile(m_workPath, m_path, error) : os::ReplaceResult::Failed;
    if (result == os::ReplaceResult::Failed) {
        reportPackError(false, true, "table of contents not written (" + (ok ? error : os::lastErrorText()) + ")");
        return false;
    }
    // The working copy is now the pack file; the next change makes a new copy.
    m_workPath.clear();
    if (result == os::ReplaceResult::NotDurable) {
        reportPackError(false, true, "table of contents written, but " + error);
        return false;
    }
    return true;
}

int MountImplPack::readAt(int64_t offset, void* buffer, int length)
{
    if (!m_file || length <= 0)
        return 0;
    // m_streamPos is kept after each full read, so consecutive reads skip the seek. Any other use
    // of the stream sets it to -1.
    if (m_streamPos != offset) {
        if (std::fseek(m_file, long(offset), SEEK_SET) != 0) {
            m_streamPos = -1;
            return 0;
        }
    }
    size_t got = std::fread(buffer, 1, size_t(length), m_file);
    // A short read leaves the position unknown, so the next read seeks again.
    m_streamPos = got == size_t(length) ? offset + int64_t(got) : -1;
    return int(got);
}

} // namespace fs
