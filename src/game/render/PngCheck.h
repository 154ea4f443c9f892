#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Checks of PNG file bytes made before (and, for the image data, instead of) the image library's
// decoder, so that a file the game cannot use is told in words, and one too large to decode is
// refused from its header at once.

// The largest image the game decodes: a side, a pixel count (64 MB once made RGBA for the
// sprite files) and the bytes of the decoded image in its own format (width x height x channels x
// bytes per channel: 64 MB, so a 16-bit image may have half the pixels of an 8-bit one).
constexpr int kMaxImageSide = 8192;
constexpr int64_t kMaxImagePixels = int64_t(4096) * 4096;
constexpr int64_t kMaxImageBytes = int64_t(64) << 20;

// The checksum of a PNG chunk (CRC-32 over its type and data).
uint32_t pngCrc(const uint8_t* data, size_t size);

// Why PNG file bytes cannot be decoded, read from the chunks alone (signature, chunk lengths,
// names and checksums, the header's fields, the order of the chunks, the palette of a palette
// image, the size against the bounds) before the decoder runs; empty when they look sound.
std::string pngProblem(const std::string& bytes);

// Why the image data of PNG file bytes that passed pngProblem cannot be decoded: its compressed
// stream is damaged or cut short, or a row names a filter PNG does not have. It decompresses the
// data without keeping it (at most the bytes the rows need); empty when it finds nothing wrong.
std::string pngDataProblem(const std::string& bytes);
