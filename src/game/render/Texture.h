#pragma once
#include "base/RefCounted.h"

#include <cstdint>
#include <vector>

// A GL texture with the logical size of the image it was made from and a one-bit alpha mask of
// that size. Rectangles and the mask refer to the logical size, whatever size the GL levels
// have. The GL texture object is never deleted (it lives as long as its context).
class Texture : public RefCounted {
public:
    // Binds through the render manager (or directly when there is none).
    void bind();
    // 1 when the mask bit of pixel (x, y) is set, else 0 (also for pixels the mask lacks).
    float maskAt(int x, int y) const;

    uint32_t m_name = 0;
    float m_width = 0;
    float m_height = 0;
    int m_compression = 0;
    // Pixel i (row-major) is bit i mod 8 of byte i div 8, least significant bit first.
    std::vector<uint8_t> m_mask;
};

// Tools that read sprite files without a GL context (the fuzz harness) turn texture uploads off;
// the textures then keep the GL name 0.
void setTextureUploads(bool enabled);
bool textureUploads();
// GL_MAX_TEXTURE_SIZE of the current context, asked once; without uploads 16384.
int glMaxTextureSize();
