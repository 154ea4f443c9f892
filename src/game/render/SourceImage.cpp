#include "render/SourceImage.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "fs/fileSystem.h"

#include <IL/il.h>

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
            // The library's error says only that its PNG decoder failed: the data itself says why.
            const unsigned error = unsigned(ilGetError());
            m_problem = pngDataProblem(bytes);
            if (m_problem.empty())
                m_problem = formatString("the image library cannot decode it (its error 0x%04x)", error);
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
