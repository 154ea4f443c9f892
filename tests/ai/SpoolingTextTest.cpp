#include "ai/CoSpoolingText.h"
#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "physical/PhysicalLevel.h"
#include "platform/Screen.h"
#include "render/CoTextRender.h"
#include "render/Font.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr float kSpoolDt = 1.0f / 60;

// Every glyph 10 units of advance with an 8-unit image 1 unit right of the pen; the space has no
// image.
StrongPtr<Font> testFont()
{
    // Design units are screen units, so measured widths are the glyph metrics below.
    screenScale = screenScaleInv = Vec2(1, 1);
    StrongPtr<Font> font(new Font());
    font->m_glyphs.resize(340);
    for (Glyph& g : font->m_glyphs) {
        g.valid = true;
        g.width = 8;
        g.height = 12;
        g.xOffset = 1;
        g.advance = 10;
    }
    font->m_glyphs[' '].width = font->m_glyphs[' '].height = 0;
    font->m_atlasSize = 512;
    font->m_lineAdvance = 20;
    font->m_ascender = 15;
    return font;
}

// A text box shaped like the game's: a child "label" with the text renderer and the spooling text,
// and the two markers below the box, the line running from x = 100 to x = 100 + width.
class SpoolBox : public PhysicalLevel {
public:
    explicit SpoolBox(float width, const std::string& spoolValues = "")
    {
        putTemplates("templs/ts/box.xml",
                     "<gos><go name=\"box\"><placement/>"
                     "<go name=\"label\"><placement/><renderLayer/><textRender/><spoolingText>" + spoolValues +
                         "</spoolingText></go>"
                         "<go name=\"frame\"><placement/>"
                         "<go name=\"attachTextMin\"><placement><childOffset>" + translate(100, 0) +
                         "</childOffset></placement></go></go>"
                         "<go name=\"attachTextMax\"><placement><childOffset>" + translate(100 + width, 0) +
                         "</childOffset></placement></go>"
                         "</go></gos>");
        load("<gos/>");
        box = env->findTempl("/templs/ts/box")->instantiate(env->m_rootDir.get(), false);
        GameObject* label = box->findChild("label");
        text = label->getComponentOrWarn<CoTextRender>();
        spool = label->getComponentOrWarn<CoSpoolingText>();
        text->m_font = font;
        box->init();
    }

    void think(int passes, float dt = kSpoolDt)
    {
        for (int i = 0; i < passes; ++i)
            spool->think(dt);
    }

    StrongPtr<Font> font = testFont();
    StrongPtr<GameObject> box;
    CoTextRender* text = nullptr;
    CoSpoolingText* spool = nullptr;
};

} // namespace

TEST(CoSpoolingText, LineBreaks)
{
    // With the test font a five-letter word inks 49 units (four advances, then the last image's
    // offset and width) and advances 50; a space advances 10.
    // "hello " then "world" just overflows this line: 50 + 10 + 49 - 0.5.
    const float tight = 108.5f;
    struct Row {
        const char* name;
        float width;
        std::string input;
        std::string laidOut;
        int total;
    };
    const Row rows[] = {
        {"both fit", 1000, "hello world ", "hello world ", 12},
        {"no final space", 1000, "hello world", "hello world", 11},
        {"second word breaks", tight, "hello world ", "hello \nworld ", 13},
        // Without the reset at "\n" the last word would not fit after "hello hello".
        {"input line break", 112, "hello hello\nworld", "hello hello\nworld", 17},
        {"first word too wide", 48, "hello", "\nhello", 6},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SpoolBox box(r.width);
        box.spool->setText(r.input);
        EXPECT_EQ(goPosition(box.box->findDescendant("attachTextMax")).m[0] - 100, r.width);
        // The widths above are the renderer's font's measures.
        EXPECT_EQ(box.text->m_font->measure("hello", false).m[0], 49);
        EXPECT_EQ(box.text->m_font->measure("hello", true).m[0], 50);
        EXPECT_EQ(box.spool->m_text, r.laidOut);
        EXPECT_EQ(box.spool->m_total, r.total);
        EXPECT_EQ(box.spool->m_pos, 0);
    }
}

