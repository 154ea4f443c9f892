#pragma once
#include "base/Matrix.h"
#include "base/Rect.h"
#include "base/RefCounted.h"
#include "swf/SwfColorTransform.h"
#include "swf/SwfMeshPool.h"
#include "swf/Vec4U8.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class Swf;
class SwfShape;
class SwfSprite;

// Reads the tag stream of one SWF file image into the characters and exports of its Swf. Every
// read is checked against the end of the data being read (the image, or the DefineSprite whose
// tags are read): a read past it marks the reading damaged, reads nothing more, and the loader
// drops what was read.
class SwfReader {
public:
    SwfReader(Swf* owner, const uint8_t* data, size_t size);

    // Primitive reads; past the end they give 0 and mark the reading damaged.
    int readBits(int n);
    int readSignedBits(int n);
    int readU8();
    int readU16();
    uint32_t readU32();
    uint32_t readEncodedU32();
    std::string readString();
    void skip(size_t n);
    Rect readRect();
    Mat3 readMatrix();
    void readColorTransform(SwfColorTransform& x);
    Vec4U8 readColor(bool withAlpha);

    // Reads tags until the current level ends (its End tag, or the end of its data).
    void readTags();
    void readTag();

    bool damaged() const { return m_damaged; }
    // Where the damage is: the byte position (from the image start) of the tag record that could
    // not be read (its header), or of the failed read when no tag was being read (the file
    // header); and that tag's code, -1 for none or a header cut short.
    size_t damageOffset() const { return m_damageOffset; }
    int damageTag() const { return m_damageTag; }
    size_t offset() const { return size_t(m_cursor - m_begin); }
    // Marks the reading damaged at the record being read, for the reason given.
    void fail(const char* why = "it runs past the end of its data");
    const std::string& damageReason() const { return m_damageReason; }
    // The deepest DefineSprite nesting read; deeper is damage.
    static constexpr int maxNesting = 64;

    // The tag being handled, innermost last.
    int tagCode() const { return m_tagCodes.empty() ? -1 : m_tagCodes.back(); }
    // The sprite whose tags are being read, or null at the top level.
    SwfSprite* currentSprite() const { return m_sprites.empty() ? nullptr : m_sprites.back().get(); }
    int currentFrame() const { return m_frameNumbers.empty() ? 0 : m_frameNumbers.back(); }

    Swf* m_owner;
    // Cache state: maps from sprite id to cached scale and from shape id to record offset in the
    // cache image, and whether the load still needs a cache written.
    std::unordered_map<int, float> m_cacheScales;
    std::unordered_map<int, int> m_cacheShapes;
    const uint8_t* m_cacheData = nullptr;
    size_t m_cacheSize = 0;
    // Room for every record's arrays, taken in one block.
    StrongPtr<SwfMeshPool> m_cachePool;
    bool m_cacheNeeded = true;

    // What the file holds that the game reads past or draws otherwise, by kind (a phrase for the
    // report) and how often; the loader tells them once, in one report.
    std::map<std::string, int> m_unread;
    void note(const std::string& what) { ++m_unread[what]; }

    // The handlers.
    static void handleEnd(SwfReader& r);
    static void handleShowFrame(SwfReader& r);
    static void handleDefineShape(SwfReader& r);
    static void handlePlaceObject(SwfReader& r);
    static void handleBackgroundColor(SwfReader& r);
    static void handleRemoveObject(SwfReader& r);
    static void handleDefineSprite(SwfReader& r);
    static void handleExport(SwfReader& r);
    static void handleSceneDef(SwfReader& r);

    // The cached tessellation of a shape just read, and the cached scale of a sprite just read
    // (0.05 when the cache has none).
    void readCachedShape(SwfShape& shape);
    void applyCachedScale(SwfSprite& sprite);
    // Notes the fills and lines of a shape just read that are drawn otherwise or not at all.
    void noteStylesNotDrawn(const SwfShape& shape);

private:
    bool have(size_t n);
    void readTagRecord();

    const uint8_t* m_begin;
    const uint8_t* m_cursor;
    // The end of the data the current level may read.
    const uint8_t* m_end;
    int m_bitByte = 0;
    int m_bitsLeft = 0;
    bool m_damaged = false;
    size_t m_damageOffset = 0;
    int m_damageTag = -1;
    std::string m_damageReason;
    // The start (header) of each tag being read, innermost last, and its code once known.
    std::vector<size_t> m_tagStarts;
    std::vector<int> m_readingCodes;
    std::vector<int> m_frameNumbers;
    std::vector<int> m_tagCodes;
    std::vector<int> m_tagLengths;
    std::vector<const uint8_t*> m_tagEnds;
    std::vector<bool> m_stopFlags;
    // Held strongly: a tag inside a sprite may redefine the sprite's own id.
    std::vector<StrongPtr<SwfSprite>> m_sprites;
};

using SwfTagHandler = void (*)(SwfReader&);
// The handler of every tag code (null: skipped), and its name.
std::vector<SwfTagHandler>& swfTagHandlers();
std::vector<std::string>& swfTagNames();
// The format's own name of a tag code ("DefineShape3"), or null for a code the format does not
// define.
const char* swfFormatTagName(int code);
