/*
 * Holds one global RenderManager that queues draw commands in a fixed array and sends them to
 * OpenGL in queue order on flush. getBatch merges consecutive draws of equal texture, multisample
 * and additive state into one command. Its callers write vertices into the shared dynamic buffer
 * with appendVertices and 16-bit indices with appendQuadIndices; each flush empties both. A frame
 * runs beginFrame, the draws, then endFrame. The bound-texture cache is kept in step by
 * bindTexture, deleteTexture and solidColorTexture, and reloadGl rebuilds the GL objects for a new
 * context.
 */
#include "render/RenderManager.h"

#include "base/ErrorReport.h"
#include "base/Log.h"
#include "platform/Screen.h"
#include "render/FontFace.h"
#include "render/Shader.h"
#include "render/Sprite.h"
#include "render/WoGraphical.h"

#include <GL/glew.h>

#include <map>

namespace {
// Set by create; renderManager() returns null before that.
StrongPtr<RenderManager> g_renderManager;

// Clamps to 0..1 and truncates: 0.5 gives 127, and NaN fails the first test and gives 0.
uint8_t packComponent(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    return uint8_t(v * 255.0f);
}
} // namespace

RenderManager* renderManager()
{
    return g_renderManager.get();
}

RenderManager::RenderManager() : m_commands(kNumCommands)
{
    m_matrixStack.push_back(Mat4::identity());
}

void RenderManager::create()
{
    g_renderManager = new RenderManager();
}

void RenderManager::initGl()
{
    m_whiteTexture = solidColorTexture(Vec4(1, 1, 1, 1));
    m_mainShader = new ShaderMain();
}

// A reused slot keeps the fields of its earlier use, so the caller sets every field it relies on.
// Clearing m_currentBatch stops a later getBatch from adding indices to a command that is no
// longer last, which would draw them out of order.
DrawCommand& RenderManager::newCommand()
{
    // A full list is drawn and emptied: the commands so far keep their order on screen.
    if (m_numCommands >= int(m_commands.size()))
        flush();
    m_currentBatch = nullptr;
    return m_commands[size_t(m_numCommands++)];
}

// A new batch starts at the current end of the shared index list. Its m_firstVertex is 0 because
// its indices hold absolute vertex numbers from appendVertices. Its indices stay contiguous
// because newCommand ends the batch once another command is queued.
DrawCommand& RenderManager::getBatch(uint32_t texture, bool multisample, bool additive, int numVertices)
{
    int used = m_dynamicVbo && m_dynamicVbo->m_data ? m_dynamicVbo->m_numVertices : 0;
    // 16-bit indices address the first kMaxBatchVertices vertices of the shared buffer only.
    bool noRoom = numVertices > 0 && used + numVertices > kMaxBatchVertices;
    if (m_currentBatch && !noRoom && m_currentBatch->m_texture == texture &&
        bool(m_currentBatch->m_multisample) == multisample && bool(m_currentBatch->m_additive) == additive)
        return *m_currentBatch;
    m_currentBatch = nullptr;
    // Flush before the staging block is taken, so that the new batch finds one.
    if (noRoom || m_numCommands >= int(m_commands.size()))
        flush();
    if (!m_indices)
        m_indices = new RenderIndices();
    if (!m_dynamicVbo)
        m_dynamicVbo = new MainShaderVbo();
    if (!m_dynamicVbo->m_data)
        m_dynamicVbo->acquireData();
    DrawCommand& c = newCommand();
    c.m_vbo = m_dynamicVbo.get();
    c.m_matrix = Mat4::identity();
    c.m_multisample = multisample;
    c.m_additive = additive;
    c.m_texture = texture;
    c.m_colorScale = Vec4(1, 1, 1, 1);
    c.m_colorAdd = Vec4(0, 0, 0, 0);
    c.m_firstVertex = 0;
    c.m_indices = m_indices.get();
    c.m_firstIndex = int(m_indices->m_indices.size());
    c.m_count = 0;
    m_currentBatch = &c;
    return c;
}

