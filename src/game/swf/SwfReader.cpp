/*
 * Decodes an SWF tag stream into the owner Swf. Primitive reads walk a byte cursor and a bit
 * buffer over the image. readTags loops over tag records, and each record's code picks a handler
 * from a table that static registrations fill. DefineSprite narrows the readable end to its own
 * tag and recurses into readTags, so per-level state (stop flag, frame number, tag code, length,
 * end, sprite) lives on parallel stacks, pushed and popped around each level or tag. The first
 * short read sets the damaged flag and records where it happened; every later read then returns 0
 * or empty.
 */
#include "swf/SwfReader.h"

#include "swf/Swf.h"
#include "swf/SwfShapeWithStyle.h"
#include "swf/SwfShape.h"
#include "swf/SwfSprite.h"

#include <cstring>

std::vector<SwfTagHandler>& swfTagHandlers()
{
    // 1024 entries because a tag code is the top 10 bits of the 16-bit header: header >> 6 is at
    // most 1023, so any code read indexes inside the table.
    static std::vector<SwfTagHandler> handlers(1024, nullptr);
    return handlers;
}

std::vector<std::string>& swfTagNames()
{
    static std::vector<std::string> names(1024);
    return names;
}

namespace {

// Namespace-scope objects whose constructors fill both tables during static initialization. The
// tables are function-local statics, so they exist whatever order these registrations run in.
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
// All four shape codes share one handler, which tells them apart by tagCode().
const TagRegistration regShape({2, 22, 32, 83}, "defineShape", &SwfReader::handleDefineShape);
const TagRegistration regPlace({4, 26, 70}, "placeObject2", &SwfReader::handlePlaceObject);
const TagRegistration regBg({9}, "bgColor", &SwfReader::handleBackgroundColor);
const TagRegistration regRemove({28}, "removeObject2", &SwfReader::handleRemoveObject);
const TagRegistration regSprite({39}, "sprite", &SwfReader::handleDefineSprite);
const TagRegistration regExport({56}, "exportSymbol", &SwfReader::handleExport);
const TagRegistration regScene({86}, "sceneDef", &SwfReader::handleSceneDef);

// What a skipped tag holds that the game then does not show, as "what|what becomes of it"; null
// for tags that change nothing a player sees (file attributes, metadata, labels, fonts, which
// only text uses).
const char* skippedTagNote(int code)
{
    switch (code) {
    case 5: return "RemoveObject commands|not read";
    case 6: case 8: case 20: case 21: case 35: case 36: case 90: return "bitmap images|not drawn";
    case 7: case 34: case 17: case 23: return "buttons|not drawn";
    case 11: case 33: case 37: return "text|not drawn";
    case 12: case 59: case 72: case 82: return "scripts|not run";
    case 14: case 15: case 18: case 19: case 45: case 89: return "sounds|not played";
    case 46: case 84: return "morph shapes|not drawn";
    case 57: case 71: return "imported symbols|not loaded";
    case 60: case 61: return "video|not played";
    case 78: return "scaling grids|not used";
    default: break;
    }
    // For a code not listed above, one the format names (FileAttributes, 69) gets no note, and one
    // it does not name (3) is noted as skipped.
    return swfFormatTagName(code) ? nullptr : "tags of kinds the format does not define|skipped";
}

} // namespace

