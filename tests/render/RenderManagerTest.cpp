/*
 * Tests the render manager's batching, GL state and resource handling in the real GL context that
 * ensureGl starts once for the suite. Each test starts from a flushed manager with zeroed
 * counters. The quad helper appends one quad by calling getBatch, appendVertices and
 * appendQuadIndices in that order. The tests then read the manager's counters, command list and
 * buffers, or query GL directly, to see when commands merge, are drawn, are skipped or start over.
 */
#include "render/RenderManager.h"

#include "render/Shader.h"
#include "render/Sprite.h"
#include "render/SpriteAnimMap.h"

#include "GlTestSetup.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class RenderManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureGl(); }
    void SetUp() override
    {
        rm = renderManager();
        // Flushing first keeps commands left by an earlier test out of this one, and the counters
        // are zeroed because the tests check absolute counts.
        rm->flush();
        rm->m_numPolys = rm->m_numCalls = rm->m_numDynCalls = 0;
    }
    // One quad of a texture through the batching interface, as a draw callback appends it; outside
    // the clip volume, so that thousands of them cost the rasteriser nothing.
    void quad(uint32_t texture)
    {
        // The batch comes first so that appendQuadIndices can add the quad's six indices to it; 4
        // is the number of vertices asked for.
        DrawCommand& batch = rm->getBatch(texture, true, false, 4);
        int base = 0;
        // base receives the index of the first new vertex, which appendQuadIndices offsets its
        // indices by.
        MainVertex* v = rm->appendVertices(4, &base);
        ASSERT_NE(v, nullptr);
        // i & 1 and i >> 1 give the corners (3,3), (4,3), (3,4) and (4,4).
        for (int i = 0; i < 4; ++i)
            v[i] = MainVertex{3.0f + float(i & 1), 3.0f + float(i >> 1), 0, {255, 255, 255, 255}, {0, 0, 0, 0}, 0, 0};
        rm->appendQuadIndices(batch, base);
    }

    RenderManager* rm = nullptr;
};

// Each quad adds six indices (two triangles), so one command holding two quads has m_count 12, and
// the ten quads over all cases make 20 triangles, the 4 + 6 + 10 checked at the end.
TEST_F(RenderManagerTest, ConsecutiveQuadsOfATextureShareACommand)
{
    const uint32_t a = rm->m_whiteTexture, b = solidColorTexture(Vec4(1, 0, 0, 1));
    const struct {
        std::vector<uint32_t> textures;
        int commands;
    } cases[] = {{{a, a}, 1}, {{a, b, a}, 3}, {{a, a, b, b, b}, 2}, {{}, 0}};
    for (const auto& c : cases) {
        for (uint32_t t : c.textures)
            quad(t);
        EXPECT_EQ(rm->m_numCommands, c.commands);
        if (c.commands == 1) {
            EXPECT_EQ(rm->m_commands[0].m_count, 12);
        }
        int calls = rm->m_numDynCalls;
        rm->flush();
        EXPECT_EQ(rm->m_numDynCalls - calls, c.commands);
        EXPECT_EQ(rm->m_numCommands, 0);
    }
    EXPECT_EQ(rm->m_numPolys, 4 + 6 + 10);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderManagerTest, BatchesStartAfterOtherCommandsAndEmptyBatchesAreSkipped)
{
    quad(rm->m_whiteTexture);
    // A command taken directly breaks the run of quads, so the second quad opens a third command
    // instead of joining the first.
    DrawCommand& own = rm->newCommand();
    own = DrawCommand{};
    own.m_count = 0; // a command of nothing is skipped
    quad(rm->m_whiteTexture);
    EXPECT_EQ(rm->m_numCommands, 3);
    rm->getBatch(rm->m_whiteTexture, false, false); // another key, never filled
    EXPECT_EQ(rm->m_numCommands, 4);
    rm->flush();
    // Of the four commands, only the two with quads are drawn: the zero-count command and the
    // unfilled batch add no calls.
    EXPECT_EQ(rm->m_numCalls, 2);
    EXPECT_EQ(rm->m_numDynCalls, 2);
}

