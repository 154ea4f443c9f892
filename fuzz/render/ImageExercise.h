#pragma once
// What the image fuzzer does with one input (a PNG file); the unit tests replay saved inputs
// through it. The chunk checks and the image data checks read the bytes; then the data build's
// image loader takes the file through the file system and the image library: a file it cannot
// decode is told once, naming the file, and gives what a missing file gives; one it decodes is
// within the bounds and has the size its header gives.
#include "base/ErrorReport.h"
#include "fs/fileSystem.h"
#include "render/PngCheck.h"
#include "render/SourceImage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fuzz {

inline void checkPng(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "image exercise: %s\n", what);
        std::abort();
    }
}

inline uint32_t pngHeaderField(const std::string& bytes, size_t at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// sourceDir is the folder "/assetsSrc" names in the mounted tree: the file goes to its "fz.png".
inline void exercisePngFile(const uint8_t* data, size_t size, const std::string& sourceDir)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string problem = pngProblem(bytes);
    const std::string dataProblem = pngDataProblem(bytes);
    if (!problem.empty())
        checkPng(dataProblem.empty(), "the image data looked at in a file whose chunks are not sound");
    if (problem.empty()) {
        // The header is the first chunk, and within every bound.
        const int64_t width = pngHeaderField(bytes, 16), height = pngHeaderField(bytes, 20);
        const int depth = uint8_t(bytes[24]), colorType = uint8_t(bytes[25]);
        const int channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
        checkPng(width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide, "a side out of bounds");
        checkPng(width * height <= kMaxImagePixels, "more pixels than the bound");
        checkPng(width * height * channels * (depth == 16 ? 2 : 1) <= kMaxImageBytes, "more decoded bytes than the bound");
    }

    const std::filesystem::path file = std::filesystem::path(sourceDir) / "fz.png";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    const SourceImage image("/assetsSrc/fz.png");
    if (!problem.empty())
        checkPng(!image.m_decoded && image.m_problem == problem, "a file refused before decoding, decoded");
    if (image.m_decoded) {
        checkPng(image.m_problem.empty(), "a decoded image with a problem");
        checkPng(int64_t(image.m_width) == int64_t(pngHeaderField(bytes, 16)) &&
                     int64_t(image.m_height) == int64_t(pngHeaderField(bytes, 20)),
                 "a decoded size that is not the header's");
        checkPng(image.m_pixels.size() == size_t(image.m_width) * size_t(image.m_height) * 4, "pixels of another size");
    } else {
        checkPng(!image.m_problem.empty(), "a file that exists but does not decode, without a reason");
        static const SourceImage missing("/assetsSrc/fzMissing.png");
        checkPng(image.m_width == missing.m_width && image.m_height == missing.m_height &&
                     image.m_pixels == missing.m_pixels,
                 "an image that did not decode, not as a missing one");
    }
    std::vector<std::string> reports;
    ErrorReportHook outer = setErrorReportHook([&](const std::string&, const std::string& message) {
        reports.push_back(message);
    });
    image.report();
    setErrorReportHook(outer);
    checkPng(reports.size() == (image.m_decoded ? 0u : 1u), "a file that does not decode is told once");
    if (!reports.empty())
        checkPng(reports[0].rfind("The image file " + fs::osPath("/assetsSrc/fz.png") + " cannot be decoded: ", 0) == 0,
                 "a report that does not name the file");
}

} // namespace fuzz