const char* swfFormatTagName(int code)
{
    static const std::map<int, const char*> names = {
        {0, "End"}, {1, "ShowFrame"}, {2, "DefineShape"}, {4, "PlaceObject"}, {5, "RemoveObject"},
        {6, "DefineBits"}, {7, "DefineButton"}, {8, "JPEGTables"}, {9, "SetBackgroundColor"},
        {10, "DefineFont"}, {11, "DefineText"}, {12, "DoAction"}, {13, "DefineFontInfo"},
        {14, "DefineSound"}, {15, "StartSound"}, {17, "DefineButtonSound"}, {18, "SoundStreamHead"},
        {19, "SoundStreamBlock"}, {20, "DefineBitsLossless"}, {21, "DefineBitsJPEG2"},
        {22, "DefineShape2"}, {23, "DefineButtonCxform"}, {24, "Protect"}, {26, "PlaceObject2"},
        {28, "RemoveObject2"}, {32, "DefineShape3"}, {33, "DefineText2"}, {34, "DefineButton2"},
        {35, "DefineBitsJPEG3"}, {36, "DefineBitsLossless2"}, {37, "DefineEditText"},
        {39, "DefineSprite"}, {41, "ProductInfo"}, {43, "FrameLabel"}, {45, "SoundStreamHead2"},
        {46, "DefineMorphShape"}, {48, "DefineFont2"}, {56, "ExportAssets"}, {57, "ImportAssets"},
        {58, "EnableDebugger"}, {59, "DoInitAction"}, {60, "DefineVideoStream"}, {61, "VideoFrame"},
        {62, "DefineFontInfo2"}, {63, "DebugID"}, {64, "EnableDebugger2"}, {65, "ScriptLimits"},
        {66, "SetTabIndex"}, {69, "FileAttributes"}, {70, "PlaceObject3"}, {71, "ImportAssets2"},
        {72, "DoABC"}, {73, "DefineFontAlignZones"}, {74, "CSMTextSettings"}, {75, "DefineFont3"},
        {76, "SymbolClass"}, {77, "Metadata"}, {78, "DefineScalingGrid"}, {82, "DoABC"},
        {83, "DefineShape4"}, {84, "DefineMorphShape2"}, {86, "DefineSceneAndFrameLabelData"},
        {87, "DefineBinaryData"}, {88, "DefineFontName"}, {89, "StartSound2"}, {90, "DefineBitsJPEG4"},
        {91, "DefineFont4"}, {93, "EnableTelemetry"},
    };
    auto it = names.find(code);
    return it == names.end() ? nullptr : it->second;
}

SwfReader::SwfReader(Swf* owner, const uint8_t* data, size_t size)
    : m_owner(owner), m_begin(data), m_cursor(data), m_end(data + size)
{
}

void SwfReader::fail(const char* why)
{
    // Only the first failure is recorded. Later reads fail as a consequence of it and would
    // otherwise overwrite the real place and reason.
    if (!m_damaged) {
        m_damaged = true;
        m_damageReason = why;
        // The record that failed, not the byte the failed read reached: a cut tag is told by
        // where it starts.
        m_damageOffset = m_tagStarts.empty() ? offset() : m_tagStarts.back();
        // This stays -1 when the header itself was cut short, because readTagRecord stores the
        // code only after the header has been read.
        m_damageTag = m_readingCodes.empty() ? -1 : m_readingCodes.back();
    }
}

bool SwfReader::have(size_t n)
{
    // Once damaged, it refuses every read without calling fail again.
    if (m_damaged)
        return false;
    // Compares against the remaining byte count instead of forming m_cursor + n, which a huge n
    // could push past the buffer.
    if (size_t(m_end - m_cursor) < n) {
        fail();
        return false;
    }
    return true;
}

// Reads n bits, most significant first, across byte boundaries. The unread low bits of the current
// byte stay in m_bitByte and their count in m_bitsLeft. Example: for 10110110, readBits(3) gives
// 101 = 5 and leaves 10110 with 5 bits. A following readBits(7) takes those 5 as the high bits
// (10110 << 2) and 2 bits from the next byte.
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
        // The request ends inside this byte: take the top n of the remaining bits, then clear them
        // from the buffer.
        if (n < m_bitsLeft) {
            result |= uint32_t(m_bitByte >> (m_bitsLeft - n)) & ((1u << n) - 1);
            m_bitsLeft -= n;
            m_bitByte &= (1 << m_bitsLeft) - 1;
            return int(result);
        }
        int take = m_bitsLeft;
        uint32_t part = uint32_t(m_bitByte) & ((1u << take) - 1);
        n -= take;
        // Once n reaches 32 or more the shift would be undefined, so those high bits are dropped.
        result |= n < 32 ? part << n : 0;
        m_bitsLeft = 0;
        m_bitByte = 0;
    }
    return int(result);
}

