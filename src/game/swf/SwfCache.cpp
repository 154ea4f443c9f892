// The cache file of an SWF file: the tessellation of its shapes and its sprites' scales.
#include "swf/Swf.h"

#include "base/Log.h"
#include "fs/fileSystem.h"
#include "os/LargeBlock.h"
#include "swf/SwfReader.h"
#include "swf/SwfShape.h"
#include "swf/SwfSprite.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <unordered_set>

namespace {

// The first word of every cache; readCache refuses a cache with any other value.
constexpr int cacheVersion = 3;

// Reads int32 and float32 values within one image; a read past the end fails the whole.
class CacheCursor {
public:
    // The position stays within [0, size]. After one failed read or seek, ok stays false and every
    // later read gives 0.
    CacheCursor(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool seek(int64_t pos)
    {
        // The end position itself is valid; the read after it fails.
        if (pos < 0 || uint64_t(pos) > m_size)
            return m_ok = false;
        m_pos = size_t(pos);
        return true;
    }
    int32_t i32()
    {
        uint32_t u = u32();
        int32_t v;
        std::memcpy(&v, &u, 4);
        return v;
    }
    float f32()
    {
        uint32_t u = u32();
        float v;
        std::memcpy(&v, &u, 4);
        return v;
    }
    // Whether n more bytes are there.
    bool fits(int64_t n) const { return m_ok && n >= 0 && uint64_t(n) <= m_size - m_pos; }
    bool ok() const { return m_ok; }
    size_t pos() const { return m_pos; }

private:
    // Assembles the bytes little-endian, so a cache reads the same on any host; putI32 writes that
    // order.
    uint32_t u32()
    {
        if (!fits(4)) {
            m_ok = false;
            return 0;
        }
        const uint8_t* p = m_data + m_pos;
        m_pos += 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

// The 32-bit word at p, little-endian.
uint32_t word(const uint8_t* p)
{
    uint32_t u;
    std::memcpy(&u, p, 4);
    if constexpr (std::endian::native != std::endian::little)
        u = (u >> 24) | ((u >> 8) & 0xff00u) | ((u << 8) & 0xff0000u) | (u << 24);
    return u;
}

// Whether none of the n floats at p is infinite or NaN. Branch-free, so the compiler can do many
// at once: this runs over every vertex of the cache.
bool allFinite(const uint8_t* p, size_t n)
{
    uint32_t bad = 0;
    for (size_t i = 0; i < n; ++i)
        bad |= uint32_t((word(p + 4 * i) & 0x7f800000u) == 0x7f800000u);
    return bad == 0;
}

// Whether all n int32 at p lie in [0, limit).
bool allBelow(const uint8_t* p, size_t n, int32_t limit)
{
    uint32_t bad = 0;
    for (size_t i = 0; i < n; ++i)
        bad |= uint32_t(word(p + 4 * i) >= uint32_t(limit));
    return bad == 0;
}

// The values of a little-endian array in an image (int32, or vertices as float pairs), for
// building arrays straight from it: one pass, without zero-filling them first.
template <class T>
class ImageValues {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = T;

    explicit ImageValues(const uint8_t* p) : m_p(p) {}
    T operator*() const
    {
        if constexpr (std::is_same_v<T, Vec2>)
            return Vec2(std::bit_cast<float>(word(m_p)), std::bit_cast<float>(word(m_p + 4)));
        else
            return std::bit_cast<T>(word(m_p));
    }
    ImageValues& operator++()
    {
        m_p += sizeof(T);
        return *this;
    }
    ImageValues operator++(int)
    {
        ImageValues old = *this;
        ++*this;
        return old;
    }
    // The element count between two positions. With the random access category, a range
    // constructor can size its storage once before copying.
    difference_type operator-(const ImageValues& o) const { return (m_p - o.m_p) / difference_type(sizeof(T)); }
    bool operator==(const ImageValues& o) const { return m_p == o.m_p; }

private:
    const uint8_t* m_p;
};

// Whether the shape record at the cursor is whole and consistent; adds the room its arrays take
// in a mesh pool to room.
bool recordSound(CacheCursor& c, const uint8_t* data, size_t& room)
{
    int32_t v = c.i32();
    // v is the vertex count. Its v * 8 bytes (two floats each) must fit; the size is computed in
    // 64 bits so a large count cannot wrap.
    if (!c.ok() || v < 0 || !c.fits(int64_t(v) * 8))
        return false;
    if (!allFinite(data + c.pos(), size_t(v) * 2))
        return false;
    c.seek(int64_t(c.pos()) + int64_t(v) * 8);
    // Room is summed as SwfMeshPool::roomFor gives it per array, so the pool made in readCache is
    // sized to the checked records.
    room += SwfMeshPool::roomFor(size_t(v) * 8);
    int32_t lists = c.i32();
    if (!c.ok() || lists < 0 || !c.fits(int64_t(lists) * 4))
        return false;
    for (int32_t l = 0; l < lists; ++l) {
        int32_t n = c.i32();
        // Each list holds triangles, so its length is a multiple of 3; an empty list is accepted.
        if (!c.ok() || n < 0 || n % 3 != 0 || !c.fits(int64_t(n) * 4))
            return false;
        // Every index must name one of the v vertices; when v is 0, any index fails.
        if (!allBelow(data + c.pos(), size_t(n), v))
            return false;
        c.seek(int64_t(c.pos()) + int64_t(n) * 4);
        room += SwfMeshPool::roomFor(size_t(n) * 4);
    }
    return c.ok();
}

long long g_cacheVertices = 0;
long long g_cacheDistinct = 0;
long long g_cacheIndices = 0;

void putI32(std::string& out, int32_t v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    // Writes the lowest byte first, the order CacheCursor and word read back.
    char b[4] = {char(uint8_t(u)), char(uint8_t(u >> 8)), char(uint8_t(u >> 16)), char(uint8_t(u >> 24))};
    out.append(b, 4);
}

void putF32(std::string& out, float v)
{
    int32_t i;
    std::memcpy(&i, &v, 4);
    putI32(out, i);
}

} // namespace

// Nothing reaches the reader until every check passes, so a refused cache leaves the reader as it
// was. The layout is: version, sprite count and (id, scale) pairs, the offset of the shape table,
// the shape records, then the shape count and (id, record offset) pairs.
bool Swf::readCache(SwfReader& reader, os::LargeBlock& image)
{
    std::string cachePath = "/swfCache" + m_name;
    // A cache as new as the SWF file is taken; an older one is not.
    if (fs::modTime("/assets" + m_name) > fs::modTime(cachePath))
        return false;
    fs::OpenOpts opts(cachePath);
    // A missing or unreadable cache is refused without a report.
    opts.m_reportErrors = false;
    if (!fs::readFile(opts, image) || image.empty())
        return false;
    CacheCursor c(image.data(), image.size());
    // A file shorter than a word reads 0 and is refused here too.
    if (c.i32() != cacheVersion)
        return false;
    std::unordered_map<int, float> scales;
    std::unordered_map<int, int> shapes;
    int32_t nA = c.i32();
    // A negative count reads no entries. A positive one must fit before the loop, at eight bytes
    // per entry.
    if (nA > 0 && !c.fits(int64_t(nA) * 8))
        return false;
    for (int32_t i = 0; i < nA; ++i) {
        int32_t id = c.i32();
        float scale = c.f32();
        if (!std::isfinite(scale))
            return false;
        scales[id] = scale;
    }
    int32_t offsetB = c.i32();
    // c.ok catches a sprite table cut short, whose reads gave 0; seek refuses an offset outside
    // the file.
    if (!c.ok() || !c.seek(offsetB))
        return false;
    int32_t nB = c.i32();
    if (nB > 0 && !c.fits(int64_t(nB) * 8))
        return false;
    if (nB > 0)
        shapes.reserve(size_t(nB));
    for (int32_t i = 0; i < nB; ++i) {
        int32_t id = c.i32();
        int32_t offset = c.i32();
        // Offsets are only recorded here, and each record they point at is checked below. A
        // repeated id keeps its last offset.
        shapes[id] = offset;
    }
    if (!c.ok())
        return false;
    // Every record the table names is checked once, however many entries share it.
    std::unordered_set<int> checked;
    checked.reserve(shapes.size());
    size_t room = 0;
    for (const auto& [id, offset] : shapes) {
        if (!checked.insert(offset).second)
            continue;
        CacheCursor r(image.data(), image.size());
        if (!r.seek(offset) || !recordSound(r, image.data(), room))
            return false;
    }
    reader.m_cacheScales = std::move(scales);
    reader.m_cacheShapes = std::move(shapes);
    // Records are later read straight from image, so the block must outlive the reader's use of
    // the cache.
    reader.m_cacheData = image.data();
    reader.m_cacheSize = image.size();
    // Records shared by several entries are copied for each; what the pool lacks comes from
    // the heap.
    reader.m_cachePool = new SwfMeshPool(room);
    reader.m_cacheNeeded = false;
    return true;
}

// Fills a shape from its cache record when a cache was taken and names the shape; otherwise the
// shape is left as it was.
void SwfReader::readCachedShape(SwfShape& shape)
{
    auto it = m_cacheShapes.find(shape.m_id);
    if (it == m_cacheShapes.end() || !m_cacheData)
        return;
    // The records were checked when the cache was taken.
    CacheCursor c(m_cacheData, m_cacheSize);
    // There are no bounds checks here because recordSound proved this record whole when readCache
    // took the cache.
    c.seek(it->second);
    int32_t v = c.i32();
    size_t vertexPos = c.pos();
    c.seek(int64_t(vertexPos) + int64_t(v) * 8);
    int32_t lists = c.i32();
    if (size_t(lists) != shape.m_fillStyles.size()) {
        // A record for other styles: tessellate this shape, and write the cache again.
        m_cacheNeeded = true;
        return;
    }
    static_assert(sizeof(Vec2) == 8);
    const uint8_t* at = m_cacheData + vertexPos;
    // The arrays are built straight from the little-endian image, in memory of the cache's pool.
    SwfVertexArray vertices(ImageValues<Vec2>(at), ImageValues<Vec2>(at + size_t(v) * 8),
                            SwfMeshAllocator<Vec2>(m_cachePool.get()));
    // Skips the vertices and the word holding the list count, which lists already holds.
    at += size_t(v) * 8 + 4;
    std::vector<SwfIndexList> indexLists;
    indexLists.reserve(size_t(lists));
    for (int32_t l = 0; l < lists; ++l) {
        size_t n = size_t(int32_t(word(at)));
        at += 4;
        indexLists.emplace_back(ImageValues<int>(at), ImageValues<int>(at + n * 4), SwfMeshAllocator<int>(m_cachePool.get()));
        at += n * 4;
    }
    shape.m_vertices = std::move(vertices);
    shape.m_indexLists = std::move(indexLists);
    shape.m_tessellated = true;
}

// The layout matches readCache. Only shapes marked used get records, while the scale of every
// sprite is written.
void Swf::writeCache()
{
    std::string out;
    // A size estimate so the string reserves once: 16 bytes per used shape cover its two count
    // words and its 8-byte table entry, and m_chars.size() * 16 covers the 8-byte sprite entries.
    size_t expected = 64;
    for (const auto& c : m_chars)
        if (c && c->isShape() && c->m_used) {
            auto* shape = static_cast<const SwfShape*>(c.get());
            expected += 16 + shape->m_vertices.size() * 8;
            for (const auto& list : shape->m_indexLists)
                expected += 4 + list.size() * 4;
        }
    out.reserve(expected + m_chars.size() * 16);
    putI32(out, cacheVersion);
    std::vector<const SwfChar*> sprites;
    for (const auto& c : m_chars)
        if (c && c->isSprite())
            sprites.push_back(c.get());
    putI32(out, int32_t(sprites.size()));
    for (const SwfChar* s : sprites) {
        putI32(out, s->m_id);
        putF32(out, s->m_maxScale);
    }
    // The shape table's offset is known only after the records, so a 0 holds its place. With 2
    // sprites the placeholder sits at byte 24 (4 + 4 + 2 * 8) and the first record at 28.
    size_t placeholder = out.size();
    putI32(out, 0);
    std::vector<std::pair<int, int>> table;
    for (const auto& c : m_chars) {
        if (!c || !c->isShape() || !c->m_used)
            continue;
        auto* shape = static_cast<const SwfShape*>(c.get());
        // Each table entry pairs the shape's id with the byte offset where its record starts.
        table.emplace_back(shape->m_id, int(out.size()));
        putI32(out, int32_t(shape->m_vertices.size()));
        for (const Vec2& p : shape->m_vertices) {
            putF32(out, p.m[0]);
            putF32(out, p.m[1]);
        }
        putI32(out, int32_t(shape->m_indexLists.size()));
        // Per-shape marks so each vertex adds to the distinct total once, however many indices
        // name it; indices outside the vertices are written but not counted.
        std::vector<char> seen(shape->m_vertices.size(), 0);
        for (const auto& list : shape->m_indexLists) {
            putI32(out, int32_t(list.size()));
            for (int index : list) {
                putI32(out, index);
                if (index >= 0 && size_t(index) < seen.size() && !seen[size_t(index)]) {
                    seen[size_t(index)] = 1;
                    ++g_cacheDistinct;
                }
            }
            g_cacheIndices += (long long)list.size();
        }
        g_cacheVertices += (long long)shape->m_vertices.size();
    }
    std::string offsetB;
    putI32(offsetB, int32_t(out.size()));
    out.replace(placeholder, 4, offsetB);
    putI32(out, int32_t(table.size()));
    for (const auto& [id, offset] : table) {
        putI32(out, id);
        putI32(out, offset);
    }
    logFormat("swfcache", "%d %d %d %d", int(g_cacheVertices), int(g_cacheDistinct), int(g_cacheIndices), 0);
    fs::writeFileAtomic("/swfCache" + m_name, out);
}
