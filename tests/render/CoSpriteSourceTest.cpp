/*
 * Tests a sprite source component, which plays animation requests on a game object and picks the
 * image to draw. The fixture writes a sprite with four animations and an objects file, then builds
 * an Env over the template folder. Each test finds an object by path, gets its CoSpriteSource,
 * queues requests with play and advances them with think. It then checks the drawn image by
 * pointer against the sprite's default image and the frames of an animation.
 */
#include "render/CoSpriteSource.h"

#include "core/CoAnimator.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "core/WoThinker.h"
#include "render/SpriteAnimMap.h"

#include "SpriteTestData.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

namespace {

// Every image is this one colour, so the tests tell frames apart by pointer, not by pixels.
const Rgba kBlue{0, 0, 255, 255};

// A walker sprite with four animations, and objects made from templates that show it.
class SpriteSourceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setTextureUploads(false); }

    void SetUp() override
    {
        SpriteFileData d;
        // The default image, shown when no animation plays or one has run past its end.
        d.image = data.frame(10, 10, kBlue);
        // Builds n frames, frame i being i by i pixels.
        auto frames = [this](int n) {
            std::vector<SpriteFileFrame> f;
            for (int i = 1; i <= n; ++i)
                f.push_back(data.frame(i, i, kBlue));
            return f;
        };
        // The values are end times, not durations: thinks of 0.1, 0.05 and 0.1 reach times 0.1,
        // 0.15 and 0.25, showing frames 0, 1 and 2.
        d.anims.push_back(SpriteTestData::anim("run", frames(3), {0.1f, 0.2f, 0.3f}, false));
        SpriteFileAnim spin = SpriteTestData::anim("spin", frames(2), {0.1f, 0.2f}, true);
        // At speed 2, two thinks of 0.25 reach time 1.0, this loop's length, so the request
        // finishes.
        spin.loopDuration = 1;
        d.anims.push_back(spin);
        SpriteFileAnim keep = SpriteTestData::anim("keep", frames(2), {0.1f, 0.2f}, false);
        // One think of 0.3 reaches its end and finishes the request, yet frame 1 stays shown
        // rather than the default image.
        keep.maintainLast = true;
        d.anims.push_back(keep);
        // Wraps at 0.3: time 0.35 shows frame 0 (0.05), then 0.45 shows frame 1 (0.15).
        d.anims.push_back(SpriteTestData::anim("loopy", frames(3), {0.1f, 0.2f, 0.3f}, true));
        tree.putSprite(kName, d);
        // The ghost names a sprite file that was never written, so it has no image at all.
        tree.putObjects("lvl/objects.xml", R"(<gos>
  <go name="walker"><placement /><spriteSource><sprite>/walk/walker.png</sprite></spriteSource></go>
  <go name="starter"><placement /><animator><startAnim>loopy</startAnim></animator>
    <spriteSource><sprite>/walk/walker.png</sprite></spriteSource></go>
  <go name="ghost"><placement /><spriteSource><sprite>/walk/nowhere.png</sprite></spriteSource></go>
</gos>)");
        StrongPtr<TemplDir> root(new TemplDir);
        root->open("/objects/");
        // Building the Env already runs the starter's animator, so its source holds a request
        // before any test starts.
        env = new Env(root);
    }

    CoSpriteSource* source(const char* name)
    {
        GameObject* go = env->findGo(std::string("/lvl/") + name);
        // Null when no object has that path.
        return go ? go->getComponentOrWarn<CoSpriteSource>() : nullptr;
    }
    Sprite* image() { return Sprite::find(kName); }
    // Needs the sprite to exist; it does not check for null.
    SpriteAnim* anim(const char* name) { return image()->m_animations->find(name); }
    // The frame of the animation shown, -1 for the default image, -2 for anything else.
    int shown(CoSpriteSource* s, const char* animName)
    {
        if (s->currentImage() == image())
            return -1;
        const auto& frames = anim(animName)->m_frames;
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i].get() == s->currentImage())
                return int(i);
        return -2;
    }
    // By default the request replaces the current one; with interrupt false it waits behind it.
    static StrongPtr<AnimPlayParams> request(const char* name, float speed = 1, bool interrupt = true)
    {
        StrongPtr<AnimPlayParams> r(new AnimPlayParams(name));
        r->speed = speed;
        r->interrupt = interrupt;
        return r;
    }

    static constexpr const char* kName = "/walk/walker.png";
    SpriteTestData data;
    RenderTestTree tree;
    StrongPtr<Env> env;
};

