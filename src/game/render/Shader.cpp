/*
 * Builds the GL programs the renderer draws with and the vertex buffers that feed them.
 * compileShader prepends kShaderPrefix to a file's source and logs the info log on success and
 * failure alike; linkProgram compiles the vertex shader, then the fragment shader, then links
 * them, giving 0 at the first failure. Shader looks up its attribute and uniform locations in the
 * order of its name lists, which ShaderMain's enums index. Vbo borrows a staging block from the
 * shared pool with acquireData, grows it with resize and hands it back on upload.
 */
#include "render/Shader.h"

#include "fs/OpenOpts.h"
#include "base/ErrorReport.h"
#include "base/GameEnd.h"
#include "base/Log.h"
#include "render/RenderManager.h"

#include <GL/glew.h>

#include <cstdlib>
#include <cstring>
#include <memory>

const char* const kShaderPrefix = "#define ZIB_MEDP\n#define ZIB_HIGHP\n#define ZIB_FLOAT_MEDP\n";

namespace {

// The file's bytes up to its first NUL or its end; empty when it cannot be opened (the open has
// reported it).
std::string readSource(const std::string& path)
{
    StrongPtr<fs::File> file = fs::OpenOpts(path).open();
    if (!file)
        return std::string();
    int size = file->size();
    // The extra zeroed byte ends the string even when the file holds no NUL, and a short read
    // leaves zeros that cut the text there.
    std::vector<char> buf(size_t(size > 0 ? size : 0) + 1, '\0');
    if (size > 0)
        file->read(buf.data(), size);
    file->close();
    return std::string(buf.data());
}

} // namespace

unsigned compileShader(unsigned type, const std::string& path)
{
    // An unreadable file still compiles, as the bare prefix.
    std::string source = std::string(kShaderPrefix) + readSource(path);
    GLuint shader = glCreateShader(type);
    if (!shader) {
        logFormat("error", "Could not create shader object");
        return 0;
    }
    const GLchar* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    checkGlError(__FILE__, __LINE__);
    glCompileShader(shader);
    checkGlError(__FILE__, __LINE__);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    checkGlError(__FILE__, __LINE__);
    logFormat("startup", "shader compile %s %d", path, status);
    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    checkGlError(__FILE__, __LINE__);
    logFormat("startup", "shader info log len %d", logLength);
    // Fixed 10240-byte buffer: a longer info log is cut to fit, and forcing the last byte to NUL
    // keeps a full buffer terminated.
    std::vector<char> info(10240, '\0');
    glGetShaderInfoLog(shader, GLsizei(info.size()), nullptr, info.data());
    checkGlError(__FILE__, __LINE__);
    info.back() = '\0';
    if (status)
        logFormat("startup", "Compiled shader %s:\n%s\n", path, info.data());
    else
        logFormat("error", "Could not compile shader %s:\n%s\n", path, info.data());
    if (!status) {
        glDeleteShader(shader);
        checkGlError(__FILE__, __LINE__);
        return 0;
    }
    return shader;
}

unsigned linkProgram(const std::string& vertexPath, const std::string& fragmentPath)
{
    GLuint v = compileShader(GL_VERTEX_SHADER, vertexPath);
    if (!v)
        return 0;
    GLuint f = compileShader(GL_FRAGMENT_SHADER, fragmentPath);
    if (!f)
        return 0;
    GLuint p = glCreateProgram();
    if (!p)
        return 0;
    glAttachShader(p, v);
    checkGlError(__FILE__, __LINE__);
    glAttachShader(p, f);
    checkGlError(__FILE__, __LINE__);
    glLinkProgram(p);
    GLint status = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &status);
    // Only GL_TRUE counts as linked; anything else fetches the log and deletes the program.
    if (status == GL_TRUE)
        return p;
    GLint length = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &length);
    if (length > 0) {
        // One zeroed byte more than GL reports, so the logged text always ends.
        std::vector<char> info(size_t(length) + 1, '\0');
        glGetProgramInfoLog(p, length, nullptr, info.data());
        logFormat("error", "Could not link program:\n%s\n", info.data());
    }
    glDeleteProgram(p);
    return 0;
}

Shader::Shader(const std::string& base, const char* const* attributes, const char* const* uniforms)
{
    m_program = linkProgram(base + ".vert", base + ".frag");
    for (const char* const* a = attributes; a && *a; ++a) {
        // Without a linked program every attribute counts as missing, so a failed build ends the
        // process at its first named attribute.
        GLint location = m_program ? glGetAttribLocation(m_program, *a) : -1;
        if (location == -1) {
            // Nothing can be drawn without the vertex layout: this ends the program.
            logFormat("error", "Can't find shader attribute %s in %s\n", *a, base);
            reportError(formatString("Can't find shader attribute %s in %s", *a, base));
            endGame(1);
        }
        m_attributes.push_back(location);
    }
    for (const char* const* u = uniforms; u && *u; ++u) {
        GLint location = glGetUniformLocation(m_program, *u);
        if (location == -1)
            logFormat("error", "Can't find shader uniform %s in %s\n", *u, base);
        m_uniforms.push_back(location);
    }
    m_name = base;
}

