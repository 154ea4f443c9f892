// Animation requests played by "swfSource" through the object's animator.
#include "Probes.h"

#include "core/AnimPlay.h"
#include "core/CoAnimator.h"
#include "core/GoTempl.h"
#include "core/WoThinker.h"
#include "swf/CoSwfSource.h"
#include "swf/SwfSprite.h"
#include "support/SwfSpriteStub.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace {

// Builds a request for the named animation: replace sets interrupt, so it cuts in ahead of
// whatever is queued; once sets loopOverride, which in these tests makes it play a single time and
// then be marked done, while the default loops.
AnimPlay request(const std::string& name, bool replace = true, bool once = false)
{
    AnimPlay r(name);
    r->interrupt = replace;
    r->loopOverride = once;
    return r;
}

} // namespace

// The sprite /srcTest/hero has the animations run (10 frames) and jump (6 frames).
class CoSwfSourceTest : public ::testing::Test {
protected:
    // Registers a hero sprite with a 10-frame run and a 6-frame jump under "/srcTest/hero" in the
    // shared sprite map, so a swfSource naming that path finds it; the destructor erases the entry
    // so no other test sees it.
    CoSwfSourceTest()
    {
        StrongPtr<SwfSprite> hero = makeSwfSprite("/srcTest/hero", 1);
        hero->m_anims["run"] = makeSwfSprite("/srcTest/hero_run", 10);
        hero->m_anims["jump"] = makeSwfSprite("/srcTest/hero_jump", 6);
        swfSpriteMap()["/srcTest/hero"] = hero;
    }
    ~CoSwfSourceTest() override { swfSpriteMap().erase("/srcTest/hero"); }

    // An initialised object with the hero as its SWF art; the animator at the given speed.
    void make(const std::string& sprite = "/srcTest/hero", float speed = 1)
    {
        // The template is built as XML text; std::to_string gives speed as "1.000000", which the
        // animator reads as its playback rate.
        doc.Parse(("<go><animator><speed>" + std::to_string(speed) + "</speed></animator><swfSource><sprite>" + sprite +
                   "</sprite></swfSource></go>")
                      .c_str());
        templ = new GoTempl(nullptr, doc.RootElement());
        go = templ->instantiate(env->m_rootDir.get(), true);
        animator = go->getComponentOrWarn<CoAnimator>("animator");
        source = go->getComponentOrWarn<CoSwfSource>("swfSource");
        ASSERT_TRUE(animator && source);
    }
    // Only the raw pointer goes to the animator; each test's AnimPlay handle keeps the request
    // alive for the checks that follow.
    void play(const AnimPlay& r) { animator->m_play(r.get()); }
    void think(float dt) { env->m_woThinker->think(dt); }
    SwfSprite* anim(const std::string& name) { return source->m_sprite->m_anims[name].get(); }

    // Declared first so the environment exists before make() instantiates into its root folder and
    // before any think() call.
    StrongPtr<Env> env = makeTestEnv();
    TiXmlDocument doc;
    StrongPtr<GoTempl> templ;
    StrongPtr<GameObject> go;
    CoAnimator* animator = nullptr;
    CoSwfSource* source = nullptr;
};

// A looping request that replaces never finishes, so the two waiting requests behind it stay
// queued through 30 ticks (3 seconds) and none of them is ever marked done.
TEST_F(CoSwfSourceTest, LoopingRequestHoldsTheQueueUntilAReplacingOne)
{
    make();
    AnimPlay looping = request("run");
    AnimPlay first = request("jump", false), second = request("run", false, true);
    play(looping);
    play(first);
    play(second);
    for (int i = 0; i < 30; ++i)
        think(0.1f);
    EXPECT_EQ(animator->m_currentRequest(), looping.get());
    for (const AnimPlay* r : {&looping, &first, &second})
        EXPECT_FALSE((*r)->done);
    EXPECT_EQ(source->m_anim.get(), anim("run"));

    // A replacing request drops them all, none marked done, and plays from its first frame.
    AnimPlay cut = request("jump");
    play(cut);
    EXPECT_EQ(animator->m_currentRequest(), cut.get());
    // Only the new request is left in the queue.
    EXPECT_EQ(source->m_queue.size(), 1u);
    EXPECT_FALSE(first->done);
    EXPECT_EQ(source->currentFrame(), 0);
}

