#include "render/SourceImage.h"

#include "fs/fileSystem.h"

#include <IL/il.h>

SourceImage::SourceImage(const std::string& path)
{
    std::string bytes;
    // A path that ends in a separator names a folder (a gap in an animation's frames): there is
    // no file to read.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') {
        fs::OpenOpts opts(path);
        opts.m_reportErrors = false;
        fs::readFile(opts, bytes);
    }
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    m_decoded = !bytes.empty() && ilLoadL(IL_PNG, bytes.data(), ILuint(bytes.size())) == IL_TRUE;
    m_width = ilGetInteger(IL_IMAGE_WIDTH);
    m_height = ilGetInteger(IL_IMAGE_HEIGHT);
    if (m_width < 0 || m_height < 0)
        m_width = m_height = 0;
    m_pixels.assign(size_t(m_width) * size_t(m_height) * 4, 0);
    if (!m_pixels.empty())
        ilCopyPixels(0, 0, 0, ILuint(m_width), ILuint(m_height), 1, IL_RGBA, IL_UNSIGNED_BYTE, m_pixels.data());
    ilDeleteImages(1, &image);
}
