#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A PNG source image of the data build, decoded through the image library: its size and its RGBA
// bytes (not premultiplied, top row first). A file that cannot be read or decoded leaves
// m_decoded false and whatever size and pixels the image library then reports; the caller
// decides whether to report it.
class SourceImage {
public:
    explicit SourceImage(const std::string& path);

    bool m_decoded = false;
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_pixels;
};