int SwfReader::readSignedBits(int n)
{
    // Sign-extends from bit n-1. Example: readSignedBits(4) of 1110 reads 14, bit 3 is set, so the
    // result is -2. A zero width, as in a zero-width rect field, reads nothing and gives 0.
    if (n <= 0)
        return 0;
    uint32_t v = uint32_t(readBits(n));
    if (n < 32 && (v & (1u << (n - 1))))
        v |= ~((1u << n) - 1);
    return int(v);
}

int SwfReader::readU8()
{
    // Every byte read first drops any partial bit buffer: byte fields start on a byte boundary, so
    // the unread bits of the last byte are discarded.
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
    // Little-endian: the bytes 0x34 0x12 give 0x1234.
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

// Reads 7 bits per byte, low group first, while the top bit is set, to at most 5 bytes. The fifth
// byte adds only 4 bits, so the value fits in 32 bits. Example: 0x96 0x01 gives 0x16 | 1 << 7 =
// 150.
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
    // Searches only up to the current level's end, so a string inside a sprite cannot run into the
    // tags after it.
    const void* zero = std::memchr(m_cursor, 0, size_t(m_end - m_cursor));
    if (!zero) {
        // With no terminator the cursor moves to the end before failing, so nothing more is read.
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
    // A rect is a 5-bit width, then four fields of that width in the order x min, x max, y min, y
    // max, reordered here into Rect's arguments.
    m_bitsLeft = 0;
    int n = readBits(5);
    int x0 = readSignedBits(n), x1 = readSignedBits(n), y0 = readSignedBits(n), y1 = readSignedBits(n);
    return Rect(float(x0), float(y0), float(x1), float(y1));
}

Mat3 SwfReader::readMatrix()
{
    m_bitsLeft = 0;
    // The scale and rotate-skew terms are 16.16 fixed point. This factor is 1/65536, so a stored
    // 65536 becomes 1.0.
    const float fixed = 0.0000152587890625f;
    Mat3 m = Mat3::identity();
    if (readBits(1)) {
        int n = readBits(5);
        // Scale goes to m[0] and m[4] and the rotate-skew pair to m[1] and m[3]. The translation,
        // in whole twips, goes to m[6] and m[7].
        m.m[0] = float(readSignedBits(n)) * fixed;
        m.m[4] = float(readSignedBits(n)) * fixed;
    }
    if (readBits(1)) {
        int n = readBits(5);
        m.m[1] = float(readSignedBits(n)) * fixed;
        m.m[3] = float(readSignedBits(n)) * fixed;
    }
    int n = readBits(5);
    // A zero translate width means no translation, and the identity's zeros stay.
    if (n) {
        m.m[6] = float(readSignedBits(n));
        m.m[7] = float(readSignedBits(n));
    }
    // Ends byte-aligned, so the next field starts on a fresh byte.
    m_bitsLeft = 0;
    return m;
}

void SwfReader::readColorTransform(SwfColorTransform& x)
{
    m_bitsLeft = 0;
    int hasAdd = readBits(1);
    int hasMult = readBits(1);
    // One 4-bit width serves all eight terms. Without multipliers, x.m_mult keeps what the caller
    // set, but missing add terms are reset to 0.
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
    // An RGB colour gets full opacity.
    c.a = withAlpha ? uint8_t(readU8()) : 255;
    return c;
}

void SwfReader::readTags()
{
    // Each level pushes its own stop flag and frame counter. An End tag inside a sprite stops only
    // that sprite's loop, and frame numbers start at 0 for each sprite.
    m_stopFlags.push_back(false);
    m_frameNumbers.push_back(0);
    while (!m_damaged && m_cursor < m_end && !m_stopFlags.back())
        readTag();
    m_stopFlags.pop_back();
    m_frameNumbers.pop_back();
}

void SwfReader::readTag()
{
    // The start is pushed before the header is read, so fail() can report the record's start even
    // when the header is cut short.
    m_tagStarts.push_back(offset());
    m_readingCodes.push_back(-1);
    readTagRecord();
    m_tagStarts.pop_back();
    m_readingCodes.pop_back();
}

void SwfReader::readTagRecord()
{
    // The header packs the code into the top 10 bits and the length into the low 6; a length of 63
    // means a 32-bit length follows. Example: 0x008A gives code 2 and length 10.
    int header = readU16();
    int code = header >> 6;
    uint32_t length = uint32_t(header & 63);
    if (length == 63)
        length = readU32();
    // The header itself was cut short, so the code stays -1.
    if (m_damaged)
        return;
    m_readingCodes.back() = code;
    const uint8_t* start = m_cursor;
    // The whole body must lie inside the level's end before any handler runs.
    if (size_t(m_end - start) < length) {
        fail();
        return;
    }
    SwfTagHandler h = swfTagHandlers()[size_t(code)];
    if (h) {
        // Handlers, and the levels nested inside them, read the tag's code, length and end from
        // the tops of these stacks.
        m_tagCodes.push_back(code);
        m_tagLengths.push_back(int(length));
        m_tagEnds.push_back(start + length);
        h(*this);
        m_tagCodes.pop_back();
        m_tagLengths.pop_back();
        m_tagEnds.pop_back();
    } else if (const char* what = skippedTagNote(code)) {
        note(what);
    }
    // Unless damaged, the cursor moves to the declared end whatever the handler read. A handler
    // that reads less than the tag holds, or a skipped tag, still leaves the stream at the next
    // header. On damage the cursor stays where the read failed.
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
    // The declared bounds are read past; SwfShape::read computes m_bounds from the path points
    // instead.
    r.readRect();
    if (r.m_damaged)
        return;
    // Code 83 is only noted. readTagRecord's cursor reset skips its body.
    if (code >= 83) {
        r.note("DefineShape4 shapes|not drawn");
        return;
    }
    StrongPtr<SwfShapeWithStyle> shape(new SwfShapeWithStyle);
    shape->m_owner = r.m_owner;
    shape->m_id = id;
    // The tag code is passed on because it decides how wide the style counts are and whether
    // colours carry alpha.
    shape->read(r, code);
    if (r.m_damaged)
        return;
    // The shape is registered only after it reads without damage. A damaged shape is released with
    // the StrongPtr.
    r.m_owner->setChar(id, shape.get());
    r.readCachedShape(*shape);
    r.noteStylesNotDrawn(*shape);
}

void SwfReader::handlePlaceObject(SwfReader& r)
{
    // Placements count only inside a sprite; at the top level they are read past.
    SwfSprite* sprite = r.currentSprite();
    if (!sprite)
        return;
    if (r.tagCode() == 4) {
        r.note("PlaceObject placements|not read");
        return;
    }
    if (r.tagCode() == 70)
        r.note("PlaceObject3 placements|read as PlaceObject2, so they may be misplaced");
    SwfPlace c;
    // The flag byte is read as eight single bits, most significant first.
    r.m_bitsLeft = 0;
    r.readBits(1);  // clip actions
    int hasClipDepth = r.readBits(1);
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
    // The ratio is unused, but it must still be read past so that the name after it is found.
    if (hasRatio)
        r.skip(2);
    if (hasName)
        c.m_name = r.readString();
    // A clip layer masks the depths above it; drawn as it stands it would cover them as a solid
    // shape. It is left out, and what it clips is drawn whole.
    if (hasClipDepth) {
        r.note("clip layers|left out, and what they clip is drawn whole");
        return;
    }
    // A command that was read short is not added.
    if (!r.m_damaged)
        sprite->addCommand(r.currentFrame(), c);
}

// The colour is read and discarded. Because the tag has a handler, it gets no skipped-tag note.
void SwfReader::handleBackgroundColor(SwfReader& r) { r.readColor(false); }

void SwfReader::handleRemoveObject(SwfReader& r)
{
    SwfSprite* sprite = r.currentSprite();
    if (!sprite)
        return;
    SwfPlace c;
    c.m_remove = true;
    c.m_depth = r.readU16();
    // A remove command is stored at the current frame with only its depth.
    if (!r.m_damaged)
        sprite->addCommand(r.currentFrame(), c);
}

void SwfReader::handleDefineSprite(SwfReader& r)
{
    // Nesting is counted by the sprite stack: the 65th nested DefineSprite fails, which bounds the
    // recursion through readTags.
    if (r.m_sprites.size() >= size_t(maxNesting)) {
        r.fail("its sprites are nested more than 64 deep");
        return;
    }
    StrongPtr<SwfSprite> sprite(new SwfSprite);
    sprite->m_owner = r.m_owner;
    sprite->m_id = r.readU16();
    sprite->setFrameCount(r.readU16());
    if (r.m_damaged)
        return;
    // The sprite is registered before its own tags are read. m_sprites keeps it alive if a nested
    // tag redefines the same id.
    r.m_owner->setChar(sprite->m_id, sprite.get());
    // The sprite's tags are read within its own data: its level ends at its End tag or there.
    const uint8_t* outerEnd = r.m_end;
    // m_tagEnds.back() is this DefineSprite's end, so every read at the nested level is bounded by
    // it. The outer end is restored afterwards, on damage too.
    r.m_end = r.m_tagEnds.back();
    r.m_sprites.push_back(sprite);
    r.readTags();
    r.m_sprites.pop_back();
    r.m_end = outerEnd;
    if (r.m_damaged)
        return;
    // Bounds from the placements; a command naming no character is dropped.
    Rect bounds = Rect::empty();
    // Commands without a character, such as removes, are kept and add nothing to the bounds. A
    // command naming an unknown id is erased, and i is not advanced.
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
            // A placement with a matrix adds its character's bounds carried through that matrix;
            // any other adds them as they stand.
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
    // The loop stops at damage, so a large count in a cut tag ends at the first failed read.
    for (int i = 0; i < n && !r.m_damaged; ++i) {
        int id = r.readU16();
        std::string name = r.readString();
        if (!r.m_damaged)
            r.m_owner->m_exports[name] = id;
    }
}

void SwfReader::handleSceneDef(SwfReader& r)
{
    // Scene and frame-label data is read and discarded. Each count loop stops at damage.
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

void SwfReader::noteStylesNotDrawn(const SwfShape& shape)
{
    bool radial = false, bitmap = false, lines = false;
    for (const SwfPath& p : shape.m_paths) {
        for (const SwfFillStyle* f : {p.m_fill0, p.m_fill1}) {
            if (!f)
                continue;
            // Types 0x12 and 0x13 count as radial and 0x40 and up as bitmap, matching the notes
            // below.
            radial = radial || f->m_type == 0x12 || f->m_type == 0x13;
            bitmap = bitmap || f->m_type >= 0x40;
        }
        // A path counts as a line only with a positive width and more than its start point.
        lines = lines || (p.m_line && p.m_line->m_width > 0 && p.m_points.size() >= 2);
    }
    if (radial)
        note("radial gradients|drawn flat in their first colour");
    if (bitmap)
        note("bitmap fills|not drawn");
    if (lines)
        note("lines|not drawn, only fills are");
    // An edge record moves at most 65,535 twips an axis: a longer edge written as one is read
    // wrong, and its outline may not close.
    if (!shape.fillsClose())
        note("shapes whose fills do not close, as where an edge longer than 65,535 twips, the most one edge record "
             "holds, was written as one|filled only where they close");
}

void SwfReader::applyCachedScale(SwfSprite& sprite)
{
    auto it = m_cacheScales.find(sprite.m_id);
    sprite.m_maxScale = it != m_cacheScales.end() ? it->second : 0.05f;
}
