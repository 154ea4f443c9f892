/*
 * Tests CoAnimator driven by an SWF source: which animation is requested at start, how queued play
 * requests run in order, how an interrupting request takes over, and how looping, reversing and
 * speed move the source's frame. The fixture registers the sprite "/animTest/hero" in the
 * process-wide sprite map and erases it again on teardown. make parses an object element, keeps
 * the document and template in the fixture, and instantiates the object under the test
 * environment's root directory. think advances the environment's thinker by the given seconds.
 */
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

// An object with an animator driven by an SWF source whose sprite has the animations run (10
// frames), jump (6 frames) and empty (no frames).
class CoAnimatorTest : public ::testing::Test {
protected:
    // The sprite must be in the map before any object is made, so that the swfSource element can
    // find it by path.
    CoAnimatorTest()
    {
        StrongPtr<SwfSprite> hero = makeSwfSprite("/animTest/hero", 1);
        hero->m_anims["run"] = makeSwfSprite("/animTest/hero_run", 10);
        hero->m_anims["jump"] = makeSwfSprite("/animTest/hero_jump", 6);
        hero->m_anims["empty"] = makeSwfSprite("/animTest/hero_empty", 0);
        swfSpriteMap()["/animTest/hero"] = hero;
    }
    // The map is process-wide, so the entry is erased to keep it from reaching other tests.
    ~CoAnimatorTest() override { swfSpriteMap().erase("/animTest/hero"); }

    // An object made from a "go" element, initialised.
    StrongPtr<GameObject> make(const std::string& xml)
    {
        // The document and template are stored in the fixture, so they live as long as the objects
        // made from them.
        docs.emplace_back(new TiXmlDocument);
        docs.back()->Parse(xml.c_str());
        templs.emplace_back(new GoTempl(nullptr, docs.back()->RootElement()));
        return templs.back()->instantiate(env->m_rootDir.get(), true);
    }
    void think(float dt) { env->m_woThinker->think(dt); }

    // Members are destroyed in reverse order, so the templates go first, then the documents, and
    // the environment last.
    StrongPtr<Env> env = makeTestEnv();
    std::vector<std::unique_ptr<TiXmlDocument>> docs;
    std::vector<StrongPtr<GoTempl>> templs;
};

TEST_F(CoAnimatorTest, StartRequestsTheStartOrDefaultAnimation)
{
    StrongPtr<GameObject> idle = make("<go><animator><defaultAnim>run</defaultAnim></animator>"
                                      "<swfSource><sprite>/animTest/hero</sprite></swfSource></go>");
    auto* animator = idle->getComponentOrWarn<CoAnimator>("animator");
    ASSERT_NE(animator, nullptr);
    // Without a startAnim, the defaultAnim becomes the start animation and is requested at once.
    EXPECT_EQ(animator->m_startAnim, "run");
    ASSERT_NE(animator->m_currentRequest(), nullptr);
    EXPECT_EQ(animator->m_currentRequest()->name, "run");
    EXPECT_TRUE(animator->m_hasAnim("jump"));
    EXPECT_FALSE(animator->m_hasAnim("fly"));

    StrongPtr<GameObject> both = make("<go><animator><startAnim>jump</startAnim><defaultAnim>run</defaultAnim>"
                                      "</animator><swfSource><sprite>/animTest/hero</sprite></swfSource></go>");
    // When both are given, startAnim wins.
    EXPECT_EQ(both->getComponentOrWarn<CoAnimator>("animator")->m_currentRequest()->name, "jump");

    // The source's installer made the animator of an object that had none; it asks for nothing.
    StrongPtr<GameObject> plain = make("<go><swfSource><sprite>/animTest/hero</sprite></swfSource></go>");
    auto* made = plain->getComponentOrWarn<CoAnimator>("animator");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_currentRequest(), nullptr);

    // Without a source, requests go nowhere.
    StrongPtr<GameObject> lone = make("<go><animator><startAnim>run</startAnim></animator></go>");
    auto* unconnected = lone->getComponentOrWarn<CoAnimator>("animator");
    // The animator has no source here, so play leaves no current request and no animation is
    // known.
    AnimPlay request("run");
    unconnected->m_play(request.get());
    EXPECT_EQ(unconnected->m_currentRequest(), nullptr);
    EXPECT_FALSE(unconnected->m_hasAnim("run"));
}

