/*
 * Tests CoTransformAttach, which makes an object's placement follow a target's transform combined
 * with an offset. The attached object dies with its target unless it is set to detach, and a new
 * target ends the old subscriptions. Template-built chains and cycles are checked through
 * AttachTemplates. rotated90At builds a 90° rotation with a translation, and position reads the
 * translation from m[6] and m[7]. The fixture makes a target and an attached object that are not
 * yet started, and kills everything on teardown.
 */
#include "Probes.h"
#include "TemplTestTree.h"

#include "core/CoPlacement.h"
#include "core/CoTransformAttach.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

namespace {

// For a 90° rotation, cos is 0 and sin is 1 in m[0..4]; m[6] and m[7] hold the translation.
Mat3 rotated90At(float x, float y)
{
    Mat3 m = Mat3::identity();
    m.m[0] = 0, m.m[1] = 1, m.m[3] = -1, m.m[4] = 0, m.m[6] = x, m.m[7] = y;
    return m;
}

Vec2 position(GameObject* go)
{
    const Mat3& m = go->getPlacement()->m_transform;
    return Vec2(m.m[6], m.m[7]);
}

} // namespace

// Objects built by hand: a target and an attached object, neither initialised yet.
class CoTransformAttachTest : public ::testing::Test {
protected:
    CoTransformAttachTest()
    {
        target = makeGo(env.get(), {"placement"});
        attached = makeGo(env.get(), {"placement", "transformAttach"});
        attach = attached->getComponentOrWarn<CoTransformAttach>("transformAttach");
    }
    // As at a level change: killing ends the subscriptions that tie the objects to each other.
    ~CoTransformAttachTest() override { env->killAll(); }

    StrongPtr<Env> env = makeTestEnv();
    StrongPtr<GameObject> target;
    StrongPtr<GameObject> attached;
    CoTransformAttach* attach = nullptr;
};

TEST_F(CoTransformAttachTest, FollowsTheTargetWithItsOffset)
{
    // These setters only store their values until the objects are started.
    attach->setTargetGo(target);
    attach->setOffset(makeTranslation(Vec2(10, 0)));
    // Before start the setters only store.
    EXPECT_EQ(position(attached.get()), Vec2(0, 0));
    target->init();
    attached->init();
    EXPECT_EQ(position(attached.get()), Vec2(10, 0));

    // The offset (10, 0) rotated by 90° becomes (0, 10), so the attached object sits at (100, 60)
    // and takes the target's rotation, m[1] = 1.
    target->getPlacement()->setTransform(rotated90At(100, 50));
    const Mat3& m = attached->getPlacement()->m_transform;
    EXPECT_EQ(Vec2(m.m[6], m.m[7]), Vec2(100, 60));
    EXPECT_EQ(m.m[1], 1);

    // noAngle keeps the object's own axes.
    attached->getPlacement()->setTransform(Mat3::identity());
    attach->m_noAngle = true;
    target->getPlacement()->setTransform(rotated90At(100, 50));
    EXPECT_EQ(attached->getPlacement()->m_transform, makeTranslation(Vec2(100, 60)));

    // layerOnly never moves it.
    attach->m_layerOnly = true;
    target->getPlacement()->setTransform(makeTranslation(Vec2(-5, -5)));
    EXPECT_EQ(position(attached.get()), Vec2(100, 60));
}

TEST_F(CoTransformAttachTest, KillingTheTargetKillsTheAttachedObjectUnlessItDetaches)
{
    attach->setTargetGo(target);
    target->init();
    attached->init();
    target->kill();
    EXPECT_TRUE(attached->isDestroyed());

    StrongPtr<GameObject> second = makeGo(env.get(), {"placement"});
    StrongPtr<GameObject> stays = makeGo(env.get(), {"placement", "transformAttach"});
    auto* detaching = stays->getComponentOrWarn<CoTransformAttach>("transformAttach");
    // With detachOnDestroy, the object survives the kill and keeps the last position it followed,
    // (3, 4).
    detaching->m_detachOnDestroy = true;
    detaching->setTargetGo(second);
    second->getPlacement()->setTransform(makeTranslation(Vec2(3, 4)));
    second->init();
    stays->init();
    second->kill();
    EXPECT_FALSE(stays->isDestroyed());
    EXPECT_EQ(position(stays.get()), Vec2(3, 4));
}

