#pragma once
// The GL start-up (support/GlStart.h) once per test program, over a temporary install folder that
// holds the main shader (from the asset sources). Drawing tests render into a framebuffer object of
// a chosen size so that the letterbox and the pixels can be checked exactly.
#include "platform/Config.h"
#include "platform/Screen.h"
#include "render/RenderManager.h"
#include "render/Texture.h"

#include "SpriteTestData.h"
#include "support/GlStart.h"

#include <GL/glew.h>
#include <gtest/gtest.h>


#include <cstdint>
#include <filesystem>
#include <vector>

inline RenderTestTree& glTestTree()
{
    static RenderTestTree* tree = [] {
        auto* t = new RenderTestTree;
        std::filesystem::create_directories(t->install() + "data/assets");
        std::filesystem::copy(HV_SOURCE_DIR "/assets/shaders", t->install() + "data/assets/shaders");
        return t;
    }();
    return *tree;
}

inline void ensureGl()
{
    static bool ready = [] {
        glTestTree();
        setTextureUploads(true);
        startGl();
        return true;
    }();
    (void)ready;
}

// A framebuffer object of a size, bound while it lives, with the screen geometry set from it.
class TestFramebuffer {
public:
    TestFramebuffer(int width, int height) : m_width(width), m_height(height)
    {
        glGenFramebuffers(1, &m_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glGenRenderbuffers(1, &m_color);
        glBindRenderbuffer(GL_RENDERBUFFER, m_color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
        glGenRenderbuffers(1, &m_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        setScreenSize(float(width), float(height));
    }
    ~TestFramebuffer()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(1, &m_color);
        glDeleteRenderbuffers(1, &m_depth);
        glDeleteFramebuffers(1, &m_fbo);
    }
    TestFramebuffer(const TestFramebuffer&) = delete;
    TestFramebuffer& operator=(const TestFramebuffer&) = delete;

    // Reads the whole buffer back (rows from the bottom, as GL gives them).
    void read()
    {
        m_pixels.assign(size_t(m_width) * size_t(m_height) * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    }
    // The pixel at window pixel (x, y), y measured from the top.
    Rgba at(int x, int y) const
    {
        const uint8_t* p = &m_pixels[(size_t(m_height - 1 - y) * size_t(m_width) + size_t(x)) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    }
    // The pixel under a point of the design area, through the letterbox (GL's viewport counts
    // rows from the bottom, the design area from the top).
    Rgba atDesign(float x, float y) const
    {
        int gx = int(viewportRect.x + x * screenScale.x());
        int gy = int(viewportRect.y + (1080.0f - y) * screenScale.y());
        return at(gx, m_height - 1 - gy);
    }

    int m_width, m_height;

private:
    GLuint m_fbo = 0, m_color = 0, m_depth = 0;
    std::vector<uint8_t> m_pixels;
};

inline bool near(const Rgba& a, const Rgba& b, int tolerance = 2)
{
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    return d(a.r, b.r) <= tolerance && d(a.g, b.g) <= tolerance && d(a.b, b.b) <= tolerance &&
           d(a.a, b.a) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& o, const Rgba& c)
{
    return o << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