TEST_F(RenderManagerTest, AFullVertexRangeOrCommandListIsDrawnAndBegunAgain)
{
    const uint32_t a = rm->m_whiteTexture, b = solidColorTexture(Vec4(0, 1, 0, 1));
    // 16384 quads fill the 65536 vertices 16-bit indices can reach; the next one starts over.
    for (int i = 0; i < 16384; ++i)
        quad(a);
    // 16384 quads of 4 vertices are exactly the 65536 of kMaxBatchVertices, and the highest index
    // is 65535.
    EXPECT_EQ(rm->m_dynamicVbo->m_numVertices, RenderManager::kMaxBatchVertices);
    const std::vector<uint16_t>& indices = rm->m_indices->m_indices;
    EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), 65535);
    EXPECT_EQ(rm->m_numDynCalls, 0);
    // This quad does not fit, so the full range is drawn first and the new batch starts at vertex
    // 0 and index 0.
    quad(a);
    EXPECT_EQ(rm->m_numDynCalls, 1); // the first 16384 went to GL
    EXPECT_EQ(rm->m_dynamicVbo->m_numVertices, 4);
    EXPECT_EQ(rm->m_numCommands, 1);
    EXPECT_EQ(rm->m_commands[0].m_firstIndex, 0);
    rm->flush();
    EXPECT_EQ(rm->m_numDynCalls, 2);
    // 16385 quads of two triangles each.
    EXPECT_EQ(rm->m_numPolys, 2 * 16385);

    // A request for more than the range can hold gets no vertices.
    rm->getBatch(a, true, false, RenderManager::kMaxBatchVertices + 1);
    int base = -1;
    EXPECT_EQ(rm->appendVertices(RenderManager::kMaxBatchVertices + 1, &base), nullptr);
    rm->flush();

    // The 2001st command of a frame: the first 2000 are drawn, then the list begins again.
    rm->m_numDynCalls = 0;
    // Alternating textures gives every quad a command of its own, so the list fills after
    // kNumCommands quads.
    for (int i = 0; i < RenderManager::kNumCommands; ++i)
        quad(i % 2 ? b : a);
    EXPECT_EQ(rm->m_numCommands, RenderManager::kNumCommands);
    quad(a);
    EXPECT_EQ(rm->m_numDynCalls, RenderManager::kNumCommands);
    EXPECT_EQ(rm->m_numCommands, 1);
    rm->flush();
    EXPECT_EQ(rm->m_numDynCalls, RenderManager::kNumCommands + 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderManagerTest, AnEmptyFlushStillSetsTheState)
{
    // A blend function and multisample setting that flush is expected to reset.
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_MULTISAMPLE);
    rm->flush();
    GLint src = 0, dst = 0, program = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(src, GL_ONE);
    // flush sets (GL_ONE, GL_ONE_MINUS_SRC_ALPHA), enables multisampling and binds the main
    // program even without anything to draw.
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
    EXPECT_EQ(GLuint(program), rm->m_mainShader->m_program);
    EXPECT_EQ(rm->m_numCalls, 0);
}

TEST_F(RenderManagerTest, StatisticsArePerFrameMeans)
{
    LogRecorder rec("render");
    rm->m_numPolys = 25000;
    rm->m_numCalls = rm->m_numDynCalls = 300;
    // The counts are divided by 100 with integer division: 25000 polys give 250, 300 calls give 3.
    rm->logStats();
    rm->m_numPolys = 99;
    // logStats resets the counters, so the calls read 0 here and 99 polys divide to 0.
    rm->logStats();
    EXPECT_EQ(rec.lines(), (std::vector<std::string>{"render: polys: 250 calls: 3 dyn calls: 3",
                                                    "render: polys: 0 calls: 0 dyn calls: 0"}));
    EXPECT_EQ(rm->m_numPolys, 0);
}

TEST_F(RenderManagerTest, ColoursPackAndSolidTexturesKeepTheBindingTrue)
{
    // packColor clamps each channel to 0..1, scales by 255 and truncates, with red in the low
    // byte: 0.5 gives 7f and alpha 2 gives ff.
    uint32_t packed = packColor(Vec4(1, 0.5f, 0, 2));
    EXPECT_EQ(packed, 0xff007fffu);
    // NaN and -1 give 0, 0.999 gives fe.
    EXPECT_EQ(packColor(Vec4(NAN, -1, 0.999f, 1)), 0xfffe0000u);
    // colorByte does not clamp, and the result wraps modulo 256: 2 gives 510, kept as 254; -0.5
    // gives -127, kept as 129; NaN and 1e20 give 0.
    const std::pair<float, int> bytes[] = {{0.5f, 127}, {1, 255}, {2, 254}, {-0.5f, 129}, {NAN, 0}, {1e20f, 0}};
    for (const auto& [v, b] : bytes)
        EXPECT_EQ(colorByte(v), b) << v;

    uint32_t white = rm->m_whiteTexture;
    // White is served by the manager's own white texture, and asking again for a colour returns
    // the same texture.
    EXPECT_EQ(solidColorTexture(Vec4(1, 1, 1, 1)), white);
    rm->bindTexture(white);
    uint32_t teal = solidColorTexture(Vec4(0, 0.5f, 0.5f, 1));
    EXPECT_EQ(solidColorTexture(Vec4(0, 0.5f, 0.5f, 1)), teal);
    // The new texture is bound now; binding white again must reach GL.
    rm->bindTexture(white);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), white);
    // A deleted texture is no longer taken for bound.
    GLuint scratch = 0;
    glGenTextures(1, &scratch);
    rm->bindTexture(scratch);
    // Deleting the bound texture clears the manager's record of the binding, so a later texture
    // that GL gives the same name is bound again.
    rm->deleteTexture(scratch);
    EXPECT_EQ(rm->m_boundTexture, 0u);
}

