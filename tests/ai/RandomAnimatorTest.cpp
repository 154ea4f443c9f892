/*
 * Tests CoRandomAnimator, which queues an animation drawn from its list on the object's CoAnimator
 * each time the current request is over. Each pick plays a looping animation once. The fixture
 * writes a sprite with two 0.6 s animations and four objects that differ in their lists and start
 * animation, then builds an Env over that tree. Time advances by calling the world thinker in 0.1
 * s steps, and requests are read and replaced through the animator's m_currentRequest and m_play.
 */
#include "ai/CoRandomAnimator.h"
#include "core/CoAnimator.h"
#include "core/Env.h"
#include "core/TemplDir.h"
#include "core/WoThinker.h"
#include "os/Random.h"
#include "render/CoSpriteSource.h"
#include "render/Texture.h"

#include "render/SpriteTestData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// All frames are filled with this colour.
const Rgba kGreen{0, 255, 0, 255};

// A sprite with a looping animation "loopy" and a plain one "run", each 0.6 s long, and objects
// whose random animators pick from them.
class RandomAnimatorTest : public ::testing::Test {
protected:
    // Texture uploads are turned off once for the whole suite.
    static void SetUpTestSuite() { setTextureUploads(false); }

    void SetUp() override
    {
        SpriteFileData d;
        d.image = data.frame(10, 10, kGreen);
        // Frame i is i by i pixels, so the frames of an animation differ in size.
        auto frames = [this](int n) {
            std::vector<SpriteFileFrame> f;
            for (int i = 1; i <= n; ++i)
                f.push_back(data.frame(i, i, kGreen));
            return f;
        };
        // Frame end times 0.2, 0.4 and 0.6 make each animation 0.6 s long; loopy loops and run
        // does not.
        d.anims.push_back(SpriteTestData::anim("loopy", frames(3), {0.2f, 0.4f, 0.6f}, true));
        d.anims.push_back(SpriteTestData::anim("run", frames(3), {0.2f, 0.4f, 0.6f}, false));
        tree.putSprite("/fidget/fidget.png", d);
        tree.putObjects("lvl/objects.xml", R"(<gos>
  <go name="loopOnly"><placement /><spriteSource><sprite>/fidget/fidget.png</sprite></spriteSource>
    <randomAnimator><animNames><entry>loopy</entry></animNames></randomAnimator></go>
  <go name="two"><placement /><spriteSource><sprite>/fidget/fidget.png</sprite></spriteSource>
    <animator><startAnim>run</startAnim></animator>
    <randomAnimator><animNames><entry>loopy</entry><entry>run</entry></animNames></randomAnimator></go>
  <go name="unknown"><placement /><spriteSource><sprite>/fidget/fidget.png</sprite></spriteSource>
    <randomAnimator><animNames><entry>noSuchAnim</entry></animNames></randomAnimator></go>
  <go name="none"><placement /><spriteSource><sprite>/fidget/fidget.png</sprite></spriteSource>
    <randomAnimator /></go>
</gos>)");
        StrongPtr<TemplDir> root(new TemplDir);
        root->open("/objects/");
        // Creating the Env loads the objects, so the start pick has already been made by the time
        // a test runs.
        env = new Env(root);
    }

    GameObject* go(const char* name) { return env->findGo(std::string("/lvl/") + name); }
    static CoAnimator* animator(GameObject* g) { return g->getComponentOrWarn<CoAnimator>(); }
    // Each pass is 0.1 s, so six passes make one animation's length.
    void think(int passes)
    {
        for (int i = 0; i < passes; ++i)
            env->m_woThinker->think(0.1f);
    }

    SpriteTestData data;
    RenderTestTree tree;
    StrongPtr<Env> env;
};

} // namespace

