#pragma once
#include "base/Matrix.h"
#include "base/RefCounted.h"

#include <cstdint>
#include <functional>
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

// One vertex of the main shader's layout (28 bytes, no padding): the position already transformed
// to clip space on the CPU, colour scale and colour add as bytes, texture coordinates.
struct MainVertex {
    float x, y, z;
    uint8_t colorScale[4];
    uint8_t colorAdd[4];
    float u, v;
};
static_assert(sizeof(MainVertex) == 28, "the main shader's vertex is 28 bytes");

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
    // The vertices 16-bit indices can address in the shared buffer between two flushes.
    static constexpr int kMaxBatchVertices = 65536;

    // Makes the one render manager (before the window exists), replacing any earlier one.
    static void create();
    // Needs the GL context: the white texture and the main shader.
    void initGl();

    // The next command of the list, which the caller fills; a full list is flushed first.
    DrawCommand& newCommand();
    // The batch to append to for the key: the current one when its key matches, else a new one.
    // A caller that is about to append numVertices vertices says so: when the shared buffer
    // could not address them with 16-bit indices, everything so far is flushed first and a new
    // batch begun (at most kMaxBatchVertices per request).
    DrawCommand& getBatch(uint32_t texture, bool multisample, bool additive, int numVertices = 0);
    // Grows the shared buffer by n vertices and returns the first of them (its number in *base),
    // to be written by the caller; null when n does not fit (the caller draws nothing).
    MainVertex* appendVertices(int n, int* base);
    // Appends the two triangles of the quad whose corners are base .. base + 3, in order around
    // it, to the batch.
    void appendQuadIndices(DrawCommand& batch, int base);
    // Issues every command taken since the last flush, then forgets them.
    void flush();
    // The GL state a frame draws in: clears (with the colour the previous frame left set, black
    // on the very first), restarts the draw depth, sets the letterboxed viewport, the design-area
    // projection, the depth test and blending.
    void beginFrame();
    // Issues what the frame drew and turns the depth test off again.
    void endFrame();
    // Logs "polys: %d calls: %d dyn calls: %d" (per-frame means over 100 frames) under "render"
    // and resets the counters.
    void logStats();
    void bindTexture(uint32_t texture);
    // glDeleteTextures, keeping the bound-texture cache true (GL unbinds a deleted texture).
    void deleteTexture(uint32_t texture);

    Mat4& topMatrix() { return m_matrixStack.back(); }
    void pushMatrix(const Mat4& m) { m_matrixStack.push_back(m); }
    void popMatrix();

    // Rebuilds every GL resource after the GL context was replaced, then calls the reload
    // listeners in order (areas above the renderer register theirs at start-up).
    void reloadGl();
    static std::vector<std::function<void()>>& reloadListeners();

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
// Forgets the cached 1x1 textures (their names died with the old GL context).
void clearSolidColorTextures();
// A colour channel as a vertex byte: times 255, truncated toward zero, the low eight bits kept
// (values that no int holds give 0).
uint8_t colorByte(float v);
void colorBytes(const Vec4& color, uint8_t out[4]);
// Red in the lowest byte, alpha in the highest; each component clamped to 0..1 and truncated.
uint32_t packColor(const Vec4& color);
// The orthographic projection with the terms of glOrtho, column-major.
Mat4 orthoMatrix(float left, float right, float bottom, float top, float nearZ, float farZ);
// Reports every pending GL error.
void checkGlError(const char* file, int line);
