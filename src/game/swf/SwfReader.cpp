#include "swf/SwfReader.h"

#include "swf/Swf.h"
#include "swf/SwfShapeWithStyle.h"
#include "swf/SwfSprite.h"

#include <cstring>

std::vector<SwfTagHandler>& swfTagHandlers()
{
    static std::vector<SwfTagHandler> handlers(1024, nullptr);
    return handlers;
}

std::vector<std::string>& swfTagNames()
{
    static std::vector<std::string> names(1024);
    return names;
}

namespace {

struct TagRegistration {
    TagRegistration(std::initializer_list<int> codes, const char* name, SwfTagHandler h)
    {
        for (int c : codes) {
            swfTagHandlers()[size_t(c)] = h;
            swfTagNames()[size_t(c)] = name;
        }
    }
};

const TagRegistration regEnd({0}, "stop", &SwfReader::handleEnd);
const TagRegistration regShowFrame({1}, "endFrame", &SwfReader::handleShowFrame);
const TagRegistration regShape({2, 22, 32, 83}, "defineShape", &SwfReader::handleDefineShape);
const TagRegistration regPlace({4, 26, 70}, "placeObject2", &SwfReader::handlePlaceObject);
const TagRegistration regBg({9}, "bgColor", &SwfReader::handleBackgroundColor);
const TagRegistration regRemove({28}, "removeObject2", &SwfReader::handleRemoveObject);
const TagRegistration regSprite({39}, "sprite", &SwfReader::handleDefineSprite);
const TagRegistration regExport({56}, "exportSymbol", &SwfReader::handleExport);
const TagRegistration regScene({86}, "sceneDef", &SwfReader::handleSceneDef);

} // namespace

SwfReader::SwfReader(Swf* owner, const uint8_t* data, size_t size)
    : m_owner(owner), m_begin(data), m_cursor(data), m_end(data + size)
{
}

void SwfReader::fail()
{
    if (!m_damaged) {
        m_damaged = true;
        m_damageOffset = offset();
    }
}

bool SwfReader::have(size_t n)
{
    if (m_damaged)
        return false;
    if (size_t(m_end - m_cursor) < n) {
        fail();
        return false;
    }
    return true;
}

int SwfReader::readBits(int n)
{
    uint32_t result = 0;
    while (n > 0) {
        if (m_bitsLeft == 0) {
            if (!have(1))
                return 0;
            m_bitByte = *m_cursor++;
            m_bitsLeft = 8;
        }
        if (n < m_bitsLeft) {
            result |= uint32_t(m_bitByte >> (m_bitsLeft - n)) & ((1u << n) - 1);
            m_bitsLeft -= n;
            m_bitByte &= (1 << m_bitsLeft) - 1;
            return int(result);
        }
        int take = m_bitsLeft;
        uint32_t part = uint32_t(m_bitByte) & ((1u << take) - 1);
        n -= take;
        result |= n < 32 ? part << n : 0;
        m_bitsLeft = 0;
        m_bitByte = 0;
    }
    return int(result);
}

int SwfReader::readSignedBits(int n)
{
    if (n <= 0)
        return 0;
    uint32_t v = uint32_t(readBits(n));
    if (n < 32 && (v & (1u << (n - 1))))
        v |= ~((1u << n) - 1);
    return int(v);
}

int SwfReader::readU8()
{
    m_bitsLeft = 0;
    if (!have(1))
        return 0;
    return *m_cursor++;
}

int SwfReader::readU16()
{
    m_bitsLeft = 0;
    if (!have(2))
        return 0;
    int v = m_cursor[0] | m_cursor[1] << 8;
    m_cursor += 2;
    return v;
}

uint32_t SwfReader::readU32()
{
    m_bitsLeft = 0;
    if (!have(4))
        return 0;
    uint32_t v = uint32_t(m_cursor[0]) | uint32_t(m_cursor[1]) << 8 | uint32_t(m_cursor[2]) << 16 |
                 uint32_t(m_cursor[3]) << 24;
    m_cursor += 4;
    return v;
}

uint32_t SwfReader::readEncodedU32()
{
    uint32_t v = 0;
    for (int i = 0; i < 5; ++i) {
        uint32_t b = uint32_t(readU8());
        v |= (i < 4 ? (b & 0x7f) : (b & 0x0f)) << (7 * i);
        if (!(b & 0x80))
            break;
    }
    return v;
}

