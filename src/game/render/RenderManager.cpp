#include "render/RenderManager.h"

#include "platform/ErrorReport.h"
#include "platform/Log.h"
#include "render/Shader.h"

#include <GL/glew.h>

#include <map>

namespace {
StrongPtr<RenderManager> g_renderManager;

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

DrawCommand& RenderManager::newCommand()
{
    ZIB_ASSERT(m_numCommands < int(m_commands.size()) - 1);
    m_currentBatch = nullptr;
    // Past the capacity the last command is handed out again, never one outside the list.
    int index = m_numCommands < int(m_commands.size()) ? m_numCommands++ : int(m_commands.size()) - 1;
    return m_commands[size_t(index)];
}

DrawCommand& RenderManager::getBatch(uint32_t texture, bool multisample, bool additive)
{
    if (m_currentBatch && m_currentBatch->m_texture == texture && bool(m_currentBatch->m_multisample) == multisample &&
        bool(m_currentBatch->m_additive) == additive)
        return *m_currentBatch;
    m_currentBatch = nullptr;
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

void RenderManager::flush()
{
    m_currentBatch = nullptr;
    if (m_dynamicVbo && m_dynamicVbo->m_data)
        m_dynamicVbo->upload(true);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    bool multisample = true, additive = false;
    glEnable(GL_MULTISAMPLE);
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

uint32_t solidColorTexture(const Vec4& color)
{
    static std::map<uint32_t, uint32_t> cache;
    uint32_t key = packColor(color);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const uint8_t bytes[4] = {uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16), uint8_t(key >> 24)};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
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
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        logFormat("glerr", "%s(%d) glError (0x%x)\n", file, line, unsigned(e));
        reportAssertion("0", file, line);
    }
}