// Returns null before getBatch has taken a staging block, for negative n, or when the vertices
// would not fit under kMaxBatchVertices. Otherwise base receives the first new vertex's number for
// appendQuadIndices.
MainVertex* RenderManager::appendVertices(int n, int* base)
{
    if (!m_dynamicVbo || !m_dynamicVbo->m_data || n < 0)
        return nullptr;
    int first = m_dynamicVbo->m_numVertices;
    if (first + n > kMaxBatchVertices)
        return nullptr;
    m_dynamicVbo->resize(first + n);
    if (base)
        *base = first;
    return reinterpret_cast<MainVertex*>(m_dynamicVbo->m_data->m_bytes + size_t(first) * sizeof(MainVertex));
}

// Two triangles share corners 0 and 2 of the quad: base 8 gives 8, 9, 10, 8, 10, 11.
void RenderManager::appendQuadIndices(DrawCommand& batch, int base)
{
    if (!batch.m_indices)
        return;
    std::vector<uint16_t>& list = batch.m_indices->m_indices;
    const int corners[6] = {0, 1, 2, 0, 2, 3};
    for (int k : corners)
        list.push_back(uint16_t(base + k));
    batch.m_count += 6;
}

void RenderManager::beginFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    resetDepthCounter();
    glViewport(GLint(viewportRect.x), GLint(viewportRect.y), GLsizei(viewportRect.width),
               GLsizei(viewportRect.height));
    glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
    // Design coordinates with y down: bottom is kDesignHeight and top is 0, so y = 0 maps to clip
    // y +1 and y = kDesignHeight to -1.
    m_projection = orthoMatrix(0, float(kDesignWidth), float(kDesignHeight), 0, -1, 1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
}

void RenderManager::endFrame()
{
    flush();
    glDisable(GL_DEPTH_TEST);
}

