#include "render/Texture.h"

#include "render/RenderManager.h"

#include <GL/glew.h>

namespace {
bool g_textureUploads = true;
}

void setTextureUploads(bool enabled)
{
    g_textureUploads = enabled;
}

bool textureUploads()
{
    return g_textureUploads;
}

int glMaxTextureSize()
{
    if (!g_textureUploads)
        return 16384;
    static int size = [] {
        GLint v = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
        // Every GL implementation takes 64; a context that answers less answers nothing useful.
        return v >= 64 ? int(v) : 64;
    }();
    return size;
}

void Texture::bind()
{
    if (!g_textureUploads)
        return;
    if (RenderManager* rm = renderManager())
        rm->bindTexture(m_name);
    else
        glBindTexture(GL_TEXTURE_2D, m_name);
}

float Texture::maskAt(int x, int y) const
{
    // The index is computed in floating point and truncated, as the hit test expects.
    float index = float(y) * m_width + float(x);
    if (!(index >= 0.0f) || index >= float(m_mask.size()) * 8.0f)
        return 0.0f;
    size_t i = size_t(index);
    if (i / 8 >= m_mask.size())
        return 0.0f;
    return (m_mask[i / 8] >> (i % 8)) & 1 ? 1.0f : 0.0f;
}