TEST_F(CoAnimatorTest, PlaysItsQueueInOrder)
{
    StrongPtr<GameObject> o = make("<go><swfSource><sprite>/animTest/hero</sprite></swfSource></go>");
    auto* animator = o->getComponentOrWarn<CoAnimator>("animator");
    auto* source = o->getComponentOrWarn<CoSwfSource>("swfSource");
    ASSERT_TRUE(animator && source);

    // Set this way, run plays through once and finishes, as the checks after think show.
    AnimPlay run("run");
    run->loopOverride = true;
    AnimPlay missing("fly");
    missing->interrupt = false;
    AnimPlay jump("jump");
    jump->interrupt = false;
    jump->loopOverride = true;
    animator->m_play(run.get());
    animator->m_play(missing.get());
    animator->m_play(jump.get());
    EXPECT_EQ(animator->m_currentRequest(), run.get());

    // Ten frames at 60 per second: run is done after 1/6 second, then the missing name is
    // dropped as done and jump starts from its first frame.
    think(0.1f);
    // 0.1 s at 60 frames per second is 6 frame steps from frame 0.
    EXPECT_EQ(source->currentFrame(), 6);
    // After 0.2 s in total, run's ten frames have passed. Time left over is not carried into jump,
    // which starts on frame 0.
    think(0.1f);
    EXPECT_TRUE(run->done);
    EXPECT_TRUE(missing->done);
    EXPECT_EQ(animator->m_currentRequest(), jump.get());
    EXPECT_EQ(source->m_anim, source->m_sprite->m_anims["jump"]);
    EXPECT_EQ(source->currentFrame(), 0);
    think(0.05f);
    // 0.05 s is 3 frame steps.
    EXPECT_EQ(source->currentFrame(), 3);
    think(0.1f);
    // A further 0.1 s passes jump's six frames; the queue is empty, and the source stays on the
    // last frame.
    EXPECT_TRUE(jump->done);
    EXPECT_EQ(animator->m_currentRequest(), nullptr);
    // The finished animation stays on its last frame.
    EXPECT_EQ(source->currentFrame(), 5);
}

TEST_F(CoAnimatorTest, InterruptingDropsTheQueueAndLoopingRunsOn)
{
    // speed 2 doubles the frame rate: 0.1 s × 60 × 2 = 12 steps, which wraps to frame 2 of run's
    // 10.
    StrongPtr<GameObject> o = make("<go><animator><speed>2</speed></animator>"
                                   "<swfSource><sprite>/animTest/hero</sprite></swfSource></go>");
    auto* animator = o->getComponentOrWarn<CoAnimator>("animator");
    auto* source = o->getComponentOrWarn<CoSwfSource>("swfSource");

    AnimPlay looping("run");
    AnimPlay waiting("jump");
    waiting->interrupt = false;
    animator->m_play(looping.get());
    animator->m_play(waiting.get());
    // Loops by default, at the animator's speed 2: 12 frames wrap to 2.
    think(0.1f);
    EXPECT_EQ(source->currentFrame(), 2);
    // A looping animation never finishes, so the waiting request never starts.
    think(1.0f);
    EXPECT_FALSE(looping->done);
    EXPECT_EQ(animator->m_currentRequest(), looping.get());

    AnimPlay backwards("jump");
    backwards->reverse = true;
    backwards->loopOverride = true;
    // A request that interrupts by default replaces the current one at once. Neither the dropped
    // nor the queued request is marked done.
    animator->m_play(backwards.get());
    EXPECT_FALSE(looping->done);
    EXPECT_FALSE(waiting->done);
    EXPECT_EQ(animator->m_currentRequest(), backwards.get());
    // Reversed, it starts on the last of jump's six frames.
    EXPECT_EQ(source->currentFrame(), 5);
    think(0.02f);
    // 0.02 s × 60 × 2 = 2.4 steps; it moves back two whole frames, from 5 to 3.
    EXPECT_EQ(source->currentFrame(), 3);

    // An animation without frames ends at once.
    AnimPlay empty("empty");
    empty->loopOverride = true;
    animator->m_play(empty.get());
    think(0.01f);
    EXPECT_TRUE(empty->done);
    EXPECT_EQ(animator->m_currentRequest(), nullptr);
}
