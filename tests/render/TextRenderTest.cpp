// Fonts on the GPU and the text component, in one hidden window: atlas uploads, the rebuild when
// the window size changes, text components made from templates, and drawn text read back.
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/GameObject.h"
#include "core/TemplDir.h"
#include "fs/FsTestTree.h"
#include "platform/Config.h"
#include "app/MainLoop.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "render/CoTextRender.h"
#include "render/FontFace.h"
#include "render/RenderManager.h"
#include "render/Shader.h"
#include "render/TextLayout.h"
#include "support/ErrorCapture.h"
#include "support/GlStart.h"
#include "TextReadback.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <array>
#include <cmath>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

const char* const kFace = "/fonts/DejaVuSans.ttf";

std::string readOsFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const char* const kTemplates = R"(<gos>
    <go name="title">
        <placement><transform><translate>300, 450</translate></transform></placement>
        <renderLayer />
        <textRender>
            <text>$(title)</text>
            <font><face>/fonts/DejaVuSans.ttf</face><size>30</size></font>
        </textRender>
    </go>
    <go name="twin">
        <placement />
        <renderLayer />
        <textRender>
            <text>$(score) points</text>
            <color>1, 0, 0, 1</color>
            <font><face>/fonts/DejaVuSans.ttf</face><size>30</size><antialiased>true</antialiased></font>
        </textRender>
    </go>
    <go name="tinted">
        <placement />
        <renderLayer />
        <textRender><font><face>/fonts/DejaVuSans.ttf</face><color>0, 1, 0, 1</color></font></textRender>
    </go>
    <go name="noFace">
        <placement />
        <renderLayer />
        <textRender><text>x</text><font><size>10</size></font></textRender>
    </go>
    <go name="orphan" templs="/texts/gone/label">
        <placement />
        <renderLayer />
        <textRender><text>x</text></textRender>
    </go>
    <go name="turned">
        <placement><transform><translate>300, 400</translate><rotate>1.5707964</rotate></transform></placement>
        <renderLayer />
        <textRender>
            <text>ab</text>
            <font><face>/fonts/DejaVuSans.ttf</face><size>30</size></font>
        </textRender>
    </go>
</gos>
)";

// One hidden 1280 x 720 window for the whole binary, over an install tree holding the font, the
// shaders, the game's strings file and a few text templates.
class TextRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_tree = new FsTestTree();
        s_tree->put("proj/bin/data/assets/fonts/DejaVuSans.ttf",
                    readOsFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        for (const char* f : {"shaders/main.vert", "shaders/main.frag", "text/enStrings.txt"})
            s_tree->put(std::string("proj/bin/data/assets/") + f, readOsFile(std::string(HV_SOURCE_DIR "/assets/") + f));
        s_tree->put("proj/bin/data/objects/texts/texts.xml", kTemplates);
        startGl();
    }
    static void TearDownTestSuite()
    {
        g_currentEnv = nullptr;
        g_config = nullptr;
        delete s_tree;
    }
    void SetUp() override
    {
        ASSERT_EQ(screenScale.x(), 1280.0f / 1920.0f);
        StrongPtr<TemplDir> root(new TemplDir());
        root->open("/objects/");
        env = new Env(root);
        RenderManager* rm = renderManager();
        rm->m_projection = Mat4::identity();
    }
    void TearDown() override
    {
        // Nothing drawn by one test may reach the next one's frame.
        renderManager()->flush();
        if (env)
            env->killAll();
    }

    CoTextRender* text(const std::string& name)
    {
        GameObject* go = env->findGo("/texts/" + name);
        return go ? go->getComponentOrWarn<CoTextRender>("textRender") : nullptr;
    }

    // The vertices a draw call appends to the shared buffer.
    std::vector<MainVertex> drawnVertices(const std::function<void()>& draw)
    {
        RenderManager* rm = renderManager();
        int before = rm->m_dynamicVbo && rm->m_dynamicVbo->m_data ? rm->m_dynamicVbo->m_numVertices : 0;
        draw();
        const MainVertex* v = reinterpret_cast<const MainVertex*>(rm->m_dynamicVbo->m_data->m_bytes);
        return std::vector<MainVertex>(v + before, v + rm->m_dynamicVbo->m_numVertices);
    }

    static FsTestTree* s_tree;
    StrongPtr<Env> env;
};
FsTestTree* TextRenderTest::s_tree = nullptr;

