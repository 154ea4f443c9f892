/*
 * Reads and writes the binary sprite file: optional sub-sprite rectangles, the default image
 * frame, then the animations, each with its frames, play order, end times and events. The readers
 * take their data from a ByteBuffer and check counts, sizes and indices before use; the first
 * failure stops the read and its message goes to *error through fail(). Frame pixel levels are
 * kept as pointers into the buffer rather than copied, so a SpriteFileData read here is only
 * usable while that buffer lives. The writers emit the same fields in the same order the readers
 * consume.
 */
#include "render/SpriteFile.h"

#include "fs/ByteBuffer.h"

#include <cmath>

namespace spriteFile {

std::string packSpriteName(const std::string& pack)
{
    // Example: pack "ui" gives "/spritePack/ui/pack.png", a name find() resolves like any other
    // sprite.
    return "/spritePack/" + pack + "/pack.png";
}

// One mask bit per pixel, rounded up to whole bytes: 10 x 3 = 30 pixels gives (30 - 1) / 8 + 1 = 4
// bytes. The product is taken in 64 bits so large sizes cannot overflow, and a zero or negative
// area needs no bytes.
int64_t maskBytesFor(int width, int height)
{
    int64_t pixels = int64_t(width) * int64_t(height);
    return pixels > 0 ? (pixels - 1) / 8 + 1 : 0;
}

} // namespace spriteFile

namespace {

// Keeps only the first message, so the reason reported is the first check that failed; returning
// false lets callers write read(...) || fail(...).
bool fail(std::string* error, const char* what)
{
    if (error && error->empty())
        *error = what;
    return false;
}

// GL takes levels 0 .. log2(maximum size).
int maxLevelsFor(int maxTextureSize)
{
    // Example: a maximum of 2048 stops at 12 levels, since 2048 >> 11 is 1 and 2048 >> 12 is 0,
    // allowing mip levels 0 to 11. The limit 31 keeps the shift inside a 32-bit int.
    int levels = 1;
    while (levels < 31 && (maxTextureSize >> levels) > 0)
        ++levels;
    return levels;
}

// The minimum record size makes a count larger than the rest of the file fail before anything is
// resized, e.g. 1000 frames need at least 32000 bytes left. A minRecordBytes of 0 skips that
// check.
bool readCount(ByteBuffer& b, int& out, int minRecordBytes, std::string* error)
{
    int32_t n;
    if (!b.readInt32(n))
        return fail(error, "truncated count");
    if (n < 0)
        return fail(error, "negative count");
    // Each entry needs at least minRecordBytes: a count the file cannot hold is damage.
    if (minRecordBytes > 0 && int64_t(n) * minRecordBytes > b.remaining())
        return fail(error, "count larger than the file");
    out = n;
    return true;
}

bool readString(ByteBuffer& b, std::string& out, std::string* error)
{
    // Checked first so a string cut off inside its length field gets its own message.
    if (b.remaining() < 4)
        return fail(error, "truncated string");
    if (!b.readString(out, true))
        return fail(error, "bad string length");
    return true;
}

bool readFloat(ByteBuffer& b, float& out, std::string* error)
{
    return b.readFloat(out) || fail(error, "truncated number");
}

// Used for positions, times and durations; the scale and the event values are read with readFloat
// and are not checked for being finite.
bool readFiniteFloat(ByteBuffer& b, float& out, std::string* error)
{
    if (!readFloat(b, out, error))
        return false;
    return std::isfinite(out) || fail(error, "number not finite");
}

bool readInt(ByteBuffer& b, int& out, std::string* error)
{
    int32_t v;
    if (!b.readInt32(v))
        return fail(error, "truncated number");
    out = v;
    return true;
}

bool readBool(ByteBuffer& b, bool& out, std::string* error)
{
    uint8_t v;
    if (!b.readU8(v))
        return fail(error, "truncated flag");
    out = v != 0;
    return true;
}

// Fields in file order: name, stored frame count, loop, loop duration, maintain-last, the stored
// frames, order list, end times, events and event times. A frame's 32-byte minimum is its fixed
// header: six 4-byte numbers and two 4-byte string lengths.
bool readAnim(ByteBuffer& b, SpriteFileAnim& a, int maxTextureSize, std::string* error)
{
    int stored;
    if (!readString(b, a.name, error) || !readCount(b, stored, 32, error) || !readBool(b, a.loop, error) ||
        !readFiniteFloat(b, a.loopDuration, error) || !readBool(b, a.maintainLast, error))
        return false;
    a.frames.resize(size_t(stored));
    for (SpriteFileFrame& f : a.frames)
        if (!readSpriteFrame(b, f, maxTextureSize, error))
            return false;
    int orderCount;
    if (!readCount(b, orderCount, 4, error))
        return false;
    a.order.resize(size_t(orderCount));
    for (int& index : a.order) {
        if (!readInt(b, index, error))
            return false;
        // Order entries index the stored frames and may repeat; anything outside 0 .. stored - 1
        // is damage, which keeps fromBuffer's lookup in range.
        if (index < 0 || index >= stored)
            return fail(error, "frame order index outside the stored frames");
    }
    if (a.frameListSize() == 0)
        return fail(error, "animation without frames");
    int times;
    if (!readCount(b, times, 4, error))
        return false;
    // One end time per entry of the frame list, so every shown frame has one.
    if (times != a.frameListSize())
        return fail(error, "end times do not match the frames");
    a.endTimes.resize(size_t(times));
    for (float& t : a.endTimes)
        if (!readFiniteFloat(b, t, error))
            return false;
    int events;
    // An event needs at least a 4-byte frame value and a 4-byte string length.
    if (!readCount(b, events, 8, error))
        return false;
    a.events.resize(size_t(events));
    for (SpriteFileEvent& e : a.events)
        if (!readFloat(b, e.frame, error) || !readString(b, e.name, error))
            return false;
    int eventTimes;
    if (!readCount(b, eventTimes, 4, error))
        return false;
    // Event times pair one to one with events.
    if (eventTimes != events)
        return fail(error, "event times do not match the events");
    a.eventTimes.resize(size_t(eventTimes));
    for (float& t : a.eventTimes)
        if (!readFloat(b, t, error))
            return false;
    return true;
}

} // namespace

