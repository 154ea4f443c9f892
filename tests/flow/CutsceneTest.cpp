#include "GameLevels.h"

#include "ai/CoSpoolingText.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "flow/CoCutscene.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "support/SoundSpy.h"
#include "swf/CoSwfRender.h"

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>

namespace {

constexpr float kDt = 0.25f;
const char* const kSwap = "FADE_IN | SWAP_IMAGE complete";

class CutsceneTest : public GameLevelsTest {
protected:
    CutsceneTest()
    {
        scripts("[twocutscene]\n=images:/pics/\n-one\nabcdefghijklmnopqrstuvwxyz0123\n-two\nabcdefghij\n"
                "[onecutscene]\n=images:/pics/\n=music:sea\n-one\nshort\n"
                "[emptycutscene]\n=music:x\n"
                "[nopicscutscene]\n=images:/nowhere/\n-one\nshort\n");
        stopMusic();
    }
    ~CutsceneTest() override { stopMusic(); }

    // The cutscene level, as the game object loads it, playing name + "cutscene".
    CoCutscene* play(const std::string& name, int index)
    {
        load();
        game()->playCutscene(name, index);
        EXPECT_EQ(game()->m_nextLevel, "/levels/cutscenes/base");
        CoGame::tick();
        m_cutscene = componentOf<CoCutscene>(g_currentEnv->findGo("/levels/cutscenes/base"));
        return m_cutscene;
    }
    static void key(int code)
    {
        onKeyDown(code);
        pollInput();
        onKeyUp(code);
        pollInput();
    }
    // Thinks until the cutscene logs the line; how many, or -1.
    int thinksUntil(const std::string& line, int max = 60)
    {
        size_t seen = m_log.texts().size();
        for (int i = 1; i <= max; ++i) {
            think(kDt);
            const auto texts = m_log.texts();
            for (; seen < texts.size(); ++seen)
                if (texts[seen] == line)
                    return i;
        }
        return -1;
    }
    float alpha(GameObject* go) const
    {
        CoSwfRender* render = componentOf<CoSwfRender>(go);
        return render ? render->m_colorScale.m[3] : -1.0f;
    }
    GameObject* fg() const { return m_cutscene->m_owner->findChild("fg"); }
    CoSpoolingText* caption() const
    {
        GameObject* label = m_cutscene->m_textBox ? m_cutscene->m_textBox->findChild("label") : nullptr;
        return componentOf<CoSpoolingText>(label);
    }
    // The log's texts with the presses' numbers, which count every press of the program, as N.
    static std::vector<std::string> numbered(std::vector<std::string> texts)
    {
        for (std::string& t : texts)
            t = std::regex_replace(t, std::regex("press [0-9]+"), "press N");
        return texts;
    }
    // e of a phase of length t with r left.
    static float ease(float r, float t) { return (std::cos((r / t + 1) * 3.1415925f) + 1) / 2; }

