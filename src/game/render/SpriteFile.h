#pragma once
// The sprite file: one sprite per file, read at run time by Sprite::load and written by the
// developer data build. Everything is little-endian without header, padding or alignment:
// int32, float32, u8 (nonzero is true) and strings (int32 byte count below 1000, then the bytes).
//
//   file:       int32 hasSubSprites
//               [hasSubSprites != 0: int32 count, count x (string name, 4 x float left top right bottom)]
//               frame record (the default image)
//               int32 animation count, that many animations
//   animation:  string name, int32 K, u8 loop, float loopDuration, u8 maintainLast,
//               K x frame record, int32 M, M x int32 order (0: the stored frames in order),
//               int32 n, n x float end times (one per frame of the frame list),
//               int32 e, e x (float frame, string name) events, int32 t, t x float event times
//   frame:      int32 width, int32 height (source image), 2 x float registration point,
//               float scale (not read), int32 compression, string key, string pack;
//               pack empty: int32 n + n bytes alpha mask (1 bit per pixel, row-major, least
//               significant bit first), int32 level count, per level int32 width, int32 height
//               and width x height x 4 bytes of premultiplied RGBA, rows from texture row 0.
//               pack set: the image is the pack's sub-sprite named key.
#include <cstdint>
#include <string>
#include <vector>

class ByteBuffer;

namespace spriteFile {
// Uncompressed RGBA, 8 bits per channel: the only compression code the data build writes.
constexpr int kCompressionRgba = 0;
// The sprite name of a sprite pack.
std::string packSpriteName(const std::string& pack);
// The mask bytes of an image: one bit per pixel.
int64_t maskBytesFor(int width, int height);
} // namespace spriteFile

// One texture level. The pixels point into the buffer the file was read from (or, for writing,
// into the caller's bytes) and stay valid only as long as those bytes.
struct SpriteFileLevel {
    int width = 0;
    int height = 0;
    const uint8_t* pixels = nullptr;
    int64_t byteCount = 0;
};

struct SpriteFileFrame {
    int width = 0;
    int height = 0;
    float registrationX = 0;
    float registrationY = 0;
    float scale = 1;
    int compression = spriteFile::kCompressionRgba;
    std::string key;
    // Empty: the frame carries its own mask and levels.
    std::string pack;
    std::vector<uint8_t> mask;
    std::vector<SpriteFileLevel> levels;
};

struct SpriteFileSubSprite {
    std::string name;
    float left = 0, top = 0, right = 0, bottom = 0;
};

struct SpriteFileEvent {
    float frame = 0;
    std::string name;
};

struct SpriteFileAnim {
    std::string name;
    bool loop = true;
    float loopDuration = 0;
    bool maintainLast = false;
    std::vector<SpriteFileFrame> frames;
    // Empty: the frame list is the stored frames in order.
    std::vector<int> order;
    std::vector<float> endTimes;
    std::vector<SpriteFileEvent> events;
    std::vector<float> eventTimes;

    int frameListSize() const { return int(order.empty() ? frames.size() : order.size()); }
};

struct SpriteFileData {
    bool hasSubSprites = false;
    std::vector<SpriteFileSubSprite> subSprites;
    SpriteFileFrame image;
    std::vector<SpriteFileAnim> anims;
};

// Reads a whole sprite file from the buffer's position and checks everything the file alone can
// tell: every read inside the file, string lengths, counts against the bytes left, image and
// level sizes against maxTextureSize (and the levels GL accepts), the mask against the image,
// order indices against the stored frames, one end time per frame, one time per event, finite
// numbers where they place or time something, sub-sprite rectangles inside the image, and an
// animation with frames. False, with the first fault in *error, for a file that fails.
bool readSpriteFile(ByteBuffer& buffer, SpriteFileData& out, int maxTextureSize, std::string* error);
bool readSpriteFrame(ByteBuffer& buffer, SpriteFileFrame& out, int maxTextureSize, std::string* error);

// Appends a sprite file (or one frame record) in the format above.
void writeSpriteFile(ByteBuffer& buffer, const SpriteFileData& data);
void writeSpriteFrame(ByteBuffer& buffer, const SpriteFileFrame& frame);