bool readSpriteFrame(ByteBuffer& b, SpriteFileFrame& f, int maxTextureSize, std::string* error)
{
    if (!readInt(b, f.width, error) || !readInt(b, f.height, error))
        return false;
    // Checked before anything depends on the size; GL cannot take a texture wider or taller than
    // its maximum texture size.
    if (f.width < 1 || f.height < 1 || f.width > maxTextureSize || f.height > maxTextureSize)
        return fail(error, "image size outside 1 .. the maximum texture size");
    if (!readFiniteFloat(b, f.registrationX, error) || !readFiniteFloat(b, f.registrationY, error) ||
        !readFloat(b, f.scale, error) || !readInt(b, f.compression, error) || !readString(b, f.key, error) ||
        !readString(b, f.pack, error))
        return false;
    if (f.compression != spriteFile::kCompressionRgba)
        return fail(error, "unsupported compression");
    // A pack frame stops after its header: its pixels are the pack's texture, fetched by name when
    // the sprite is built.
    if (!f.pack.empty())
        return true;

    int maskBytes;
    if (!readCount(b, maskBytes, 1, error))
        return false;
    // The mask may be longer than needed but not shorter: a 10 x 3 image needs at least 4 bytes.
    // readCount's 1-byte minimum has already ensured maskBytes bytes remain for take().
    if (maskBytes < spriteFile::maskBytesFor(f.width, f.height))
        return fail(error, "alpha mask smaller than the image");
    const uint8_t* mask = b.take(maskBytes);
    f.mask.assign(mask, mask + maskBytes);

    int levels;
    if (!readCount(b, levels, 8, error))
        return false;
    // At least one level, and no more than maxLevelsFor allows.
    if (levels < 1 || levels > maxLevelsFor(maxTextureSize))
        return fail(error, "level count outside what a texture holds");
    f.levels.resize(size_t(levels));
    for (SpriteFileLevel& level : f.levels) {
        if (!readInt(b, level.width, error) || !readInt(b, level.height, error))
            return false;
        if (level.width < 1 || level.height < 1 || level.width > maxTextureSize || level.height > maxTextureSize)
            return fail(error, "level size outside 1 .. the maximum texture size");
        // Computed in 64 bits and compared with the remaining bytes before the narrowing cast
        // below; a 2048 x 2048 level needs 16777216 bytes.
        level.byteCount = int64_t(level.width) * int64_t(level.height) * 4;
        if (level.byteCount > b.remaining())
            return fail(error, "level pixels past the end of the file");
        // Not copied: the pointer stays valid only while the buffer holds its data.
        level.pixels = b.take(int(level.byteCount));
    }
    return true;
}