    LogRecorder m_log{"cutscene"};
    CoCutscene* m_cutscene = nullptr;
};

TEST_F(CutsceneTest, TwoBlocks)
{
    SoundSpy music({"cutscene"});
    ASSERT_NE(play("two", 0), nullptr);
    EXPECT_EQ(music.count("cutscene"), 1);
    EXPECT_EQ(m_cutscene->m_phase, CoCutscene::FADE_IN);
    ASSERT_TRUE(m_cutscene->m_nextImage);
    EXPECT_EQ(m_cutscene->m_nextImage->templName(), "one");

    // FADE_IN: 1.0 s, the overlay's alpha e from 1 to 0.
    think(kDt);
    EXPECT_FLOAT_EQ(alpha(fg()), ease(0.75f, 1.0f));
    EXPECT_EQ(thinksUntil(kSwap), 3);
    EXPECT_EQ(alpha(fg()), 0.0f);
    // DELAY_PRE_TEXT: one think.
    EXPECT_EQ(thinksUntil("DELAY_PRE_TEXT complete"), 1);
    EXPECT_EQ(m_cutscene->m_phase, CoCutscene::WAIT_TEXT);

    // The caption types at 40 characters a second; Enter raises that to 800.
    ASSERT_NE(caption(), nullptr);
    // Placed below the player, which was initialised long before: the box by its offset, the
    // caption by its own within the box, the picture on the player.
    EXPECT_EQ(goPosition(m_cutscene->m_textBox.get()), Vec2(960, 920));
    EXPECT_EQ(goPosition(caption()->m_owner), Vec2(200, 836));
    EXPECT_EQ(goPosition(m_cutscene->m_nextImage.get()), Vec2(960, 540));
    EXPECT_EQ(caption()->m_text, "abcdefghijklmnopqrstuvwxyz0123\n ");
    EXPECT_EQ(caption()->m_textSpeed, 40.0f);
    think(kDt);
    const float shown = caption()->m_shown;
    think(kDt);
    EXPECT_FLOAT_EQ(caption()->m_shown - shown, 10.0f);
    EXPECT_FALSE(caption()->m_done);
    key(13);
    EXPECT_EQ(caption()->m_textSpeed, 800.0f);
    const int hurried = thinksUntil("WAIT_TEXT complete");
    EXPECT_TRUE(hurried == 1 || hurried == 2) << hurried;
    EXPECT_TRUE(caption()->m_done);

    // DELAY_POST_TEXT: 5.0 s; then the swap to the next picture, which starts unseen.
    EXPECT_EQ(thinksUntil("DELAY_POST_TEXT complete"), 20);
    EXPECT_EQ(m_cutscene->m_phase, CoCutscene::SWAP_IMAGE);
    EXPECT_FALSE(m_cutscene->m_textBox);
    ASSERT_TRUE(m_cutscene->m_nextImage && m_cutscene->m_image);
    EXPECT_EQ(m_cutscene->m_nextImage->templName(), "two");
    EXPECT_EQ(componentOf<CoSwfRender>(m_cutscene->m_nextImage.get())->m_colorScale, Vec4(0, 0, 0, 0));
    think(kDt);
    EXPECT_FLOAT_EQ(alpha(m_cutscene->m_nextImage.get()), 1 - ease(0.75f, 1.0f));
    EXPECT_FLOAT_EQ(alpha(m_cutscene->m_image.get()), ease(0.75f, 1.0f));
    EXPECT_EQ(thinksUntil(kSwap), 3);

    // The second block: a press as soon as the caption is typed out comes too soon to read it (it
    // was made for the typing, a moment late) and is let go; once the caption has stood whole for
    // half a second, Enter ends the wait after it at once.
    EXPECT_EQ(thinksUntil("WAIT_TEXT complete"), 3);
    key(13);
    EXPECT_EQ(numbered(m_log.texts()).back(), "caption 2 of 2 kept: press N came too soon to read it");
    EXPECT_EQ(m_cutscene->m_phase, CoCutscene::DELAY_POST_TEXT);
    EXPECT_EQ(thinksUntil("caption 2 of 2 waits for a press"), 2);
    key(13);
    EXPECT_EQ(m_log.texts().back(), "DELAY_POST_TEXT complete");
    EXPECT_EQ(m_cutscene->m_phase, CoCutscene::FADE_OUT);
    EXPECT_TRUE(m_cutscene->m_textBox);
    EXPECT_EQ(thinksUntil("FADE_OUT complete"), 8);
    EXPECT_EQ(alpha(fg()), 1.0f);

    EXPECT_EQ(numbered(m_log.texts()),
              (std::vector<std::string>{kSwap, "DELAY_PRE_TEXT complete", "caption 1 of 2 shown",
                                        "caption 1 of 2 hurried by press N", "WAIT_TEXT complete",
                                        "caption 1 of 2 waits for a press", "caption 1 of 2 ended by its reading time",
                                        "DELAY_POST_TEXT complete", kSwap, "DELAY_PRE_TEXT complete",
                                        "caption 2 of 2 shown", "WAIT_TEXT complete",
                                        "caption 2 of 2 kept: press N came too soon to read it",
                                        "caption 2 of 2 waits for a press", "caption 2 of 2 ended by press N",
                                        "DELAY_POST_TEXT complete", "FADE_OUT complete", "endCutscene"}));
    // The level it belongs to follows, without its cutscene.
    EXPECT_EQ(game()->m_nextLevel, levelPath("01_alpha") + "/level");
}

TEST_F(CutsceneTest, OneBlockKeepsItsCaptionAndEndsInTheLevelSelect)
{
    SoundSpy music({"cutscene", "sea"});
    ASSERT_NE(play("one", -1), nullptr);
    EXPECT_EQ(music.count("sea"), 1);
    EXPECT_EQ(music.count("cutscene"), 0);
    EXPECT_EQ(thinksUntil("DELAY_POST_TEXT complete"), 4 + 1 + 1 + 20);
    EXPECT_EQ(m_cutscene->m_phase, CoCutscene::FADE_OUT);
    StrongPtr<GameObject> box = m_cutscene->m_textBox;
    ASSERT_TRUE(box);
    EXPECT_EQ(thinksUntil("FADE_OUT complete"), 8);
    EXPECT_FALSE(box->isDestroyed());
    const std::vector<std::string> lines = m_log.texts();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(kSwap)), 1);
    EXPECT_EQ(game()->m_nextLevel, "/levels/levelSelectMenu");
}

