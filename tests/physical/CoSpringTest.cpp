#include "PhysicalLevel.h"

#include "core/CoPlacement.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteSpring.h"
#include "physical/CoSpring.h"
#include "phPhysics.h"

#include <gtest/gtest.h>

namespace {
// The force and torque accumulators are the engine's own; an explicit instantiation may name
// private members, which lets the test read what a pre-solve call added.
template <class Tag, typename Tag::type Member>
struct Reach {
    friend typename Tag::type member(Tag) { return Member; }
};
struct ForceTag {
    using type = phVec2 phBody::*;
    friend type member(ForceTag);
};
struct TorqueTag {
    using type = float32 phBody::*;
    friend type member(TorqueTag);
};
template struct Reach<ForceTag, &phBody::m_force>;
template struct Reach<TorqueTag, &phBody::m_torque>;
phVec2& force(phBody* b) { return b->*member(ForceTag()); }
float32& torque(phBody* b) { return b->*member(TorqueTag()); }

const char* kTemplates = R"(<gos>
  <go name="ball">
    <placement/>
    <shapeSource><shape><circle><radius>5</radius></circle></shape></shapeSource>
    <body><gravityEffected>false</gravityEffected></body>
  </go>
  <go name="post">
    <placement/>
    <shapeSource><density>0</density><shape><circle><radius>5</radius></circle></shape></shapeSource>
    <body/>
  </go>
</gos>)";

// Two objects "a" and "b" and an object "s" with the spring element given.
struct Pair {
    PhysicalLevel level;

    Pair(const std::string& spring, const char* aTransform, const char* bTransform, const char* aTempl = "ball")
    {
        level.putTemplates("templs/spr/spr.xml", kTemplates);
        level.load(std::string("<gos><go name=\"a\" templs=\"/templs/spr/") + aTempl + "\"><placement><transform>" + aTransform +
                   "</transform></placement></go><go name=\"b\" templs=\"/templs/spr/ball\"><placement><transform>" + bTransform +
                   "</transform></placement></go><go name=\"s\">" + spring + "</go></gos>");
    }
    phBody* body(const char* name) { return level.body(name)->body(); }
    // One pre-solve call on clean accumulators.
    template <class T>
    void step(const char* element)
    {
        force(body("a")).SetZero();
        force(body("b")).SetZero();
        torque(body("a")) = 0;
        torque(body("b")) = 0;
        level.go("s")->getComponentOrWarn<T>(element)->preSolve();
    }
};
} // namespace

TEST(CoSpring, ForcesByLengthDirectionAndDamping)
{
    struct Case {
        const char* props;
        const char* bTransform;
        float bvx;
        float fx, fy;
    };
    const Case cases[] = {
        {"", "<translate>10, 0</translate>", 0, 0.25f, 0},
        {"<targetLength>20</targetLength>", "<translate>10, 0</translate>", 0, 0, 0},
        {"<targetLength>20</targetLength><resistCompress>true</resistCompress>", "<translate>10, 0</translate>", 0, -0.25f, 0},
        {"<targetLength>20</targetLength><resistCompress>true</resistCompress><resistStretch>false</resistStretch>",
         "<translate>30, 0</translate>", 0, 0, 0},
        {"<scale>3</scale><damping>0</damping>", "<translate>0, -10</translate>", 0, 0, -0.75f},
        // Exactly at the target length: nothing, damping included.
        {"<targetLength>10</targetLength>", "<translate>10, 0</translate>", 50, 0, 0},
        {"", "<translate>0, 0</translate>", 4, 0, 0},
        {"", "<translate>1, 0</translate>", 4, 0.025f * (1 + 100 * 4), 0},
        // Only the mean frame's x axis: a vertical offset has length 0.
        {"<axis>0</axis>", "<translate>0, 10</translate>", 0, 0, 0},
        {"<axis>1</axis><damping>0</damping>", "<translate>5, 10</translate>", 0, 0, 0.25f},
        {"<axis>0</axis><damping>0</damping>", "<translate>5, 10</translate>", 0, 0.125f, 0},
    };
    for (const Case& c : cases) {
        Pair p(std::string("<spring><body0>a</body0><body1>b</body1>") + c.props + "</spring>", "<translate>0, 0</translate>",
               c.bTransform);
        p.level.body("b")->setLinearVelocity(c.bvx, 0);
        p.step<CoSpring>("spring");
        EXPECT_NEAR(force(p.body("a")).x, c.fx, 1e-5) << c.props << c.bTransform;
        EXPECT_NEAR(force(p.body("a")).y, c.fy, 1e-5) << c.props << c.bTransform;
        EXPECT_NEAR(force(p.body("b")).x, -c.fx, 1e-5) << c.props << c.bTransform;
        EXPECT_NEAR(force(p.body("b")).y, -c.fy, 1e-5) << c.props << c.bTransform;
    }
}

