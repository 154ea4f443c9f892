#pragma once
#include "base/RefCounted.h"

#include <string>
#include <vector>

// A GLSL program built from two source files of the file system (base path + ".vert" and
// ".frag"), each compiled behind the prefix "#define ZIB_MEDP\n#define ZIB_HIGHP\n
// #define ZIB_FLOAT_MEDP\n", with the locations of the attributes and uniforms its owner names.
class Shader : public RefCounted {
public:
    // The name lists end with a null entry. A missing attribute ends the process; a missing
    // uniform is logged and keeps the location -1.
    Shader(const std::string& base, const char* const* attributes, const char* const* uniforms);

    void use();
    void enableAttributes();
    void disableAttributes();

    unsigned m_program = 0;
    std::string m_name;
    std::vector<int> m_attributes;
    std::vector<int> m_uniforms;
};

// The one program the renderer draws with: attributes "vPos", "vColorScale", "vColorAdd",
// "vTexc0"; uniforms "tex0", "matrix", "colorScale", "colorAdd" (in that order).
class ShaderMain : public Shader {
public:
    ShaderMain();
    enum Attribute { VPos, VColorScale, VColorAdd, VTexc0 };
    enum Uniform { Tex0, UMatrix, ColorScale, ColorAdd };
};

extern const char* const kShaderPrefix;

// A compiled shader object, or 0 (logged).
unsigned compileShader(unsigned type, const std::string& path);
// A linked program, or 0 (logged).
unsigned linkProgram(const std::string& vertexPath, const std::string& fragmentPath);

// A CPU staging block for vertices, from a pool of 8 shared by all buffers; blocks keep their
// capacity when returned.
class VboData : public RefCounted {
public:
    ~VboData() override;
    unsigned char* m_bytes = nullptr;
    int m_capacity = 0;
    bool m_inUse = false;
};

struct VertexAttribute {
    int type;
    int count;
    int location;
    bool normalized;
    int offset;
    int size;
};

// A GL vertex buffer with its vertex layout and, while being filled, a staging block.
class Vbo : public RefCounted {
public:
    Vbo();
    ~Vbo() override;

    void addAttribute(int type, int count, int location, bool normalized);
    void acquireData();
    // Room for n vertices (capacity doubles past the need), n becomes the vertex count.
    void resize(int n);
    // Sends the staged vertices to GL and returns the block to the pool.
    void upload(bool dynamic);
    void bind();
    void setAttribPointers(int firstVertex);

    unsigned m_buffer = 0;
    int m_stride = 0;
    std::vector<VertexAttribute> m_attributes;
    VboData* m_data = nullptr;
    int m_numVertices = 0;
};

// A buffer in the main shader's layout: 28 bytes per vertex (position 3 floats, colour scale and
// colour add 4 bytes each, texture coordinates 2 floats).
class MainShaderVbo : public Vbo {
public:
    MainShaderVbo();
};

std::vector<StrongPtr<VboData>>& vboDataPool();