void Shader::use()
{
    RenderManager* rm = renderManager();
    // The render manager's current shader caches the bound program: a switch disables the old
    // shader's attribute arrays before enabling these, so only one layout's arrays are on. Without
    // a render manager nothing is cached and the program is bound on every call.
    if (rm && rm->m_currentShader.get() == this)
        return;
    if (rm && rm->m_currentShader)
        rm->m_currentShader->disableAttributes();
    glUseProgram(m_program);
    enableAttributes();
    if (rm)
        rm->m_currentShader = this;
}

void Shader::enableAttributes()
{
    for (int location : m_attributes)
        glEnableVertexAttribArray(GLuint(location));
}

void Shader::disableAttributes()
{
    for (int location : m_attributes)
        glDisableVertexAttribArray(GLuint(location));
}

namespace {
// The order must match ShaderMain's enums, which index m_attributes and m_uniforms.
const char* const kMainAttributes[] = {"vPos", "vColorScale", "vColorAdd", "vTexc0", nullptr};
const char* const kMainUniforms[] = {"tex0", "matrix", "colorScale", "colorAdd", nullptr};
} // namespace

ShaderMain::ShaderMain() : Shader("/assets/shaders/main", kMainAttributes, kMainUniforms)
{
}

VboData::~VboData()
{
    delete[] m_bytes;
}

std::vector<StrongPtr<VboData>>& vboDataPool()
{
    // The 8 blocks are made on the first call and live for the whole process.
    static std::vector<StrongPtr<VboData>> pool = [] {
        std::vector<StrongPtr<VboData>> p;
        for (int i = 0; i < 8; ++i)
            p.push_back(StrongPtr<VboData>(new VboData));
        return p;
    }();
    return pool;
}

Vbo::Vbo()
{
    glGenBuffers(1, &m_buffer);
}

Vbo::~Vbo()
{
    // A buffer destroyed while it holds a block gives the block back.
    if (m_data)
        m_data->m_inUse = false;
    glDeleteBuffers(1, &m_buffer);
}

void Vbo::addAttribute(int type, int count, int location, bool normalized)
{
    // A float component takes 4 bytes and any other type 1. The offset is the stride so far, so
    // the main layout gives offsets 0, 12, 16 and 20 and a stride of 28.
    int size = count * (type == GL_FLOAT ? 4 : 1);
    m_attributes.push_back({type, count, location, normalized, m_stride, size});
    m_stride += size;
}

// Takes the first free block; when all 8 are in use m_data keeps its earlier value and the
// assertion reports a null one.
void Vbo::acquireData()
{
    for (auto& block : vboDataPool())
        if (!block->m_inUse) {
            block->m_inUse = true;
            m_data = block.get();
            return;
        }
    ZIB_ASSERT(m_data);
}

void Vbo::resize(int n)
{
    ZIB_ASSERT(m_data);
    // Without a block there is nowhere to write: the vertex count stays as it was.
    if (!m_data)
        return;
    m_numVertices = n;
    // Example: 100 vertices at stride 28 need 2800 bytes, so the block grows to 5600 and the old
    // contents are copied over, keeping vertices already written.
    int need = n * m_stride;
    if (m_data->m_capacity < need) {
        int capacity = need * 2;
        unsigned char* bytes = new unsigned char[size_t(capacity)];
        if (m_data->m_capacity > 0)
            std::memcpy(bytes, m_data->m_bytes, size_t(m_data->m_capacity));
        delete[] m_data->m_bytes;
        m_data->m_bytes = bytes;
        m_data->m_capacity = capacity;
    }
}

void Vbo::upload(bool dynamic)
{
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    // Sends numVertices times stride bytes; without a block GL only allocates storage of that
    // size. The block goes back to the pool afterwards, so the next fill must call acquireData
    // again.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_numVertices) * m_stride, m_data ? m_data->m_bytes : nullptr,
                 dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    if (m_data)
        m_data->m_inUse = false;
    m_data = nullptr;
}

void Vbo::bind()
{
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
}

void Vbo::setAttribPointers(int firstVertex)
{
    for (const VertexAttribute& a : m_attributes)
        glVertexAttribPointer(GLuint(a.location), a.count, GLenum(a.type), a.normalized ? GL_TRUE : GL_FALSE,
                              m_stride,
                              reinterpret_cast<const void*>(intptr_t(firstVertex) * m_stride + a.offset));
}

MainShaderVbo::MainShaderVbo()
{
    // Needs renderManager() with its main shader already built (initGl) before any buffer of this
    // layout is made.
    const std::vector<int>& loc = renderManager()->m_mainShader->m_attributes;
    addAttribute(GL_FLOAT, 3, loc[ShaderMain::VPos], false);
    addAttribute(GL_UNSIGNED_BYTE, 4, loc[ShaderMain::VColorScale], true);
    addAttribute(GL_UNSIGNED_BYTE, 4, loc[ShaderMain::VColorAdd], true);
    addAttribute(GL_FLOAT, 2, loc[ShaderMain::VTexc0], false);
}