std::string SwfReader::readString()
{
    m_bitsLeft = 0;
    if (m_damaged)
        return {};
    const void* zero = std::memchr(m_cursor, 0, size_t(m_end - m_cursor));
    if (!zero) {
        m_cursor = m_end;
        fail();
        return {};
    }
    std::string s(reinterpret_cast<const char*>(m_cursor), size_t(static_cast<const uint8_t*>(zero) - m_cursor));
    m_cursor = static_cast<const uint8_t*>(zero) + 1;
    return s;
}

void SwfReader::skip(size_t n)
{
    m_bitsLeft = 0;
    if (have(n))
        m_cursor += n;
}

Rect SwfReader::readRect()
{
    m_bitsLeft = 0;
    int n = readBits(5);
    int x0 = readSignedBits(n), x1 = readSignedBits(n), y0 = readSignedBits(n), y1 = readSignedBits(n);
    return Rect(float(x0), float(y0), float(x1), float(y1));
}

Mat3 SwfReader::readMatrix()
{
    m_bitsLeft = 0;
    const float fixed = 0.0000152587890625f;
    Mat3 m = Mat3::identity();
    if (readBits(1)) {
        int n = readBits(5);
        m.m[0] = float(readSignedBits(n)) * fixed;
        m.m[4] = float(readSignedBits(n)) * fixed;
    }
    if (readBits(1)) {
        int n = readBits(5);
        m.m[1] = float(readSignedBits(n)) * fixed;
        m.m[3] = float(readSignedBits(n)) * fixed;
    }
    int n = readBits(5);
    if (n) {
        m.m[6] = float(readSignedBits(n));
        m.m[7] = float(readSignedBits(n));
    }
    m_bitsLeft = 0;
    return m;
}

void SwfReader::readColorTransform(SwfColorTransform& x)
{
    m_bitsLeft = 0;
    int hasAdd = readBits(1);
    int hasMult = readBits(1);
    int n = readBits(4);
    if (hasMult)
        for (int& v : x.m_mult)
            v = readSignedBits(n);
    if (hasAdd) {
        for (int& v : x.m_add)
            v = readSignedBits(n);
    } else {
        for (int& v : x.m_add)
            v = 0;
    }
    m_bitsLeft = 0;
}

Vec4U8 SwfReader::readColor(bool withAlpha)
{
    Vec4U8 c;
    c.r = uint8_t(readU8());
    c.g = uint8_t(readU8());
    c.b = uint8_t(readU8());
    c.a = withAlpha ? uint8_t(readU8()) : 255;
    return c;
}

void SwfReader::readTags()
{
    m_stopFlags.push_back(false);
    m_frameNumbers.push_back(0);
    while (!m_damaged && m_cursor < m_end && !m_stopFlags.back())
        readTag();
    m_stopFlags.pop_back();
    m_frameNumbers.pop_back();
}

void SwfReader::readTag()
{
    int header = readU16();
    int code = header >> 6;
    uint32_t length = uint32_t(header & 63);
    if (length == 63)
        length = readU32();
    if (m_damaged)
        return;
    const uint8_t* start = m_cursor;
    if (size_t(m_end - start) < length) {
        fail();
        return;
    }
    SwfTagHandler h = swfTagHandlers()[size_t(code)];
    if (h) {
        m_tagCodes.push_back(code);
        m_tagLengths.push_back(int(length));
        m_tagEnds.push_back(start + length);
        h(*this);
        m_tagCodes.pop_back();
        m_tagLengths.pop_back();
        m_tagEnds.pop_back();
    }
    if (!m_damaged)
        m_cursor = start + length;
    m_bitsLeft = 0;
}

void SwfReader::handleEnd(SwfReader& r) { r.m_stopFlags.back() = true; }

void SwfReader::handleShowFrame(SwfReader& r)
{
    // Frames past the declared count take no command; counting stops where it cannot matter.
    if (r.m_frameNumbers.back() < 65536)
        ++r.m_frameNumbers.back();
}

void SwfReader::handleDefineShape(SwfReader& r)
{
    int code = r.tagCode();
    int id = r.readU16();
    r.readRect();
    if (code >= 83 || r.m_damaged)
        return;
    StrongPtr<SwfShapeWithStyle> shape(new SwfShapeWithStyle);
    shape->m_owner = r.m_owner;
    shape->m_id = id;
    shape->read(r, code);
    if (r.m_damaged)
        return;
    r.m_owner->setChar(id, shape.get());
    r.readCachedShape(*shape);
}

