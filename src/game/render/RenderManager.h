#pragma once
#include "core/Matrix.h"
#include "core/RefCounted.h"

#include <cstdint>
#include <vector>

class Shader;
class ShaderMain;
class Vbo;
class MainShaderVbo;

// The shared index list of a frame: 16-bit numbers of vertices in the shared dynamic buffer, in
// client memory.
class RenderIndices : public RefCounted {
public:
    std::vector<uint16_t> m_indices;
};

// One draw of the frame, issued in order by RenderManager::flush.
struct DrawCommand {
    Vbo* m_vbo = nullptr;
    Mat4 m_matrix = Mat4::identity();
    uint8_t m_multisample = 1;
    uint8_t m_additive = 0;
    uint32_t m_texture = 0;
    Vec4 m_colorScale{1, 1, 1, 1};
    Vec4 m_colorAdd{0, 0, 0, 0};
    int m_firstVertex = 0;
    RenderIndices* m_indices = nullptr; // null: a plain draw of m_count vertices
    int m_firstIndex = 0;
    int m_count = 0;
};

// Everything on screen reaches GL through here: draw callbacks append CPU-transformed vertices to
// one shared dynamic buffer, grouped into commands by texture and blend key; flush uploads the
// buffer once and issues the commands with the main shader.
class RenderManager : public RefCounted {
public:
    static constexpr int kNumCommands = 2000;

    // Makes the one render manager (before the window exists), replacing any earlier one.
    static void create();
    // Needs the GL context: the white texture and the main shader.
    void initGl();

    DrawCommand& newCommand();
    DrawCommand& getBatch(uint32_t texture, bool multisample, bool additive);
    void flush();
    // Logs "polys: %d calls: %d dyn calls: %d" (per-frame means over 100 frames) under "render"
    // and resets the counters.
    void logStats();
    void bindTexture(uint32_t texture);

    Mat4& topMatrix() { return m_matrixStack.back(); }
    void pushMatrix(const Mat4& m) { m_matrixStack.push_back(m); }
    void popMatrix();

    StrongPtr<Shader> m_currentShader;
    StrongPtr<ShaderMain> m_mainShader;
    uint32_t m_boundTexture = 0;
    uint32_t m_whiteTexture = 0;
    Mat4 m_projection = Mat4::identity();
    std::vector<Mat4> m_matrixStack;
    std::vector<DrawCommand> m_commands;
    int m_numCommands = 0;
    int m_numPolys = 0;
    int m_numCalls = 0;
    int m_numDynCalls = 0;
    DrawCommand* m_currentBatch = nullptr;
    StrongPtr<RenderIndices> m_indices;
    StrongPtr<MainShaderVbo> m_dynamicVbo;

private:
    RenderManager();
};

// The render manager made by RenderManager::create (null before).
RenderManager* renderManager();

// The 1x1 texture of a colour, made once per colour.
uint32_t solidColorTexture(const Vec4& color);
// Red in the lowest byte, alpha in the highest; each component clamped to 0..1 and truncated.
uint32_t packColor(const Vec4& color);
// The orthographic projection with the terms of glOrtho, column-major.
Mat4 orthoMatrix(float left, float right, float bottom, float top, float nearZ, float farZ);
// Reports every pending GL error.
void checkGlError(const char* file, int line);