bool readSpriteFile(ByteBuffer& b, SpriteFileData& d, int maxTextureSize, std::string* error)
{
    int32_t hasSubSprites;
    if (!b.readInt32(hasSubSprites))
        return fail(error, "truncated header");
    d.hasSubSprites = hasSubSprites != 0;
    if (d.hasSubSprites) {
        int count;
        // 20 bytes is a sub-sprite's minimum: a 4-byte name length and four 4-byte numbers.
        if (!readCount(b, count, 20, error))
            return false;
        d.subSprites.resize(size_t(count));
        for (SpriteFileSubSprite& s : d.subSprites)
            if (!readString(b, s.name, error) || !readFiniteFloat(b, s.left, error) ||
                !readFiniteFloat(b, s.top, error) || !readFiniteFloat(b, s.right, error) ||
                !readFiniteFloat(b, s.bottom, error))
                return false;
    }
    // Sub-sprite rectangles can only be checked once the image size is known, so they are tested
    // after this; e.g. right 300 on a 256-wide image fails.
    if (!readSpriteFrame(b, d.image, maxTextureSize, error))
        return false;
    // The rectangles are in pixels of this file's image.
    for (const SpriteFileSubSprite& s : d.subSprites)
        if (!(s.left >= 0 && s.left <= s.right && s.right <= float(d.image.width) && s.top >= 0 &&
              s.top <= s.bottom && s.bottom <= float(d.image.height)))
            return fail(error, "sub-sprite outside the image");
    int anims;
    // 30 bytes is an animation's fixed part: name length 4, frame count 4, two 1-byte flags, loop
    // duration 4 and four 4-byte counts.
    if (!readCount(b, anims, 30, error))
        return false;
    d.anims.resize(size_t(anims));
    for (SpriteFileAnim& a : d.anims)
        if (!readAnim(b, a, maxTextureSize, error))
            return false;
    return true;
}

// No checks are made here; the reader enforces the limits when the file is read back.
void writeSpriteFrame(ByteBuffer& b, const SpriteFileFrame& f)
{
    b.appendInt32(f.width);
    b.appendInt32(f.height);
    b.appendFloat(f.registrationX);
    b.appendFloat(f.registrationY);
    b.appendFloat(f.scale);
    b.appendInt32(f.compression);
    b.appendString(f.key);
    b.appendString(f.pack);
    if (!f.pack.empty())
        return;
    // The mask goes out with its own length, which the reader accepts whenever it is at least
    // maskBytesFor the frame size.
    b.appendInt32(int32_t(f.mask.size()));
    b.append(f.mask.data(), int(f.mask.size()));
    b.appendInt32(int32_t(f.levels.size()));
    for (const SpriteFileLevel& level : f.levels) {
        b.appendInt32(level.width);
        b.appendInt32(level.height);
        b.append(level.pixels, int(level.byteCount));
    }
}

// Field order matches readSpriteFile and readAnim exactly, so a change to the layout has to be
// made on both sides.
void writeSpriteFile(ByteBuffer& b, const SpriteFileData& d)
{
    b.appendInt32(d.hasSubSprites ? 1 : 0);
    if (d.hasSubSprites) {
        b.appendInt32(int32_t(d.subSprites.size()));
        for (const SpriteFileSubSprite& s : d.subSprites) {
            b.appendString(s.name);
            b.appendFloat(s.left);
            b.appendFloat(s.top);
            b.appendFloat(s.right);
            b.appendFloat(s.bottom);
        }
    }
    writeSpriteFrame(b, d.image);
    b.appendInt32(int32_t(d.anims.size()));
    for (const SpriteFileAnim& a : d.anims) {
        b.appendString(a.name);
        // The stored frame count comes right after the name, before the flags and the frames, as
        // readAnim reads it.
        b.appendInt32(int32_t(a.frames.size()));
        b.appendU8(a.loop ? 1 : 0);
        b.appendFloat(a.loopDuration);
        b.appendU8(a.maintainLast ? 1 : 0);
        for (const SpriteFileFrame& f : a.frames)
            writeSpriteFrame(b, f);
        b.appendInt32(int32_t(a.order.size()));
        for (int index : a.order)
            b.appendInt32(index);
        b.appendInt32(int32_t(a.endTimes.size()));
        for (float t : a.endTimes)
            b.appendFloat(t);
        b.appendInt32(int32_t(a.events.size()));
        for (const SpriteFileEvent& e : a.events) {
            b.appendFloat(e.frame);
            b.appendString(e.name);
        }
        b.appendInt32(int32_t(a.eventTimes.size()));
        for (float t : a.eventTimes)
            b.appendFloat(t);
    }
}