// Uploads the staged vertices once, then draws every queued command. Blend and multisample start
// from known values here and change only when a command differs; a texture is bound only when it
// differs from the cached one.
void RenderManager::flush()
{
    m_currentBatch = nullptr;
    if (m_dynamicVbo && m_dynamicVbo->m_data)
        m_dynamicVbo->upload(true);
    // GL_ONE with one minus source alpha blends premultiplied colours; additive commands switch
    // the destination factor to GL_ONE.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    bool multisample = true, additive = false;
    glEnable(GL_MULTISAMPLE);
    if (!m_mainShader) {
        // Nothing can be drawn before initGl; the commands are dropped.
        m_numCommands = 0;
        if (m_indices)
            m_indices->m_indices.clear();
        if (m_dynamicVbo)
            m_dynamicVbo->m_numVertices = 0;
        return;
    }
    m_mainShader->use();
    const std::vector<int>& uniforms = m_mainShader->m_uniforms;
    GLint unit = 0;
    glUniform1iv(uniforms[ShaderMain::Tex0], 1, &unit);
    for (int i = 0; i < m_numCommands; ++i) {
        DrawCommand& c = m_commands[size_t(i)];
        if (c.m_count <= 0)
            continue;
        if (bool(c.m_multisample) != multisample) {
            multisample = c.m_multisample;
            if (multisample)
                glEnable(GL_MULTISAMPLE);
            else
                glDisable(GL_MULTISAMPLE);
        }
        if (bool(c.m_additive) != additive) {
            additive = c.m_additive;
            glBlendFunc(GL_ONE, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        }
        if (c.m_texture != m_boundTexture) {
            glBindTexture(GL_TEXTURE_2D, c.m_texture);
            m_boundTexture = c.m_texture;
        }
        c.m_vbo->bind();
        c.m_vbo->setAttribPointers(c.m_firstVertex);
        glUniformMatrix4fv(uniforms[ShaderMain::UMatrix], 1, GL_FALSE, c.m_matrix.m);
        glUniform4fv(uniforms[ShaderMain::ColorScale], 1, c.m_colorScale.m);
        glUniform4fv(uniforms[ShaderMain::ColorAdd], 1, c.m_colorAdd.m);
        if (c.m_indices) {
            ++m_numCalls;
            ++m_numDynCalls;
            m_numPolys += c.m_count / 3;
            glDrawElements(GL_TRIANGLES, c.m_count, GL_UNSIGNED_SHORT, c.m_indices->m_indices.data() + c.m_firstIndex);
        } else {
            ++m_numCalls;
            m_numPolys += c.m_count / 3;
            glDrawArrays(GL_TRIANGLES, 0, c.m_count);
        }
    }
    // Everything queued has been drawn, so the list, the indices and the vertex count start over
    // for the next batch.
    m_numCommands = 0;
    if (m_dynamicVbo) {
        m_indices->m_indices.clear();
        m_dynamicVbo->m_numVertices = 0;
    }
}

void RenderManager::logStats()
{
    logFormat("render", "polys: %d calls: %d dyn calls: %d", m_numPolys / 100, m_numCalls / 100, m_numDynCalls / 100);
    m_numPolys = m_numCalls = m_numDynCalls = 0;
}

void RenderManager::bindTexture(uint32_t texture)
{
    if (texture == m_boundTexture)
        return;
    glBindTexture(GL_TEXTURE_2D, texture);
    m_boundTexture = texture;
}

void RenderManager::deleteTexture(uint32_t texture)
{
    GLuint name = texture;
    glDeleteTextures(1, &name);
    // GL falls back to texture 0 when the bound texture is deleted, and may hand the name out
    // again: the cache must not claim it is still bound.
    if (m_boundTexture == texture)
        m_boundTexture = 0;
}

// Drops every name held from the old context before rebuilding. The solid-colour cache is cleared
// before initGl, so the white texture is created afresh rather than returned as a stale cached
// name. The listeners run last, once the shader and textures exist again.
void RenderManager::reloadGl()
{
    m_dynamicVbo = nullptr;
    clearSolidColorTextures();
    glEnable(GL_TEXTURE_2D);
    Sprite::reloadAll();
    FontFace::rebuildAll();
    m_boundTexture = 0;
    // The old program died with the old context.
    m_currentShader = nullptr;
    m_matrixStack.assign(1, Mat4::identity());
    initGl();
    for (const auto& listener : reloadListeners())
        listener();
}

std::vector<std::function<void()>>& RenderManager::reloadListeners()
{
    static std::vector<std::function<void()>> listeners;
    return listeners;
}

// The base identity is never popped, so an unbalanced pop leaves it in place.
void RenderManager::popMatrix()
{
    if (m_matrixStack.size() > 1)
        m_matrixStack.pop_back();
}

uint32_t packColor(const Vec4& c)
{
    return uint32_t(packComponent(c.m[0])) | (uint32_t(packComponent(c.m[1])) << 8) |
           (uint32_t(packComponent(c.m[2])) << 16) | (uint32_t(packComponent(c.m[3])) << 24);
}

namespace {
std::map<uint32_t, uint32_t>& solidColorCache()
{
    static std::map<uint32_t, uint32_t> cache;
    return cache;
}
} // namespace

void clearSolidColorTextures()
{
    solidColorCache().clear();
}

uint8_t colorByte(float v)
{
    float t = v * 255.0f;
    if (!(t > -2147483648.0f && t < 2147483648.0f))
        return 0;
    return uint8_t(uint32_t(int32_t(t)) & 0xffu);
}

void colorBytes(const Vec4& color, uint8_t out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = colorByte(color.m[i]);
}

// Keyed by the packed bytes, so colours that clamp to the same bytes share one 1x1 texture: (1, 1,
// 1, 1) and (2, 2, 2, 2) both key to all 255. Clearing the cache only forgets names; it deletes no
// texture.
uint32_t solidColorTexture(const Vec4& color)
{
    std::map<uint32_t, uint32_t>& cache = solidColorCache();
    uint32_t key = packColor(color);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const uint8_t bytes[4] = {uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16), uint8_t(key >> 24)};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    // The new texture stays bound: the render manager must know, or its next bind of the texture
    // it last bound would be skipped and draw with this one.
    if (RenderManager* rm = renderManager())
        rm->m_boundTexture = name;
    cache[key] = name;
    return name;
}

Mat4 orthoMatrix(float left, float right, float bottom, float top, float nearZ, float farZ)
{
    Mat4 m;
    m(0, 0) = 2 / (right - left);
    m(1, 1) = 2 / (top - bottom);
    m(2, 2) = -2 / (farZ - nearZ);
    m(0, 3) = -(right + left) / (right - left);
    m(1, 3) = -(top + bottom) / (top - bottom);
    m(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
    m(3, 3) = 1;
    return m;
}

void checkGlError(const char* file, int line)
{
    // GL can hold several error flags at once, so it loops until glGetError reports none, logging
    // and reporting each one.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        logFormat("glerr", "%s(%d) glError (0x%x)\n", file, line, unsigned(e));
        reportAssertion("0", file, line);
    }
}