TEST(CoSpoolingText, EachLayoutLogsTheMarkers)
{
    SpoolBox box(250.5f);
    LogRecorder log("spool");
    box.spool->setText("a b");
    box.spool->setText("c");
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Vec2(100, 0) Vec2(350.5, 0)", "Vec2(100, 0) Vec2(350.5, 0)"}));
}

TEST(CoSpoolingText, RevealsAtTheTextSpeed)
{
    SpoolBox box(1000);
    box.spool->setText("abcdefghijklmnopqrstuvwxyz ");
    box.spool->m_textSpeed = 40;
    int revealed = 0;
    for (int think = 0; think < 30; ++think) {
        const int before = box.spool->m_pos;
        box.think(1);
        const int step = box.spool->m_pos - before;
        ASSERT_GE(step, 0);
        ASSERT_LE(step, 1);
        revealed += step;
        EXPECT_EQ(box.text->m_text, box.spool->m_text.substr(0, size_t(box.spool->m_pos)));
    }
    // Two thinks out of three, give or take the rounding of the sums.
    EXPECT_NEAR(revealed, 20, 1);
    EXPECT_FALSE(box.spool->m_done);
}

TEST(CoSpoolingText, MultiByteCharactersAreRevealedWhole)
{
    SpoolBox box(1000);
    box.spool->setText("a\xC3\xA9" "b\xE2\x82\xAC");
    EXPECT_EQ(box.spool->m_total, 4);
    box.spool->m_textSpeed = 61;
    const std::vector<int> positions = {1, 3, 4, 7};
    for (int expected : positions) {
        box.think(1);
        EXPECT_EQ(box.spool->m_pos, expected);
        const unsigned char next = static_cast<unsigned char>(box.spool->m_text.c_str()[box.spool->m_pos]);
        EXPECT_NE(next & 0xC0, 0x80) << "the shown prefix ends inside a character";
    }
    EXPECT_TRUE(box.spool->m_done);
}

TEST(CoSpoolingText, SpeedAndDone)
{
    SpoolBox box(1000);
    box.spool->setText("hello world ");
    LogRecorder log("spool");
    box.think(10);
    EXPECT_EQ(box.spool->m_pos, 0);
    EXPECT_FALSE(box.spool->m_done);
    EXPECT_EQ(box.text->m_text, "");
    box.spool->m_textSpeed = 40;
    box.think(3);
    EXPECT_FALSE(box.spool->m_done);
    box.spool->m_textSpeed = 800;
    box.think(1);
    EXPECT_TRUE(box.spool->m_done);
    EXPECT_EQ(box.spool->m_pos, 12);
    EXPECT_EQ(box.text->m_text, "hello world ");
    // Told once, as the text comes out whole: a press from then on moves on instead of hurrying.
    box.think(1);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"shown in full"}));

    // A new text types from its start again.
    box.spool->setText("again");
    EXPECT_FALSE(box.spool->m_done);
    EXPECT_EQ(box.spool->m_shown, 0.0f);
    box.think(1);
    EXPECT_TRUE(box.spool->m_done);
    EXPECT_EQ(box.text->m_text, "again");

    // No text: finished at the first think.
    SpoolBox empty(1000);
    empty.think(1);
    EXPECT_TRUE(empty.spool->m_done);
}

TEST(CoSpoolingText, BrokenUtf8NeverRevealsPastTheEnd)
{
    for (const std::string& input : {std::string("ab\xC3"), std::string("\xFF\xFE"), std::string("x\xF0\x9F")}) {
        SCOPED_TRACE(input);
        SpoolBox box(1000);
        box.spool->setText(input);
        box.spool->m_textSpeed = 800;
        box.think(3);
        EXPECT_LE(box.spool->m_pos, int(box.spool->m_text.size()));
        EXPECT_EQ(box.text->m_text, box.spool->m_text.substr(0, size_t(box.spool->m_pos)));
        EXPECT_TRUE(box.spool->m_done);
    }
}

TEST(CoSpoolingText, TemplateTextIsLaidOutAtStart)
{
    ErrorCapture errors;
    SpoolBox box(1000, "<text>hello world</text><textSpeed>60</textSpeed>");
    EXPECT_EQ(box.spool->m_text, "hello world");
    EXPECT_EQ(box.spool->m_total, 11);
    box.think(1);
    EXPECT_EQ(box.text->m_text, "h");
    EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.messages()[0] : std::string());
}