TEST_F(RenderManagerTest, InitGlAgainReplacesTheMainShader)
{
    // first holds the old shader so that its reference count can be read after the swap.
    StrongPtr<ShaderMain> first = rm->m_mainShader;
    rm->initGl();
    EXPECT_NE(rm->m_mainShader, first);
    const bool current = rm->m_currentShader.get() == first.get();
    // The old shader is held by first, and also by m_currentShader if it was still current.
    EXPECT_EQ(first->refCount(), current ? 2 : 1);
    EXPECT_EQ(rm->m_mainShader->m_uniforms.size(), 4u);
    EXPECT_EQ(rm->m_mainShader->m_attributes.size(), 4u);
    // The dynamic buffer still draws after the switch.
    rm->m_dynamicVbo = nullptr;
    quad(rm->m_whiteTexture);
    rm->flush();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderManagerTest, StagingBlocksComeFromThePool)
{
    StrongPtr<MainShaderVbo> one(new MainShaderVbo), two(new MainShaderVbo);
    // 28 bytes per vertex.
    EXPECT_EQ(one->m_stride, 28);
    one->acquireData();
    two->acquireData();
    ASSERT_TRUE(one->m_data && two->m_data);
    EXPECT_NE(one->m_data, two->m_data);
    VboData* block = one->m_data;
    int before = block->m_capacity;
    one->resize(0);
    // A fresh block grows to 4 × 28 = 224 bytes. A block reused from the pool may already hold
    // more, so the check is made only when it starts empty.
    if (before == 0) {
        one->resize(4);
        EXPECT_EQ(block->m_capacity, 224);
    }
    int capacity = block->m_capacity;
    // Shrinking keeps the allocated capacity.
    one->resize(1);
    EXPECT_EQ(block->m_capacity, capacity);
    EXPECT_EQ(one->m_numVertices, 1);
    one->resize(0);
    // Uploading with no vertices returns the block to the pool: m_data is cleared and the block is
    // no longer in use.
    one->upload(false);
    two->upload(false);
    EXPECT_EQ(one->m_data, nullptr);
    EXPECT_FALSE(block->m_inUse);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderManagerTest, ReloadGlGivesEverySpriteANewTexture)
{
    SpriteTestData data;
    SpriteFileData d;
    d.image = data.frame(8, 8, Rgba{255, 0, 0, 255});
    d.anims.push_back(SpriteTestData::anim("a", {data.frame(2, 2, Rgba{0, 255, 0, 255})}, {1}));
    glTestTree().putSprite("/reload/one.png", d);
    // putSprite writes the sprite's files, and find loads them.
    Sprite* s = Sprite::find("/reload/one.png");
    ASSERT_NE(s, nullptr);
    uint32_t before = s->m_texture->m_name;
    Sprite* frame = s->m_animations->find("a")->m_frames[0].get();
    uint32_t frameBefore = frame->m_texture->m_name;

    // reloadGl gives the same Sprite objects, and their animation frames, new GL texture names.
    rm->reloadGl();
    EXPECT_EQ(Sprite::find("/reload/one.png"), s);
    EXPECT_NE(s->m_texture->m_name, before);
    EXPECT_NE(frame->m_texture->m_name, frameBefore);
    EXPECT_EQ(s->m_animations->find("a")->m_frames[0].get(), frame);
    // The new texture holds the image.
    std::vector<uint8_t> px(8 * 8 * 4);
    s->m_texture->bind();
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[3], 255);
    // The reload leaves the matrix stack back at its single base entry.
    EXPECT_EQ(rm->m_matrixStack.size(), 1u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
