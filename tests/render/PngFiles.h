#pragma once
// PNG file images written chunk by chunk, so that a test can make one broken in exactly one way:
// the header's fields, the chunks in any order, and image data compressed as stored deflate blocks
// (or given as it is).
#include "render/PngCheck.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace pngfile {

inline std::string be32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

inline std::string chunk(const std::string& type, const std::string& data)
{
    const std::string body = type + data;
    return be32(uint32_t(data.size())) + body + be32(pngCrc(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
}

inline std::string header(uint32_t width, uint32_t height, int depth, int colorType, int interlace = 0)
{
    return chunk("IHDR", be32(width) + be32(height) + char(depth) + char(colorType) + '\0' + '\0' + char(interlace));
}

// A zlib stream of stored blocks holding the bytes.
inline std::string zlibStored(const std::string& raw)
{
    std::string out("\x78\x01", 2);
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        const bool last = at + n == raw.size();
        out += char(last ? 1 : 0);
        out += {char(n), char(n >> 8), char(~n), char(~n >> 8)};
        out.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (char c : raw) {
        a = (a + uint8_t(c)) % 65521;
        b = (b + a) % 65521;
    }
    return out + be32(b << 16 | a);
}

// Rows of an 8-bit RGBA image, each its filter byte (0) and the colour repeated.
inline std::string rgbaRows(int width, int height, uint32_t rgba = 0x10203040u)
{
    std::string rows;
    for (int y = 0; y < height; ++y) {
        rows += '\0';
        for (int x = 0; x < width; ++x)
            rows += {char(rgba >> 24), char(rgba >> 16), char(rgba >> 8), char(rgba)};
    }
    return rows;
}

inline std::string signature()
{
    return std::string("\x89PNG\r\n\x1a\n", 8);
}

// A whole file: signature, the chunks given, IEND.
inline std::string file(const std::vector<std::string>& chunks)
{
    std::string out = signature();
    for (const std::string& c : chunks)
        out += c;
    return out + chunk("IEND", "");
}

} // namespace pngfile