TEST_F(RandomAnimatorTest, ALoopingAnimationIsPlayedOncePerPick)
{
    GameObject* g = go("loopOnly");
    ASSERT_NE(g, nullptr);
    AnimPlayParams* first = animator(g)->m_currentRequest();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "loopy");
    // A pick sets loopOverride with loop false, so the looping "loopy" ends after one play.
    EXPECT_TRUE(first->loopOverride);
    EXPECT_FALSE(first->loop);
    StrongPtr<AnimPlayParams> hold(first);
    // 0.6 s of animation: it ends and the same pass queues the next pick.
    think(7);
    EXPECT_TRUE(hold->done);
    AnimPlayParams* second = animator(g)->m_currentRequest();
    ASSERT_NE(second, nullptr);
    // hold keeps the first request alive, so a new request cannot reuse its address.
    EXPECT_NE(second, hold.get());
    EXPECT_EQ(second->name, "loopy");
}

TEST_F(RandomAnimatorTest, PicksReplaceTheStartAnimationAndComeFromTheList)
{
    GameObject* g = go("two");
    // The start hook's pick replaced "run" from the animator's start, whatever it drew: only a
    // pick overrides the loop setting.
    AnimPlayParams* first = animator(g)->m_currentRequest();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->loopOverride);
    std::vector<std::string> picked;
    // Holding the last request keeps its memory from going to the next one, so a new request is
    // always a new address.
    StrongPtr<AnimPlayParams> last;
    // 200 passes of 0.1 s make 20 s, about 33 picks of 0.6 s.
    for (int pass = 0; pass < 200; ++pass) {
        AnimPlayParams* now = animator(g)->m_currentRequest();
        ASSERT_NE(now, nullptr);
        if (now != last.get()) {
            EXPECT_TRUE(now->loopOverride) << "pass " << pass;
            picked.push_back(now->name);
        }
        last = now;
        think(1);
    }
    // 20 s of 0.6 s animations.
    EXPECT_GT(picked.size(), 25u);
    bool sawLoopy = false, sawRun = false;
    for (const std::string& name : picked) {
        EXPECT_TRUE(name == "loopy" || name == "run") << name;
        sawLoopy |= name == "loopy";
        sawRun |= name == "run";
    }
    EXPECT_TRUE(sawLoopy && sawRun);
}

TEST_F(RandomAnimatorTest, AnotherRequestHoldsThePicksOff)
{
    GameObject* g = go("loopOnly");
    StrongPtr<AnimPlayParams> other(new AnimPlayParams("run"));
    // other interrupts, and queued has interrupt false, so it waits behind other.
    animator(g)->m_play(other.get());
    StrongPtr<AnimPlayParams> queued(new AnimPlayParams("run"));
    queued->interrupt = false;
    animator(g)->m_play(queued.get());
    // After 0.5 s other is still playing; after 1.1 s it is done and queued runs; after 1.7 s
    // queued is done and a pick follows.
    think(5);
    EXPECT_EQ(animator(g)->m_currentRequest(), other.get());
    think(6);
    EXPECT_TRUE(other->done);
    EXPECT_EQ(animator(g)->m_currentRequest(), queued.get());
    think(6);
    EXPECT_TRUE(queued->done);
    AnimPlayParams* pick = animator(g)->m_currentRequest();
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->name, "loopy");
}

TEST_F(RandomAnimatorTest, UnknownNamesArePassedOnAndNoNamesQueueNothing)
{
    CoAnimator* a = animator(go("unknown"));
    std::vector<std::string> played;
    auto forward = a->m_play;
    // m_play is wrapped to record each name before passing the request on.
    a->m_play = [&played, forward](AnimPlayParams* r) {
        played.push_back(r->name);
        forward(r);
    };
    think(2);
    ASSERT_FALSE(played.empty());
    // A name the sprite does not have is still handed to the animator.
    EXPECT_EQ(played.front(), "noSuchAnim");

    CoAnimator* idle = animator(go("none"));
    int plays = 0;
    // An empty name list queues nothing, and no request ever becomes current.
    idle->m_play = [&plays](AnimPlayParams*) { ++plays; };
    think(3);
    EXPECT_EQ(plays, 0);
    EXPECT_EQ(idle->m_currentRequest(), nullptr);
}