TEST_F(TextRenderTest, UncolouredFontsOfOneSizeShareOneUploadedAtlas)
{
    const Vec4 red(1, 0, 0, 1), blue(0, 0, 1, 1), white(1, 1, 1, 1);
    Font* a = findFont(kFace, 20, true, false, red, blue, 3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(findFont(kFace, 20, true, false, white, white, 0), a);
    Font* colored = findFont(kFace, 20, true, true, red, blue, 3);
    EXPECT_NE(colored, a);
    EXPECT_NE(findFont(kFace, 20, false, false, white, white, 0), a);

    // The texture holds the atlas as rendered on the CPU.
    FontFace* face = FontFace::find(kFace);
    for (Font* f : {a, colored}) {
        ASSERT_NE(f->m_texture, 0u);
        FontFace::Atlas atlas = face->renderAtlas(*face->keyOf(f), screenScale.x());
        EXPECT_EQ(f->m_atlasSize, atlas.side);
        EXPECT_TRUE(atlasPixels(*f) == atlas.pixels);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextRenderTest, AResizedWindowRebuildsEveryFontInPlace)
{
    Font* f = findFont(kFace, 24, true, false, Vec4(1, 1, 1, 1), Vec4(1, 1, 1, 1), 0);
    ASSERT_NE(f, nullptr);
    const float smallWidth = f->m_glyphs['W'].width;
    const FontKey key = *f->m_face->keyOf(f);
    // The atlas was the last texture bound: its name is free for the rebuild to take again.
    renderManager()->bindTexture(f->m_texture);

    setScreenSize(1920, 1080);
    EXPECT_EQ(findFont(kFace, 24, true, false, Vec4(1, 1, 1, 1), Vec4(1, 1, 1, 1), 0), f);
    EXPECT_GT(f->m_glyphs['W'].width, smallWidth);
    FontFace::Atlas big = f->m_face->renderAtlas(key, 1);
    EXPECT_EQ(f->m_atlasSize, big.side);
    EXPECT_EQ(f->m_glyphs['W'].u, big.glyphs['W'].u);
    EXPECT_TRUE(atlasPixels(*f) == big.pixels) << "the rebuilt atlas did not reach its texture";

    // A window of no area changes nothing: no font is built at size 0.
    const unsigned texture = f->m_texture;
    for (auto [w, h] : {std::pair(0.0f, 0.0f), std::pair(1920.0f, 0.0f), std::pair(0.0f, 720.0f)}) {
        setScreenSize(w, h);
        EXPECT_EQ(f->m_texture, texture);
        EXPECT_EQ(screenScale.x(), 1.0f);
    }
    EXPECT_TRUE(atlasPixels(*f) == big.pixels);

    setScreenSize(1280, 720);
    EXPECT_EQ(f->m_glyphs['W'].width, smallWidth);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextRenderTest, TemplatesGiveFontsAndLocalisedTexts)
{
    // The folder's templates are read together: the one without a face is reported then.
    ErrorCapture errors;
    CoTextRender* title = text("title");
    EXPECT_EQ(errors.messages(), (std::vector<std::string>{"Font needs a face"}));
    errors.clear();
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(title->m_font);
    title->draw();
    EXPECT_EQ(title->m_shownText, "Halvoreen");
    EXPECT_EQ(title->m_xAlign, -1);
    EXPECT_EQ(title->m_yAlign, -1);
    EXPECT_TRUE(title->m_posOnly);

    // Same face, size and antialiasing without colours: one font.
    CoTextRender* twin = text("twin");
    EXPECT_EQ(twin->m_font, title->m_font);
    EXPECT_EQ(twin->m_color, Vec4(1, 0, 0, 1));

    // A fill colour alone makes a coloured font with the default outline.
    CoTextRender* tinted = text("tinted");
    const FontKey* key = tinted->m_font->m_face->keyOf(tinted->m_font.get());
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->colored);
    EXPECT_EQ(key->size, 12);
    EXPECT_EQ(key->fillColor, Vec4(0, 1, 0, 1));
    EXPECT_EQ(key->outlineColor, Vec4(1, 1, 1, 1));
    EXPECT_EQ(key->outlineSize, 0.0f);
    EXPECT_EQ(errors.count(), 0u);

    // Without a font the component is reported when it starts, and it draws nothing.
    CoTextRender* noFace = text("noFace");
    EXPECT_EQ(errors.messages(), (std::vector<std::string>{"CoTextRender needs a font"}));
    EXPECT_FALSE(noFace->m_font);
    EXPECT_TRUE(drawnVertices([&] { noFace->draw(); }).empty());
}

// A text whose template is missing lacks the font that template gave: that follows from the
// template's report, and is only logged.
TEST_F(TextRenderTest, ATextWithoutItsTemplateIsToldByTheTemplateAlone)
{
    ASSERT_NE(text("title"), nullptr);
    ErrorCapture errors;
    GameObject* orphan = env->findGo("/texts/orphan");
    ASSERT_NE(orphan, nullptr);
    EXPECT_FALSE(orphan->getComponentOrWarn<CoTextRender>("textRender")->m_font);
    ASSERT_EQ(errors.count(), 1u) << ::testing::PrintToString(errors.messages());
    EXPECT_EQ(errors.messages()[0].rfind("Parent templ /texts/gone/label not found", 0), 0u) << errors.messages()[0];
}

TEST_F(TextRenderTest, TheFontValueIsWrittenBackAsItWasFound)
{
    CoTextRender* tinted = text("tinted");
    TiXmlElement element("font");
    writeFontValue(tinted->m_font.get(), &element);
    Font* back = nullptr;
    parseFontValue(back, &element);
    EXPECT_EQ(back, tinted->m_font.get());
    EXPECT_STREQ(element.FirstChildElement("face")->GetText(), kFace);

    TiXmlElement none("font");
    writeFontValue(nullptr, &none);
    EXPECT_EQ(none.FirstChild(), nullptr);
}

TEST_F(TextRenderTest, VariablesAndNewTextsAreExpandedAtTheNextDraw)
{
    CoTextRender* t = text("twin");
    t->setVariable("score", "12");
    t->draw();
    EXPECT_EQ(t->m_shownText, "12 points");
    t->m_variables["score"] = "13"; // without telling the component
    t->draw();
    EXPECT_EQ(t->m_shownText, "12 points");
    t->setText(t->m_text);
    t->draw();
    EXPECT_EQ(t->m_shownText, "13 points");
}

TEST_F(TextRenderTest, PositionOnlyTextNeverTurnsWithItsObject)
{
    CoTextRender* t = text("turned");
    const float s = screenScaleInv.x();
    const Glyph& a = t->m_font->m_glyphs['a'];
    std::vector<MainVertex> upright = drawnVertices([&] { t->draw(); });
    ASSERT_EQ(upright.size(), 8u);
    EXPECT_NEAR(upright[0].x, 300 + a.xOffset * s, 1e-3);
    EXPECT_NEAR(upright[0].y, 400 + a.yOffset * s, 1e-3);
    EXPECT_NEAR(upright[1].x - upright[0].x, a.width * s, 1e-3); // along x
    EXPECT_NEAR(upright[1].y, upright[0].y, 1e-3);

    t->m_posOnly = false;
    std::vector<MainVertex> turned = drawnVertices([&] { t->draw(); });
    ASSERT_EQ(turned.size(), 8u);
    EXPECT_NEAR(turned[1].x, turned[0].x, 1e-3); // x of text space now runs down the screen
    EXPECT_NEAR(turned[1].y - turned[0].y, a.width * s, 1e-3);

    // A wrap width clips centred text at the reference point and wraps it at the width.
    t->m_posOnly = true;
    t->m_xAlign = 0;
    t->m_wrapWidth = 60;
    t->setText("ab ab ab ab");
    std::vector<MainVertex> wrapped = drawnVertices([&] { t->draw(); });
    float minX = 1e9f, maxY = -1e9f;
    for (const MainVertex& v : wrapped) {
        minX = std::min(minX, v.x);
        maxY = std::max(maxY, v.y);
    }
    EXPECT_GE(minX, 300.0f);
    EXPECT_GT(maxY, 400 + t->m_font->m_lineAdvance * s); // a second line
}

TEST_F(TextRenderTest, DrawnGlyphsReadBackWhereTheLayoutPutsThem)
{
    CoTextRender* title = text("title");
    ASSERT_NE(title, nullptr);
    g_currentEnv = env;
    // Two frames: the first clears to black, the clear colour is grey from then on.
    simulateAndRender(1.0f / 60);
    simulateAndRender(1.0f / 60);
    g_currentEnv = nullptr;
    const WindowPixels window = WindowPixels::read();
    ASSERT_EQ(window.width, 1280);

    GlyphPixelCheck glyphs = checkGlyphPixels(window, *title->m_font, title->m_shownText, Vec2(300, 450), -1, -1);
    EXPECT_GT(glyphs.checked, 200);
    EXPECT_EQ(glyphs.wrong, 0);
    // Around the text the background shows.
    const std::array<int, 3> background = window.at(5, 5);
    EXPECT_NEAR(background[0], 77, 1);
    const float k = screenScale.x();
    const Vec2 size = title->m_font->measure(title->m_shownText, true);
    for (int x = 190; x < int((300 + size.x()) * k) + 10; x += 7) {
        EXPECT_EQ(window.at(x, 292), background) << x;
        EXPECT_EQ(window.at(x, int((450 + size.y()) * k) + 4), background) << x;
    }
}

} // namespace