TEST_F(SpriteSourceTest, FramesFollowTheEndTimes)
{
    const struct {
        const char* anim;
        float speed;
        bool reverse, loopOverride, loop;
        std::vector<float> thinks;
        std::vector<int> frames; // after each think
        bool done;
    } cases[] = {
        {"run", 1, false, false, false, {0.1f, 0.05f, 0.1f}, {0, 1, 2}, false},
        {"run", 1, false, false, false, {0.35f}, {-1}, true},        // past its end: default image
        {"run", 1, false, true, true, {0.35f}, {0}, false},          // looped over: time 0.05
        {"loopy", 1, false, false, false, {0.35f, 0.1f}, {0, 1}, false},
        {"loopy", 1, false, true, false, {0.35f}, {-1}, true},       // a looping animation once
        {"run", 1, true, false, false, {0.0f, 0.25f}, {2, 0}, false}, // reversed: last frame first
        {"keep", 1, false, false, false, {0.3f}, {1}, true},         // the last frame stays
        {"run", 0, false, false, false, {1.0f, 5.0f}, {0, 0}, false}, // speed 0 freezes
        {"run", 2, false, false, false, {0.1f}, {1}, false},
        {"spin", 2, false, false, false, {0.25f, 0.25f}, {0, -1}, true}, // 1 s of loop at speed 2
    };
    for (const auto& c : cases) {
        // Rebuilds the Env so each case starts from a source with no request.
        SetUp();
        CoSpriteSource* s = source("walker");
        ASSERT_NE(s, nullptr);
        StrongPtr<AnimPlayParams> r = request(c.anim, c.speed);
        r->reverse = c.reverse;
        r->loopOverride = c.loopOverride;
        r->loop = c.loop;
        s->play(r.get());
        for (size_t i = 0; i < c.thinks.size(); ++i) {
            s->think(c.thinks[i]);
            EXPECT_EQ(shown(s, c.anim), c.frames[i]) << c.anim << " think " << i;
        }
        EXPECT_EQ(r->done, c.done) << c.anim;
        // A finished request is also dropped from the source.
        EXPECT_EQ(s->currentRequest() == nullptr, c.done) << c.anim;
    }
}

TEST_F(SpriteSourceTest, AnAnimationRunPastItsEndHandsItsTimeToTheNextRequest)
{
    CoSpriteSource* s = source("walker");
    // The second request runs at speed 2 and does not interrupt.
    StrongPtr<AnimPlayParams> run = request("run"), next = request("loopy", 2, false);
    s->play(run.get());
    s->play(next.get());
    EXPECT_EQ(s->currentRequest(), run.get()); // the second waits
    s->think(0.1f);
    EXPECT_EQ(s->currentRequest(), run.get());
    s->think(0.25f); // time 0.35: 0.05 over
    EXPECT_TRUE(run->done);
    EXPECT_EQ(s->currentRequest(), next.get());
    // The 0.05 left over from "run" is scaled by the next request's speed before it becomes that
    // request's time.
    EXPECT_NEAR(s->m_time, 0.1f, 1e-5f); // 0.05 times its speed 2
    EXPECT_EQ(shown(s, "loopy"), 0);
}

TEST_F(SpriteSourceTest, RequestsForMissingAnimationsAreDropped)
{
    CoSpriteSource* s = source("walker");
    s->play(request("run").get());
    s->think(0.15f);
    StrongPtr<AnimPlayParams> missing = request("fly");
    // The unknown name clears the running "run" as well, and the missing request is dropped
    // without being marked done.
    s->play(missing.get());
    EXPECT_EQ(s->currentRequest(), nullptr);
    EXPECT_FALSE(missing->done);
    EXPECT_EQ(s->currentImage(), image());
    EXPECT_FALSE(s->m_anim);
    EXPECT_TRUE(s->hasAnim("run"));
    EXPECT_FALSE(s->hasAnim("fly"));

    // A source without an image drops everything.
    ErrorCapture errors;
    CoSpriteSource* ghost = source("ghost");
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->currentImage(), nullptr);
    ghost->play(request("run").get());
    EXPECT_EQ(ghost->currentRequest(), nullptr);
    EXPECT_FALSE(ghost->hasAnim("run"));
    ghost->think(1);
    EXPECT_EQ(errors.count(), 0u);
}

TEST_F(SpriteSourceTest, TheAnimatorPlaysThroughTheSource)
{
    GameObject* go = env->findGo("/lvl/starter");
    ASSERT_NE(go, nullptr);
    auto* animator = go->getComponentOrWarn<CoAnimator>();
    auto* s = go->getComponentOrWarn<CoSpriteSource>();
    ASSERT_TRUE(animator && s);
    ASSERT_NE(s->currentRequest(), nullptr);
    EXPECT_EQ(s->currentRequest()->name, "loopy");
    // The animator's request is the source's own object, not a copy of it.
    EXPECT_EQ(animator->m_currentRequest(), s->currentRequest());
    EXPECT_TRUE(animator->m_hasAnim("spin"));
    // Goes through the source and, interrupting, replaces "loopy" at once.
    animator->m_play(request("spin").get());
    EXPECT_EQ(s->currentRequest()->name, "spin");
    // The source thinks with its environment, at order 1.
    env->m_woThinker->think(0.15f);
    // The ends of "spin" are 0.1 and 0.2, so time 0.15 shows frame 1.
    EXPECT_EQ(shown(s, "spin"), 1);
    // An object made from a template gets an animator of its own.
    EXPECT_TRUE(env->findGo("/lvl/walker")->hasComponent("animator"));
}

TEST_F(SpriteSourceTest, TheSpriteNameIsWrittenBackAsItWasGiven)
{
    for (const char* name : {"walker", "ghost"}) {
        GoTempl* t = env->findTempl(std::string("/lvl/") + name);
        ASSERT_NE(t, nullptr);
        TiXmlElement out("spriteSource");
        // The ghost's sprite never loaded, yet its path is still written as given.
        t->m_coTempls["spriteSource"]->write(&out);
        ASSERT_NE(out.FirstChildElement("sprite"), nullptr);
        EXPECT_STREQ(out.FirstChildElement("sprite")->GetText(),
                     std::string(name) == "walker" ? "/walk/walker.png" : "/walk/nowhere.png");
    }
}

} // namespace
