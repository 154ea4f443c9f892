#include "PhysicalLevel.h"

#include "core/CoPlacement.h"
#include "core/WoThinker.h"
#include "physical/CoBody.h"
#include "physical/CoBodyList.h"
#include "physical/CoWeldJoint.h"
#include "support/ErrorCapture.h"
#include "phPhysics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {
// 40 x 40 pieces; "piece" may be merged, "box" may not.
const char* kTemplates = R"(<gos>
  <go name="piece">
    <placement/>
    <shapeSource><density>2</density><shape><convexPoly><vertices>
      <entry>-20, -20</entry><entry>20, -20</entry><entry>20, 20</entry><entry>-20, 20</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body><mergeable>true</mergeable></body>
  </go>
  <go name="box">
    <placement/>
    <shapeSource><density>2</density><shape><convexPoly><vertices>
      <entry>-20, -20</entry><entry>20, -20</entry><entry>20, 20</entry><entry>-20, 20</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body/>
  </go>
</gos>)";

std::string piece(const std::string& name, const char* templ, float x, float y, const char* extra = "")
{
    return placedGo(name, std::string("/templs/wj/") + templ, translate(x, y) + extra);
}

std::string weld(const std::string& name, const std::string& a, const std::string& b, float x, float y)
{
    return jointGo(name, "weldJoint", a, b, x, y);
}
} // namespace

class CoWeldJointTest : public ::testing::Test {
protected:
    CoWeldJointTest() { level.putTemplates("templs/wj/weld.xml", kTemplates); }
    Env* load(const std::string& gos) { return level.load("<gos>" + gos + "</gos>"); }
    CoBody* body(const std::string& name) { return level.body(name); }
    Mat3 placement(const std::string& name) { return level.go(name)->getPlacement()->m_transform; }
    phWorld* world() { return level.world(); }

    PhysicalLevel level;
};

TEST_F(CoWeldJointTest, AChainOfMergedPiecesSplitsWhereAWeldGoes)
{
    // p0 is the base; weld i joins p(i-1) and p(i). An extra weld doubles the last link.
    std::string gos;
    for (int i = 0; i <= 10; ++i)
        gos += piece("p" + std::to_string(i), "piece", 100 + 40.0f * i, 300, i == 7 ? "<xmirror/>" : "");
    for (int i = 1; i <= 10; ++i)
        gos += weld("w" + std::to_string(i), "p" + std::to_string(i - 1), "p" + std::to_string(i), 80 + 40.0f * i, 300);
    gos += weld("extra", "p9", "p10", 460, 300);
    load(gos);

    // One engine body for all eleven; the others' bodies are gone. No engine joints.
    EXPECT_EQ(world()->GetBodyCount(), 1);
    EXPECT_EQ(world()->GetJointCount(), 0);
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(body("p" + std::to_string(i))->body(), body("p0")->body()) << i;
    level.run(30);
    ASSERT_EQ(body("p0")->body()->GetFixtureCount(), 11);
    // Falling together, still in a row, the mirrored piece still mirrored.
    EXPECT_GT(placement("p0").m[7], 301);
    for (int i = 1; i <= 10; ++i)
        EXPECT_NEAR(placement("p" + std::to_string(i)).m[6] - placement("p0").m[6], 40.0 * i, 1e-2);
    EXPECT_TRUE(placement("p7").isMirrored());

    std::vector<Mat3> before;
    for (int i = 0; i <= 10; ++i)
        before.push_back(placement("p" + std::to_string(i)));
    level.go("w5")->kill();

    // p0..p4 on one engine body, p5..p10 on another, at rest; nobody moved.
    EXPECT_EQ(world()->GetBodyCount(), 2);
    phBody* head = body("p0")->body();
    phBody* tail = body("p5")->body();
    ASSERT_NE(head, tail);
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(body("p" + std::to_string(i))->body(), i < 5 ? head : tail) << i;
    phBody* fresh = head->GetLinearVelocity().y > 0 ? tail : head;
    EXPECT_EQ(fresh->GetLinearVelocity().LengthSquared(), 0.0f);
    EXPECT_EQ(fresh->GetAngularVelocity(), 0.0f);
    // The new body's frame is unmirrored.
    EXPECT_GT(fresh->GetTransform().R.col1.x, 0.99f);
    level.run(1);
    // The group that kept the old body falls on; the one cut off starts from rest.
    for (int i = 0; i <= 10; ++i) {
        Mat3 now = placement("p" + std::to_string(i));
        for (int k : {0, 1, 3, 4, 6})
            EXPECT_NEAR(now.m[k], before[size_t(i)].m[k], 1e-2) << i;
        if (body("p" + std::to_string(i))->body() == fresh) {
            EXPECT_NEAR(now.m[7], before[size_t(i)].m[7], 0.1) << i;
        }
    }
    EXPECT_EQ(head->GetFixtureCount(), 5);
    EXPECT_EQ(tail->GetFixtureCount(), 6);
    EXPECT_TRUE(placement("p7").isMirrored());

    // p9 and p10 are still welded twice: losing one weld moves nothing.
    level.go("extra")->kill();
    EXPECT_EQ(world()->GetBodyCount(), 2);
    EXPECT_EQ(body("p10")->body(), body("p9")->body());

    // Killing a merged piece leaves the others their fixtures; the last one takes the body.
    level.go("p10")->kill();
    level.run(1);
    EXPECT_EQ(body("p9")->body()->GetFixtureCount(), 5);
    for (int i = 0; i <= 9; ++i)
        level.go("p" + std::to_string(i))->kill();
    EXPECT_EQ(world()->GetBodyCount(), 0);
}

