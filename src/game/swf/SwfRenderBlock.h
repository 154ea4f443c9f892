#pragma once
#include "base/Matrix.h"
#include "base/RefCounted.h"
#include "swf/Vec4U8.h"

#include <cstdint>
#include <vector>

#include "render/Shader.h"

// Triangle vertices of SWF art that sample one texture, uploaded once into a static buffer.
class SwfRenderBlock : public RefCounted {
public:
    ~SwfRenderBlock() override;

    // Premultiplies the colours and fills a new static buffer in the main shader's layout.
    void upload();
    // Draws the vertices in runs of at most maxRun, one draw command each.
    void draw(const Mat4& m, const Vec4& colorScale, const Vec4& colorAdd);

    static constexpr int maxRun = 30000;

    uint32_t m_texture = 0;
    std::vector<Vec3> m_positions;
    std::vector<Vec4U8> m_colors;
    std::vector<Vec4U8> m_premultiplied;
    std::vector<Vec2> m_texCoords;
    StrongPtr<MainShaderVbo> m_vbo;
};

// A colour with red, green and blue times alpha / 255, rounded down.
Vec4U8 premultiply(Vec4U8 c);