// At 60 frames per second, 0.15 s is 9 frames, inside the 10-frame run. A further 0.02 s brings it
// to 10.2 frames, past the end, so the next request starts.
TEST_F(CoSwfSourceTest, PlayOnceEndsAfterItsFramesAndTheNextStartsAtZero)
{
    make();
    AnimPlay once = request("run", true, true);
    AnimPlay next = request("jump", false);
    play(once);
    play(next);
    // Ten frames at 60 per second: still playing at 9 frames, done past 10.
    think(0.15f);
    EXPECT_FALSE(once->done);
    EXPECT_EQ(source->currentFrame(), 9);
    think(0.02f);
    EXPECT_TRUE(once->done);
    EXPECT_EQ(animator->m_finishedAnim, "run");
    EXPECT_EQ(animator->m_currentRequest(), next.get());
    EXPECT_EQ(source->m_anim.get(), anim("jump"));
    EXPECT_EQ(source->m_animPos, 0.0f);
}

// 0.5 s is 30 frames, three times the run's 10. The animation is held on its last frame, 9, and
// not wrapped, and the request is released.
TEST_F(CoSwfSourceTest, FinishedAnimationStaysOnItsLastFrame)
{
    make();
    AnimPlay once = request("run", true, true);
    play(once);
    think(0.5f);
    EXPECT_TRUE(once->done);
    EXPECT_EQ(animator->m_currentRequest(), nullptr);
    EXPECT_EQ(source->m_anim.get(), anim("run"));
    EXPECT_EQ(source->currentFrame(), 9);
    think(0.5f);
    EXPECT_EQ(source->currentFrame(), 9);
    // With nothing queued, a waiting request starts at once.
    AnimPlay later = request("jump", false);
    play(later);
    EXPECT_EQ(animator->m_currentRequest(), later.get());
    EXPECT_EQ(source->m_anim.get(), anim("jump"));
    EXPECT_EQ(source->currentFrame(), 0);
}

// An animation the sprite lacks is marked done as soon as it is played and never becomes current,
// so it does not block the request behind it.
TEST_F(CoSwfSourceTest, UnknownNamesAreDoneAtOnce)
{
    make();
    AnimPlay missing = request("fly");
    play(missing);
    EXPECT_TRUE(missing->done);
    EXPECT_EQ(animator->m_currentRequest(), nullptr);
    EXPECT_EQ(source->m_anim, nullptr);
    EXPECT_FALSE(animator->m_hasAnim("fly"));
    EXPECT_TRUE(animator->m_hasAnim("jump"));

    AnimPlay behind = request("jump", false);
    play(behind);
    EXPECT_EQ(animator->m_currentRequest(), behind.get());
}

TEST_F(CoSwfSourceTest, ReverseFrames)
{
    make();
    AnimPlay back = request("jump", true, true);
    back->reverse = true;
    play(back);
    // The six-frame jump played backwards: the cases fit frame = 6 − ceil(pos), held to 0..5. For
    // example, 1.5 rounds up to 2 and gives frame 4; 5 gives 1; 5.5 rounds up to 6 and gives 0.
    const struct {
        float pos;
        int frame;
    } cases[] = {{0, 5}, {0.9f, 5}, {1.5f, 4}, {5, 1}, {5.5f, 0}, {6, 0}};
    for (const auto& c : cases) {
        source->m_animPos = c.pos;
        EXPECT_EQ(source->currentFrame(), c.frame) << c.pos;
    }
}

// At animator speed 0, five seconds of ticks leave the position at 0, so a play-once request never
// finishes.
TEST_F(CoSwfSourceTest, AnimatorSpeedZeroAdvancesNothing)
{
    make("/srcTest/hero", 0);
    AnimPlay once = request("run", true, true);
    play(once);
    think(5);
    EXPECT_EQ(source->m_animPos, 0.0f);
    EXPECT_FALSE(once->done);
}

// No sprite is registered at this path, so m_sprite stays null. The request becomes current but
// never advances or finishes, and the frame reads as 0.
TEST_F(CoSwfSourceTest, WithoutASpriteRequestsWaitAndNothingPlays)
{
    make("/srcTest/nothing");
    EXPECT_EQ(source->m_sprite, nullptr);
    EXPECT_FALSE(animator->m_hasAnim("run"));
    AnimPlay r = request("run", true, true);
    play(r);
    think(1);
    EXPECT_EQ(animator->m_currentRequest(), r.get());
    EXPECT_FALSE(r->done);
    EXPECT_EQ(source->currentFrame(), 0);
}