TEST_F(CoWeldJointTest, AJointModeWeldHoldsTwoBoxesUnderGravity)
{
    load(piece("a", "box", 300, 200) + piece("b", "piece", 340, 200, "<rotate>0.3</rotate>") + weld("w", "a", "b", 320, 200));
    ASSERT_EQ(world()->GetJointCount(), 1);
    EXPECT_EQ(world()->GetBodyCount(), 2);
    auto* w = level.go("w")->getComponentOrWarn<CoWeldJoint>("weldJoint");
    ASSERT_TRUE(w->joint());
    EXPECT_NEAR(w->joint()->GetAnchorA().x * designPerEngineUnit, 320, 1e-3);
    // A spin on one box would tear them apart if the weld were not there.
    body("b")->setAngularVelocity(3);
    level.run(120);
    Mat3 a = placement("a");
    Mat3 b = placement("b");
    EXPECT_GT(a.m[7], 400);
    Vec2 rel = transformPoint(a.inverse(), b.translation());
    EXPECT_NEAR(rel.m[0], 40, 0.5);
    EXPECT_NEAR(rel.m[1], 0, 0.5);
    EXPECT_NEAR(std::atan2(b.m[1], b.m[0]) - std::atan2(a.m[1], a.m[0]), 0.3, 0.02);

    // Killing a body destroys the joint once and kills the weld's object; its own kill then
    // finds nothing to destroy.
    level.go("a")->kill();
    EXPECT_EQ(world()->GetJointCount(), 0);
    EXPECT_TRUE(level.go("w")->isDestroyed());
    EXPECT_EQ(w->joint(), nullptr);
    level.run(1);
}

TEST_F(CoWeldJointTest, AJointIsRemadeWhereItWasWhenItsBodyIsMerged)
{
    // The joint-mode weld j holds m1 to the box; the merge weld m then moves m1 onto m2's body.
    load(piece("m1", "piece", 300, 200) + piece("m2", "piece", 260, 200) + piece("box", "box", 340, 200) +
         weld("j", "m1", "box", 320, 210) + weld("m", "m1", "m2", 280, 200));
    auto* j = level.go("j")->getComponentOrWarn<CoWeldJoint>("weldJoint");
    EXPECT_TRUE(j->isJointMode());
    // Lost at once, made again before the next engine step on the merged body.
    EXPECT_EQ(world()->GetJointCount(), 0);
    EXPECT_EQ(j->joint(), nullptr);
    level.env->woPhysical()->update(1.0f / 60);
    ASSERT_EQ(world()->GetJointCount(), 1);
    ASSERT_TRUE(j->joint());
    EXPECT_EQ(j->joint()->GetBodyA(), body("m2")->body());
    EXPECT_NEAR(j->joint()->GetAnchorA().x * designPerEngineUnit, 320, 0.05);
    EXPECT_NEAR(j->joint()->GetAnchorA().y * designPerEngineUnit, 210, 0.1);
    level.run(60);
    Vec2 rel = transformPoint(placement("m2").inverse(), placement("box").translation());
    EXPECT_NEAR(rel.m[0], 80, 0.5);

    // Splitting the merge (during a think, as game code does, when placements match their
    // bodies) loses and remakes it again, still at the weld point.
    level.env->m_woThinker->think(0);
    level.go("m")->kill();
    EXPECT_EQ(world()->GetJointCount(), 0);
    level.run(1);
    EXPECT_EQ(world()->GetJointCount(), 1);
    // Placements follow their bodies at the next think.
    level.env->m_woThinker->think(0);
    Vec2 anchor = transformPoint(placement("m1").inverse(), Vec2(j->joint()->GetAnchorA().x * designPerEngineUnit,
                                                                  j->joint()->GetAnchorA().y * designPerEngineUnit));
    EXPECT_NEAR(anchor.m[0], 20, 0.5);
    EXPECT_NEAR(anchor.m[1], 10, 0.5);
}

TEST_F(CoWeldJointTest, WeldsWithMissingOrDeadBodies)
{
    ErrorCapture errors;
    load(piece("a", "piece", 0, 0) + "<go name=\"half\"><placement/><weldJoint><body0>a</body0></weldJoint></go>");
    EXPECT_EQ(errors.count(), 0u);
    level.go("half")->kill();
    EXPECT_EQ(world()->GetBodyCount(), 1);

    // A weld started on a killed body reports it and holds nothing.
    StrongPtr<GameObject> late(level.go("a"));
    late->kill();
    auto* w = new CoWeldJoint;
    StrongPtr<Component> keep(w);
    w->m_owner = level.go("half");
    w->setBody0(late);
    w->setBody1(late);
    w->start(2);
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_EQ(world()->GetJointCount(), 0);
    w->m_owner = nullptr;
}

TEST_F(CoWeldJointTest, AKilledWeldLetsGoOfItsBodies)
{
    // Joint mode (two boxes) and merge mode (two pieces): a weld object may hang below one of its
    // bodies, so a killed weld must not hold them.
    load(piece("b1", "box", 0, 0) + piece("b2", "box", 40, 0) + weld("j", "b1", "b2", 20, 0) +
         piece("p1", "piece", 200, 0) + piece("p2", "piece", 240, 0) + weld("m", "p1", "p2", 220, 0));
    for (const char* name : {"j", "m"}) {
        StrongPtr<Component> keep(level.go(name)->getComponentOrWarn<CoWeldJoint>("weldJoint"));
        auto* w = static_cast<CoWeldJoint*>(keep.get());
        level.go(name)->kill();
        EXPECT_EQ(w->body0(), nullptr) << name;
        EXPECT_EQ(w->body1(), nullptr) << name;
    }
    // The merged pair was split and the engine joint destroyed, as before.
    EXPECT_NE(body("p1")->body(), body("p2")->body());
    EXPECT_EQ(world()->GetJointCount(), 0);
    level.run(2);
}
