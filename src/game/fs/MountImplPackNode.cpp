/*
 * Reads and writes a pack's table of contents. write appends a folder record: a member count, then
 * each member's length-prefixed name with its offset, size and modification time, then a subfolder
 * count and each subfolder's name followed by its own nested record, all integers little-endian.
 * read parses the same layout through TableReader, a bounds-checked cursor that keeps the first
 * failure message, and readFolder, which recurses once per subfolder and returns null at the first
 * bad field.
 */
#include "fs/MountImplPackNode.h"

#include "base/Format.h"

namespace fs {

namespace {

void putI32(std::string& out, int32_t v)
{
    // The cast to unsigned keeps the shifts well defined for negative values; bytes go out least
    // significant first, so 0x01020304 is written as 04 03 02 01.
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i)
        out += char((u >> (8 * i)) & 0xff);
}

void putI64(std::string& out, int64_t v)
{
    uint64_t u = uint64_t(v);
    for (int i = 0; i < 8; ++i)
        out += char((u >> (8 * i)) & 0xff);
}

void putName(std::string& out, const std::string& name)
{
    // The length prefix is followed by the raw bytes with no terminator, so an empty name is four
    // zero bytes.
    putI32(out, int32_t(name.size()));
    out += name;
}

// A bounded cursor over the table bytes.
class TableReader {
public:
    TableReader(const unsigned char* p, size_t size, int64_t base) : m_p(p), m_size(size), m_base(base) {}

    // This cannot wrap: every read checks remaining before it advances, so m_pos never passes
    // m_size.
    size_t remaining() const { return m_size - m_pos; }
    // Adding m_base gives the offset within the whole pack rather than within the table, which is
    // what the error messages report.
    int64_t where() const { return m_base + int64_t(m_pos); }

    bool i32(int32_t& v)
    {
        if (remaining() < 4)
            return fail(formatString("table ends at %d", int(where())));
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= uint32_t(m_p[m_pos + i]) << (8 * i);
        m_pos += 4;
        v = int32_t(u);
        return true;
    }

    bool i64(int64_t& v)
    {
        if (remaining() < 8)
            return fail(formatString("table ends at %d", int(where())));
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i)
            u |= uint64_t(m_p[m_pos + i]) << (8 * i);
        m_pos += 8;
        v = int64_t(u);
        return true;
    }

    bool name(std::string& out)
    {
        int64_t at = where();
        int32_t len = 0;
        if (!i32(len))
            return false;
        // Checking the sign first keeps a negative length from turning into a huge size_t in the
        // bounds test below.
        if (len < 0 || len > MountImplPackNode::kMaxNameLength)
            return fail(formatString("name length %d at %d", int(len), int(at)));
        if (size_t(len) > remaining())
            return fail(formatString("name of %d bytes at %d runs past the table", int(len), int(at)));
        out.assign(reinterpret_cast<const char*>(m_p + m_pos), size_t(len));
        m_pos += size_t(len);
        return true;
    }

    // A count of records each at least minBytes long must fit in what is left.
    bool count(int32_t& n, size_t minBytes, const char* what)
    {
        int64_t at = where();
        if (!i32(n))
            return false;
        // Dividing instead of multiplying cannot overflow. For example, with 100 bytes left and
        // kMinMember at 20, at most 5 members pass, so a forged count is rejected before any loop
        // starts.
        if (n < 0 || size_t(n) > remaining() / minBytes)
            return fail(formatString("%s count %d at %d", what, int(n), int(at)));
        return true;
    }

    bool fail(const std::string& e)
    {
        // Only the first failure is kept, and any later call leaves that message in place.
        if (m_error.empty())
            m_error = e;
        return false;
    }

    std::string m_error;

private:
    const unsigned char* m_p;
    size_t m_size;
    size_t m_pos = 0;
    int64_t m_base;
};

// A member record is at least a name length and an entry; a folder record at least a name length
// and its two counts.
constexpr size_t kMinMember = 4 + 16;
constexpr size_t kMinFolder = 4 + 8;

StrongPtr<MountImplPackNode> readFolder(TableReader& r, int depth, int64_t dataEnd)
{
    // The depth limit bounds the recursion, so a table of deeply nested folders cannot exhaust the
    // stack.
    if (depth > MountImplPackNode::kMaxDepth) {
        r.fail(formatString("folders nested deeper than %d at %d", MountImplPackNode::kMaxDepth, int(r.where())));
        return StrongPtr<MountImplPackNode>();
    }
    StrongPtr<MountImplPackNode> node(new MountImplPackNode());
    int32_t files = 0;
    if (!r.count(files, kMinMember, "file"))
        return StrongPtr<MountImplPackNode>();
    for (int32_t i = 0; i < files; ++i) {
        std::string name;
        if (!r.name(name))
            return StrongPtr<MountImplPackNode>();
        int64_t at = r.where();
        PackEntry e;
        if (!r.i32(e.m_offset) || !r.i32(e.m_size) || !r.i64(e.m_modTime))
            return StrongPtr<MountImplPackNode>();
        // The sum is taken in 64 bits so offset plus size cannot overflow, and an offset below 4
        // would point into the header.
        if (e.m_offset < 4 || e.m_size < 0 || int64_t(e.m_offset) + e.m_size > dataEnd) {
            r.fail(formatString("member %s at %d: offset %d size %d outside the data", name, int(at),
                                int(e.m_offset), int(e.m_size)));
            return StrongPtr<MountImplPackNode>();
        }
        // A repeated member name replaces the earlier entry.
        node->m_files[name] = e;
    }
    int32_t folders = 0;
    if (!r.count(folders, kMinFolder, "folder"))
        return StrongPtr<MountImplPackNode>();
    for (int32_t i = 0; i < folders; ++i) {
        std::string name;
        if (!r.name(name))
            return StrongPtr<MountImplPackNode>();
        // Each subfolder is read one level deeper, and a null child throws away the whole tree.
        StrongPtr<MountImplPackNode> child = readFolder(r, depth + 1, dataEnd);
        if (!child)
            return StrongPtr<MountImplPackNode>();
        node->m_dirs[name] = child;
    }
    return node;
}

} // namespace

void MountImplPackNode::write(std::string& out) const
{
    // The fields are written in the order readFolder reads them, and std::map iteration puts
    // members and subfolders in name order.
    putI32(out, int32_t(m_files.size()));
    for (const auto& [name, e] : m_files) {
        putName(out, name);
        putI32(out, e.m_offset);
        putI32(out, e.m_size);
        putI64(out, e.m_modTime);
    }
    putI32(out, int32_t(m_dirs.size()));
    for (const auto& [name, dir] : m_dirs) {
        putName(out, name);
        dir->write(out);
    }
}

StrongPtr<MountImplPackNode> MountImplPackNode::read(const unsigned char* table, size_t size, int64_t dataEnd,
                                                     int64_t tableOffset, std::string& error)
{
    TableReader r(table, size, tableOffset);
    StrongPtr<MountImplPackNode> root = readFolder(r, 0, dataEnd);
    // On failure the caller gets null and the first recorded message, and the partly read tree is
    // released.
    if (!root)
        error = r.m_error;
    return root;
}

} // namespace fs
