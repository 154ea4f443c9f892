#include "os/Window.h"

#include "GlTestSetup.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

namespace {

// The test entry runs on Mesa's software rasteriser, which grants a multisampled window when asked
// and then spends most of every frame on it: the game's window asks only of an accelerated renderer.
TEST(GlWindow, ASoftwareRendererGetsThePlainWindow)
{
    ensureGl();
    EXPECT_FALSE(os::glRendererAccelerated());
    // Asking made a context of its own and left the game's current.
    EXPECT_TRUE(glIsTexture(renderManager()->m_whiteTexture));
    EXPECT_FALSE(os::currentGlRendererAccelerated()) << glGetString(GL_RENDERER);
    GLint sampleBuffers = -1, samples = -1;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(sampleBuffers, 0);
    EXPECT_EQ(samples, 0);
}

TEST(GlWindow, KnowsMesasSoftwareRasterisersByName)
{
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os::glRendererNameIsSoftware(c.renderer), c.software) << (c.renderer ? c.renderer : "null");
}

} // namespace
