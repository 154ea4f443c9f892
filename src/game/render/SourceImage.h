#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A PNG source image of the data build, decoded through the image library: its size and its RGBA
// bytes (not premultiplied, top row first). A file that is missing, or that exists but cannot be
// decoded (not a PNG, cut short, damaged, or larger than the bound below), leaves m_decoded false
// and the size and pixels of a missing file; the caller decides whether to report it (report()).
class SourceImage {
public:
    explicit SourceImage(const std::string& path);

    // Reports a failure, once per call: a missing file as "Can't find TextureFile", one that
    // exists with the reason it cannot be decoded. Nothing when the image decoded.
    void report() const;

    bool m_decoded = false;
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_pixels;
    std::string m_path;
    // Why a file that exists cannot be decoded; empty when it decoded or is missing.
    std::string m_problem;
};

// The largest image the game decodes: a side and a pixel count (64 MB of RGBA).
constexpr int kMaxImageSide = 8192;
constexpr int64_t kMaxImagePixels = int64_t(4096) * 4096;

// The checksum of a PNG chunk (CRC-32 over its type and data).
uint32_t pngCrc(const uint8_t* data, size_t size);

// Why PNG file bytes cannot be decoded, read from the bytes alone (signature, chunk lengths and
// checksums, size against the bound) before the decoder runs; empty when they look sound.
std::string pngProblem(const std::string& bytes);
