#pragma once
#include "render/PngCheck.h"

#include <cstdint>
#include <string>
#include <vector>

// A PNG source image of the data build, decoded through the image library: its size and its RGBA
// bytes (not premultiplied, top row first). A file that is missing, or that exists but cannot be
// decoded (not a PNG, cut short, damaged, or larger than the bounds of PngCheck.h), leaves
// m_decoded false and the size and pixels of a missing file; the caller decides whether to report
// it (report()).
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