void SwfReader::handlePlaceObject(SwfReader& r)
{
    SwfSprite* sprite = r.currentSprite();
    if (!sprite || r.tagCode() == 4)
        return;
    SwfPlace c;
    r.m_bitsLeft = 0;
    r.readBits(1);  // clip actions
    r.readBits(1);  // clip depth
    int hasName = r.readBits(1);
    int hasRatio = r.readBits(1);
    int hasColorTransform = r.readBits(1);
    int hasMatrix = r.readBits(1);
    int hasChar = r.readBits(1);
    r.readBits(1);  // move
    c.m_depth = r.readU16();
    if (hasChar) {
        c.m_charId = r.readU16();
        c.m_hasChar = true;
    }
    if (hasMatrix) {
        c.m_matrix = r.readMatrix();
        c.m_hasMatrix = true;
    }
    if (hasColorTransform) {
        r.readColorTransform(c.m_colorTransform);
        c.m_hasColorTransform = true;
    }
    if (hasRatio)
        r.skip(2);
    if (hasName)
        c.m_name = r.readString();
    if (!r.m_damaged)
        sprite->addCommand(r.currentFrame(), c);
}

void SwfReader::handleBackgroundColor(SwfReader& r) { r.readColor(false); }

void SwfReader::handleRemoveObject(SwfReader& r)
{
    SwfSprite* sprite = r.currentSprite();
    if (!sprite)
        return;
    SwfPlace c;
    c.m_remove = true;
    c.m_depth = r.readU16();
    if (!r.m_damaged)
        sprite->addCommand(r.currentFrame(), c);
}

void SwfReader::handleDefineSprite(SwfReader& r)
{
    if (r.m_sprites.size() >= size_t(maxNesting)) {
        r.fail();
        return;
    }
    StrongPtr<SwfSprite> sprite(new SwfSprite);
    sprite->m_owner = r.m_owner;
    sprite->m_id = r.readU16();
    sprite->setFrameCount(r.readU16());
    if (r.m_damaged)
        return;
    r.m_owner->setChar(sprite->m_id, sprite.get());
    // The sprite's tags are read within its own data: its level ends at its End tag or there.
    const uint8_t* outerEnd = r.m_end;
    r.m_end = r.m_tagEnds.back();
    r.m_sprites.push_back(sprite);
    r.readTags();
    r.m_sprites.pop_back();
    r.m_end = outerEnd;
    if (r.m_damaged)
        return;
    // Bounds from the placements; a command naming no character is dropped.
    Rect bounds = Rect::empty();
    for (auto& f : sprite->m_frames) {
        for (size_t i = 0; i < f.size();) {
            SwfPlace& c = f[i];
            if (!c.m_hasChar) {
                ++i;
                continue;
            }
            SwfChar* ch = r.m_owner->charAt(c.m_charId);
            if (!ch) {
                f.erase(f.begin() + std::ptrdiff_t(i));
                continue;
            }
            bounds = bounds.merged(c.m_hasMatrix ? transformBounds(ch->m_bounds, c.m_matrix) : ch->m_bounds);
            ++i;
        }
    }
    sprite->m_bounds = bounds;
    r.applyCachedScale(*sprite);
}

void SwfReader::handleExport(SwfReader& r)
{
    int n = r.readU16();
    for (int i = 0; i < n && !r.m_damaged; ++i) {
        int id = r.readU16();
        std::string name = r.readString();
        if (!r.m_damaged)
            r.m_owner->m_exports[name] = id;
    }
}

void SwfReader::handleSceneDef(SwfReader& r)
{
    uint32_t scenes = r.readEncodedU32();
    for (uint32_t i = 0; i < scenes && !r.m_damaged; ++i) {
        r.readEncodedU32();
        r.readString();
    }
    uint32_t labels = r.readEncodedU32();
    for (uint32_t i = 0; i < labels && !r.m_damaged; ++i) {
        r.readEncodedU32();
        r.readString();
    }
}

void SwfReader::applyCachedScale(SwfSprite& sprite)
{
    auto it = m_cacheScales.find(sprite.m_id);
    sprite.m_maxScale = it != m_cacheScales.end() ? it->second : 0.05f;
}