TEST(CoSpring, AttachPointsFollowPlacementsAndTheMeanFrame)
{
    // Attach points in each placement's frame: a is turned a quarter, b is scaled by 2.
    Pair p("<spring><body0>a</body0><body1>b</body1><localAttach0>10, 0</localAttach0><localAttach1>5, 0</localAttach1>"
           "<damping>0</damping></spring>",
           "<rotate>1.5707963</rotate>", "<translate>30, 10</translate><scale>2, 2</scale>");
    p.step<CoSpring>("spring");
    // P0 = (0, 10), P1 = (40, 10): stretched by 40 along x, applied at P0 (an off-centre point).
    EXPECT_NEAR(force(p.body("a")).x, 1, 1e-5);
    EXPECT_NEAR(torque(p.body("a")), -0.25f * 1, 1e-5);

    // Angles 0.2 and 0.4: the axis is that of the mean frame turned by 0.3.
    Pair q("<spring><body0>a</body0><body1>b</body1><axis>0</axis><damping>0</damping></spring>", "<rotate>0.2</rotate>",
           "<translate>10, 0</translate><rotate>0.4</rotate>");
    q.step<CoSpring>("spring");
    float c = std::cos(0.3f), s = std::sin(0.3f);
    EXPECT_NEAR(force(q.body("a")).x, 0.025f * 10 * c * c, 1e-5);
    EXPECT_NEAR(force(q.body("a")).y, 0.025f * 10 * c * s, 1e-5);
}

TEST(CoSpring, StaticEndsAndMissingBodies)
{
    // The static end takes nothing; the dynamic end is pulled, and over time it swings in.
    Pair p("<spring><body0>a</body0><body1>b</body1></spring>", "<translate>0, 0</translate>", "<translate>100, 0</translate>",
           "post");
    p.step<CoSpring>("spring");
    EXPECT_EQ(force(p.body("a")).x, 0);
    EXPECT_NEAR(force(p.body("b")).x, -2.5f, 1e-5);
    p.level.run(60);
    EXPECT_LT(goPosition(p.level.go("b")).m[0], 90);

    // Without body1 the spring never registers: nothing moves even once body1 is set.
    Pair q("<spring><body0>a</body0></spring>", "<translate>0, 0</translate>", "<translate>100, 0</translate>");
    q.level.go("s")->getComponentOrWarn<CoSpring>("spring")->setBody1(q.level.go("b"));
    q.level.run(30);
    EXPECT_EQ(goPosition(q.level.go("b")).m[0], 100);

    // Killing a body: its side has no engine body; the other still gets the force.
    Pair r("<spring><body0>a</body0><body1>b</body1></spring>", "<translate>0, 0</translate>", "<translate>100, 0</translate>");
    phBody* a = r.body("a");
    r.level.go("b")->kill();
    force(a).SetZero();
    r.level.go("s")->getComponentOrWarn<CoSpring>("spring")->preSolve();
    EXPECT_NEAR(force(a).x, 2.5f, 1e-5);
    r.level.run(2);
}

TEST(CoRevoluteSpring, TorqueByAngleErrorAndTurnRate)
{
    struct Case {
        float turn, w1, spring, damp, torque;
    };
    for (const Case& c : {Case{0.1f, 0, 100, 0, 10}, Case{3.3f, 0, 1, 0, 3.3f - 6.283185f}, Case{-3.3f, 0, 1, 0, 6.283185f - 3.3f},
                          Case{0, 2, 0, 5, 10}, Case{0.1f, -1, 100, 5, 5}}) {
        Pair p("<revoluteSpring><body0>a</body0><body1>b</body1></revoluteSpring>", "<rotate>0.5</rotate>",
               "<translate>50, 0</translate><rotate>0.7</rotate>");
        auto* spring = p.level.go("s")->getComponentOrWarn<CoRevoluteSpring>("revoluteSpring");
        EXPECT_NEAR(spring->restAngle(), 0.2f, 1e-6);
        spring->setSpringScale(c.spring);
        spring->setDampScale(c.damp);
        p.level.go("b")->getPlacement()->setTransform(makeTranslation({50, 0}) * makeRotation(0.7f + c.turn));
        p.level.body("b")->setAngularVelocity(c.w1);
        p.step<CoRevoluteSpring>("revoluteSpring");
        EXPECT_NEAR(torque(p.body("a")), c.torque, 1e-4) << c.turn;
        EXPECT_NEAR(torque(p.body("b")), -c.torque, 1e-4) << c.turn;
    }
    // A mirrored placement reads the same angle as its unmirrored form.
    Mat3 t = makeRotation(0.3f);
    float plain = std::atan2(-t.m[3], t.m[4]);
    t.setXMirror(true);
    Pair m("", "<rotate>0.3</rotate><xmirror/>", "");
    EXPECT_NEAR(placementAngle(m.level.go("a")), plain, 1e-6);
}

TEST(CoRevoluteSpring, PullsTheBodiesBackToTheRestAngle)
{
    Pair p("<revoluteSpring><body0>a</body0><body1>b</body1><springScale>0.001</springScale><dampScale>0.001</dampScale></revoluteSpring>",
           "", "<translate>50, 0</translate>", "post");
    p.level.body("b")->setAngularVelocity(4);
    p.level.run(240);
    EXPECT_NEAR(placementAngle(p.level.go("b")), 0, 0.05f);
}