TEST_F(CoTransformAttachTest, RetargetingEndsTheOldSubscriptions)
{
    attach->setTargetGo(target);
    target->init();
    attached->init();
    target->getPlacement()->setTransform(makeTranslation(Vec2(7, 7)));
    // Clearing the target ends both the transform and the kill subscriptions.
    attach->setTargetGo(StrongPtr<GameObject>());
    target->getPlacement()->setTransform(makeTranslation(Vec2(9, 9)));
    EXPECT_EQ(position(attached.get()), Vec2(7, 7));
    target->kill();
    EXPECT_FALSE(attached->isDestroyed());

    StrongPtr<GameObject> other = makeGo(env.get(), {"placement"});
    other->getPlacement()->setTransform(makeTranslation(Vec2(1, 1)));
    other->init();
    // After start, a new target or offset is applied at once: (1, 1), then (1, 1) + (0, 2).
    attach->setTargetGo(other);
    EXPECT_EQ(position(attached.get()), Vec2(1, 1));
    attach->setOffset(makeTranslation(Vec2(0, 2)));
    EXPECT_EQ(position(attached.get()), Vec2(1, 3));
}

TEST_F(CoTransformAttachTest, AChildWithoutOffsetUsesItsChildOffset)
{
    // The child is started by its parent's init. It has no offset of its own, so its childOffset
    // (0, 8) is used: (50, 0) + (0, 8).
    StrongPtr<GameObject> parent = makeGo(env.get(), {"placement"});
    StrongPtr<GameObject> child = makeGo(env.get(), {"placement", "transformAttach"}, parent.get());
    child->getPlacement()->m_childOffset = makeTranslation(Vec2(0, 8));
    child->getComponentOrWarn<CoTransformAttach>("transformAttach")->setTargetGo(target);
    target->getPlacement()->setTransform(makeTranslation(Vec2(50, 0)));
    target->init();
    parent->init();
    EXPECT_EQ(position(child.get()), Vec2(50, 8));
}

TEST_F(CoTransformAttachTest, ATargetWithoutPlacementIsReported)
{
    ErrorCapture errors;
    // A target without a placement is reported when the attached object starts, but killing that
    // target still kills the attached object.
    StrongPtr<GameObject> bare = makeGo(env.get(), {"probeLate"});
    attach->setTargetGo(bare);
    attached->init();
    EXPECT_TRUE(errors.contains("Requested missing component placement"));
    bare->kill();
    EXPECT_TRUE(attached->isDestroyed());
}

// Attachments made from templates: c follows b, b follows a.
class AttachTemplates : public ::testing::Test {
protected:
    AttachTemplates()
    {
        // The environment is built on the opened template directory, and its objects are then
        // found by path.
        root->open("/objects/");
        env = new Env(root);
    }
    ~AttachTemplates() override { env->killAll(); }

    TemplTestTree tree;
    StrongPtr<TemplDir> root{new TemplDir};
    StrongPtr<Env> env;
};

TEST_F(AttachTemplates, ChainsFollowTheirTargetsWithinOneChange)
{
    GameObject* c = env->findGo("/templs/attach/c");
    ASSERT_NE(c, nullptr);
    GameObject* a = env->findGo("/templs/attach/a");
    GameObject* b = env->findGo("/templs/attach/b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(position(b), Vec2(10, 0));
    EXPECT_EQ(position(c), Vec2(10, 5));

    a->getPlacement()->setTransform(makeTranslation(Vec2(100, 100)));
    // Moving a updates both b and c within one setTransform: b stays at a + (10, 0), and c stays
    // at b + (0, 5).
    EXPECT_EQ(position(b), Vec2(110, 100));
    EXPECT_EQ(position(c), Vec2(110, 105));

    // The kill passes along the chain, so both followers die.
    a->kill();
    EXPECT_TRUE(b->isDestroyed());
    EXPECT_TRUE(c->isDestroyed());
}

TEST_F(AttachTemplates, CyclesAreReportedOnceAndBroken)
{
    ErrorCapture errors;
    GameObject* p = env->findGo("/templs/attach/p");
    GameObject* q = env->findGo("/templs/attach/q");
    ASSERT_TRUE(p && q);
    // The cycle is reported once, when the objects are made.
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_TRUE(errors.contains("transformAttach cycle at /templs/attach/"));

    // Later moves report nothing more. The end positions show p still following q, while q keeps
    // the transform it was given.
    p->getPlacement()->setTransform(makeTranslation(Vec2(4, 4)));
    q->getPlacement()->setTransform(makeTranslation(Vec2(6, 6)));
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_EQ(position(p), Vec2(6, 6));
    EXPECT_EQ(position(q), Vec2(6, 6));
}