TEST_F(CutsceneTest, EscFadesOutFromAnyPhaseButTheFadeOut)
{
    for (int phase : {CoCutscene::FADE_IN, CoCutscene::WAIT_TEXT, CoCutscene::DELAY_POST_TEXT, CoCutscene::SWAP_IMAGE,
                      CoCutscene::FADE_OUT}) {
        SCOPED_TRACE(phase);
        ASSERT_NE(play("two", 0), nullptr);
        for (int i = 0; i < 100 && m_cutscene->m_phase != phase; ++i)
            think(kDt);
        ASSERT_EQ(m_cutscene->m_phase, phase);
        think(kDt);
        ASSERT_EQ(m_cutscene->m_phase, phase);
        const bool hadImage = bool(m_cutscene->m_nextImage);
        const float timer = m_cutscene->m_timer;
        key(27);
        EXPECT_EQ(m_cutscene->m_phase, CoCutscene::FADE_OUT);
        if (phase == CoCutscene::FADE_OUT) {
            EXPECT_EQ(m_cutscene->m_timer, timer);
            EXPECT_TRUE(m_cutscene->m_textBox);
            continue;
        }
        EXPECT_EQ(m_cutscene->m_timer, 2.0f);
        EXPECT_EQ(m_cutscene->m_phaseTime, 2.0f);
        EXPECT_FALSE(m_cutscene->m_textBox);
        // The pictures stay under the closing overlay.
        EXPECT_EQ(bool(m_cutscene->m_nextImage), hadImage);
        EXPECT_EQ(thinksUntil("FADE_OUT complete"), 8);
    }
}

TEST_F(CutsceneTest, MissingPartsAreReportedAndSkipped)
{
    const struct {
        const char* what;
        std::function<void()> setUp;
        const char* script;
        const char* report; // "" for none
        int thinks;         // at most, to the end, the wait after the caption skipped as soon as it
                            // can be (half a second after the caption stands whole); 0: at once
    } cases[] = {
        {"no script", [] {}, "missing", "missingcutscene", 0},
        {"no block", [] {}, "empty", "", 0},
        {"no overlay", [this] { cutsceneLevel("", false); }, "one", "fg", 4 + 1 + 2 + 2 + 8},
        {"no picture", [] {}, "nopics", "/nowhere/one", 4 + 1 + 2 + 2 + 8},
        {"no text box",
         [this] { std::filesystem::remove(tree.dir() + "/proj/bin/data/objects/swf/cutscenes/textBox.xml"); },
         "one", "exports cutscenes/textBox", 4 + 1 + 1 + 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cutsceneLevel("");
        c.setUp();
        load("/levels/cutscenes/base");
        m_cutscene = componentOf<CoCutscene>(g_currentEnv->findGo("/levels/cutscenes/base"));
        ASSERT_NE(m_cutscene, nullptr);
        m_log.clear();
        ErrorCapture errors;
        m_cutscene->play(c.script, -1);
        int thinks = 0;
        for (; thinks < 100 && game()->m_nextLevel.empty(); ++thinks) {
            think(kDt);
            if (m_cutscene->m_phase == CoCutscene::DELAY_POST_TEXT)
                m_cutscene->onAdvancePressed();
        }
        if (c.thinks == 0) {
            EXPECT_EQ(thinks, 0);
        } else {
            EXPECT_LE(thinks, c.thinks);
        }
        EXPECT_EQ(game()->m_nextLevel, "/levels/levelSelectMenu");
        EXPECT_EQ(m_log.texts().back(), "endCutscene");
        EXPECT_EQ(errors.count(), *c.report ? 1u : 0u);
        if (*c.report) {
            EXPECT_TRUE(errors.contains(c.report)) << (errors.count() ? errors.messages()[0] : "");
        }
    }
}

} // namespace
