#include "render/SourceImage.h"

#include "base/ErrorReport.h"
#include "base/FileKind.h"
#include "base/Format.h"
#include "fs/fileSystem.h"

#include <IL/il.h>

#include <array>

uint32_t pngCrc(const uint8_t* data, size_t size)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

namespace {

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

} // namespace

std::string pngProblem(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t size = text.size();
    if (size == 0)
        return "the file is empty";
    if (text.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0) {
        if (const FileKind* kind = fileKindOf(text))
            return formatString("it is %s, not a PNG", kind->what);
        return size < 8 ? "it is cut short" : "it is not a PNG image";
    }
    // The chunks, each length, type, data and checksum, from IHDR to IEND.
    size_t at = 8;
    bool first = true;
    while (true) {
        if (size - at < 12)
            return "it is cut short";
        const uint32_t length = be32(bytes + at);
        const std::string type(text, at + 4, 4);
        if (length > size - at - 12)
            return "it is cut short";
        if (pngCrc(bytes + at + 4, size_t(length) + 4) != be32(bytes + at + 8 + length))
            return formatString("it is damaged (the checksum of its %s chunk does not match)", type);
        if (first) {
            if (type != "IHDR" || length != 13)
                return "it is damaged (it does not begin with its header chunk)";
            const int64_t width = be32(bytes + at + 8), height = be32(bytes + at + 12);
            if (width == 0 || height == 0)
                return formatString("it has no pixels (%lld x %lld)", (long long)width, (long long)height);
            if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
                return formatString("it is %lld x %lld pixels, larger than the game takes (at most %d pixels a side "
                                    "and %lld pixels in all)",
                                    (long long)width, (long long)height, kMaxImageSide, (long long)kMaxImagePixels);
            first = false;
        }
        if (type == "IEND")
            return {};
        at += 12 + size_t(length);
    }
}

SourceImage::SourceImage(const std::string& path) : m_path(path)
{
    std::string bytes;
    bool exists = false;
    // A path that ends in a separator names a folder (a gap in an animation's frames): there is
    // no file to read.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') {
        fs::OpenOpts opts(path);
        opts.m_reportErrors = false;
        exists = fs::readFile(opts, bytes);
    }
    if (exists)
        m_problem = pngProblem(bytes);
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    if (exists && m_problem.empty()) {
        m_decoded = ilLoadL(IL_PNG, bytes.data(), ILuint(bytes.size())) == IL_TRUE;
        if (!m_decoded) {
            m_problem = formatString("the image library cannot decode it (its error 0x%04x)", unsigned(ilGetError()));
            // What the decoder left is not an image: go on as for a missing file.
            ilDeleteImages(1, &image);
            ilGenImages(1, &image);
            ilBindImage(image);
        }
    }
    m_width = ilGetInteger(IL_IMAGE_WIDTH);
    m_height = ilGetInteger(IL_IMAGE_HEIGHT);
    if (m_width < 0 || m_height < 0)
        m_width = m_height = 0;
    m_pixels.assign(size_t(m_width) * size_t(m_height) * 4, 0);
    if (!m_pixels.empty())
        ilCopyPixels(0, 0, 0, ILuint(m_width), ILuint(m_height), 1, IL_RGBA, IL_UNSIGNED_BYTE, m_pixels.data());
    ilDeleteImages(1, &image);
}

void SourceImage::report() const
{
    if (m_decoded)
        return;
    if (m_problem.empty())
        reportError(formatString("Can't find TextureFile %s", m_path));
    else
        reportError(formatString("The image file %s cannot be decoded: %s.", fs::osPath(m_path), m_problem));
}
