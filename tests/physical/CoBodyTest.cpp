/*
 * Checks how the body component turns shape sources and placements into engine bodies, and how it
 * keeps the two in step afterwards. The fixture registers templates for a static ground, a dynamic
 * crate and a wedge. Each test loads a level built from them, inspects the engine bodies, fixtures
 * and filters the component made, then steps the level and reads back what the component wrote to
 * the placements. It covers body types and starting velocities, mirrored and scaled placements,
 * filter groups, shared bodies and joints, refused polygons, and kills both outside and inside an
 * engine step.
 */
#include "PhysicalLevel.h"

#include "core/CoPlacement.h"
#include "physical/CoBody.h"
#include "physical/CoBodyList.h"
#include "physical/CoShapeSource.h"
#include "physical/ShapeConvexPoly.h"
#include "support/ErrorCapture.h"
#include "phPhysics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Solid pairs: ground against ship bits. The crate is 60 x 40 design units (1.5 x 1 engine
// units, so its mass is not the engine's default of exactly 1).
const char* kTemplates = R"(<gos>
  <go name="settings"><woPhysicalSettings>
    <physicalBits><entry>groundPhysical</entry><entry>shipPhysical</entry></physicalBits>
  </woPhysicalSettings></go>
  <go name="ground">
    <placement/>
    <shapeSource><density>0</density><shape><convexPoly><vertices>
      <entry>-1000, -50</entry><entry>1000, -50</entry><entry>1000, 50</entry><entry>-1000, 50</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body>
      <collideBelong><entry>groundPhysical</entry></collideBelong>
      <collideWith><entry>shipPhysical</entry></collideWith>
    </body>
  </go>
  <go name="crate">
    <placement/>
    <shapeSource><shape><convexPoly><vertices>
      <entry>-30, -20</entry><entry>30, -20</entry><entry>30, 20</entry><entry>-30, 20</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body>
      <collideBelong><entry>shipPhysical</entry></collideBelong>
      <collideWith><entry>groundPhysical</entry><entry>shipPhysical</entry></collideWith>
    </body>
  </go>
  <go name="wedge">
    <placement/>
    <shapeSource><shape><convexPoly><vertices>
      <entry>0, 0</entry><entry>40, 0</entry><entry>0, 20</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body/>
  </go>
</gos>)";

// Places an object from one of the templates registered under /templs/phys. The transform holds
// the placement's transform elements, and body holds extra elements for the object; it is empty by
// default.
std::string at(const char* name, const char* templ, const char* transform, const char* body = "")
{
    return placedGo(name, std::string("/templs/phys/") + templ, transform, body);
}

// Reads only the first fixture, through an unchecked cast, so the body must have at least one
// fixture and that fixture must be a polygon. The vertices are in engine units in the body's
// frame.
std::vector<phVec2> fixtureVertices(const phBody* body)
{
    std::vector<phVec2> out;
    const auto* poly = static_cast<const phPolygonShape*>(body->GetFixtureList()->GetShape());
    for (int i = 0; i < poly->GetVertexCount(); ++i)
        out.push_back(poly->GetVertex(i));
    return out;
}
} // namespace

class CoBodyTest : public ::testing::Test {
protected:
    // Registered per fixture instance, so every test's load can name these templates.
    CoBodyTest() { level.putTemplates("templs/phys/phys.xml", kTemplates); }
    Env* load(const std::string& gos) { return level.load("<gos>" + gos + "</gos>"); }
    CoBody* body(const char* name) { return level.body(name); }
    // Returns a copy of the transform, so each call after a run sees the latest sync from the
    // body.
    Mat3 placement(const char* name) { return level.go(name)->getPlacement()->m_transform; }

    PhysicalLevel level;
};

TEST_F(CoBodyTest, ACrateFallsAndComesToRestOnTheGround)
{
    load("<go name=\"settings\" templs=\"/templs/phys/settings\"/>" + at("ground", "ground", "<translate>960, 900</translate>") +
         at("crate", "crate", "<translate>960, 700</translate>"));
    CoBody* crate = body("crate");
    ASSERT_TRUE(crate && crate->body());
    EXPECT_EQ(crate->body()->GetType(), ph_dynamicBody);
    EXPECT_EQ(body("ground")->body()->GetType(), ph_staticBody);

    // Worked numbers: the ground sits at y 900 with a half height of 50, so its top is at 850. The
    // crate's half height of 20 puts its centre at 830 before the skin correction.
    level.run(180);
    // The ground's top is at 850; polygons rest on their skins, less the allowed slop.
    float expectedY = 850 - 20 - (2 * ph_polygonRadius - ph_linearSlop) * designPerEngineUnit;
    Mat3 m = placement("crate");
    EXPECT_NEAR(m.m[7], expectedY, 0.5f);
    EXPECT_NEAR(m.m[6], 960, 0.5f);
    // m[0] staying at 1 means the crate landed without turning.
    EXPECT_NEAR(m.m[0], 1, 1e-4);
    EXPECT_FALSE(crate->body()->IsAwake());
    // A static body never writes a new placement, so the ground stays exactly where it was put.
    EXPECT_EQ(placement("ground").translation(), Vec2(960, 900));
}

TEST_F(CoBodyTest, MirroredPlacementsGiveMirroredFixtures)
{
    // No ground and no settings here: both wedges fall freely. Only the mirror flag tells them
    // apart, apart from their x positions.
    load(at("plain", "wedge", "<translate>100, 0</translate>") + at("mirrored", "wedge", "<translate>300, 0</translate><xmirror/>"));
    CoBody* plain = body("plain");
    CoBody* mirrored = body("mirrored");
    std::vector<phVec2> p = fixtureVertices(plain->body());
    std::vector<phVec2> m = fixtureVertices(mirrored->body());
    ASSERT_EQ(p.size(), 3u);
    ASSERT_EQ(m.size(), 3u);
    // Negated in x, order reversed, so still wound positively.
    for (size_t i = 0; i < 3; ++i) {
        // Mirrored vertex i is plain vertex 2 - i with x negated. For example, plain (0, 20)
        // becomes mirrored vertex 0 at (-0, 20), which compares equal to 0.
        EXPECT_EQ(m[i].x, -p[2 - i].x);
        EXPECT_EQ(m[i].y, p[2 - i].y);
    }
    // The mirror lives in the fixtures, not the body, so the angle is 0 and the position is just
    // the translation in engine units.
    EXPECT_EQ(mirrored->body()->GetAngle(), 0.0f);
    EXPECT_EQ(mirrored->body()->GetPosition().x, 300 * worldScale);

    // The think writes mirrored transforms back.
    level.run(2);
    // The x translation is unchanged because nothing pushes sideways. y has grown from 0 because
    // the wedge fell under gravity.
    Mat3 t = placement("mirrored");
    EXPECT_TRUE(t.isMirrored());
    EXPECT_EQ(t.m[6], 300.0f);
    EXPECT_GT(t.m[7], 0.0f);
}

TEST_F(CoBodyTest, StaticKinematicAndStartingVelocities)
{
    // The ground template has density 0 and so is static unless it is made kinematic. "thrown"
    // gets design-unit velocities. "stubborn" is a static body given a velocity.
    load(at("still", "ground", "") + at("floating", "ground", "", "<body><kinematic>true</kinematic></body>") +
         at("thrown", "crate", "", "<body><linearVel>100, 0</linearVel><angularVel>2</angularVel><mass>3</mass></body>") +
         at("stubborn", "ground", "", "<body><linearVel>100, 0</linearVel></body>"));
    EXPECT_EQ(body("still")->body()->GetType(), ph_staticBody);
    EXPECT_EQ(body("floating")->body()->GetType(), ph_kinematicBody);

    phBody* thrown = body("thrown")->body();
    // At 40 design units per engine unit, 100 becomes 2.5. The angular velocity of 2 passes
    // through unscaled.
    EXPECT_EQ(thrown->GetLinearVelocity().x, 2.5f);
    EXPECT_EQ(thrown->GetAngularVelocity(), 2.0f);
    // "mass" in a template does not override the densities.
    EXPECT_FLOAT_EQ(thrown->GetMass(), 1.5f);
    // The component's getter reports design units, the same value the template gave.
    EXPECT_EQ(body("thrown")->getLinearVelocity(), Vec2(100, 0));

    CoBody* stubborn = body("stubborn");
    EXPECT_EQ(stubborn->body()->GetType(), ph_staticBody);
    // A static body drops its starting velocity, so it has not moved after three steps.
    EXPECT_EQ(stubborn->body()->GetLinearVelocity().x, 0.0f);
    level.run(3);
    EXPECT_EQ(placement("stubborn").translation(), Vec2(0, 0));

    // Setting a velocity on a static body makes it kinematic at rest; the next one moves it.
    stubborn->setLinearVelocity(50, 0);
    // The first call only switches the type; the velocity still reads 0. The second call applies
    // 50 design units, which is 1.25 engine units.
    EXPECT_EQ(stubborn->body()->GetType(), ph_kinematicBody);
    EXPECT_EQ(stubborn->body()->GetLinearVelocity().x, 0.0f);
    stubborn->setLinearVelocity(50, 0);
    EXPECT_EQ(stubborn->body()->GetLinearVelocity().x, 1.25f);

    // setMass on a live body: dynamic with that mass and the same inertia about the origin.
    CoBody* still = body("still");
    // Giving a static body a mass turns it dynamic.
    still->setMass(3);
    EXPECT_EQ(still->body()->GetType(), ph_dynamicBody);
    EXPECT_EQ(still->getMass(), 3.0f);
    CoBody* t = body("thrown");
    float inertia = t->getInertia();
    t->setMass(3);
    // The mass doubles from 1.5 to 3, yet the inertia reads the same as before.
    EXPECT_FLOAT_EQ(t->getInertia(), inertia);
    // A mass of 0 turns the body static.
    t->setMass(0);
    EXPECT_EQ(t->body()->GetType(), ph_staticBody);

    // Before start the getters answer from the properties.
    StrongPtr<CoBody> loose(new CoBody);
    loose->setAngularVelocity(3);
    loose->setLinearVelocity(7, 8);
    EXPECT_EQ(loose->getAngularVelocity(), 0.0f);
    EXPECT_EQ(loose->getLinearVelocity(), Vec2(7, 8));
}

TEST_F(CoBodyTest, FilterGroupsComeFromTheOutermostFamily)
{
    // Worked cases: the ship sits inside two families, 7 outside 5, and has its own 2 and 3; both
    // group fields come out as 7. The loner has no family, so it keeps 2, and 70000 wraps in int16
    // to 4464. A family value of 0 still overrides the body's 2.
    load(R"(<go name="fleet"><filterGroupFamily><filterGroup>7</filterGroup></filterGroupFamily>
      <go name="ship"><filterGroupFamily><filterGroup>5</filterGroup></filterGroupFamily>
        <placement/><shapeSource><shape><circle><radius>5</radius></circle></shape></shapeSource>
        <body><filterGroup>2</filterGroup><filterGroup2>3</filterGroup2></body>
      </go>
    </go>
    <go name="loner"><placement/><shapeSource><shape><circle><radius>5</radius></circle></shape></shapeSource>
      <body><filterGroup>2</filterGroup><filterGroup2>70000</filterGroup2></body></go>
    <go name="zero"><filterGroupFamily><filterGroup>0</filterGroup></filterGroupFamily>
      <placement/><shapeSource><shape><circle><radius>5</radius></circle></shape></shapeSource>
      <body><filterGroup>2</filterGroup></body></go>)");
    struct Case {
        GameObject* go;
        int16 group;
        int16 group2;
    } cases[] = {
        {level.env->findGo("/activeLevel/fleet")->findChild("ship"), 7, 7},
        {level.go("loner"), 2, int16(70000 - 65536)},
        {level.go("zero"), 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.go);
        // Only the first fixture is checked; each of these circle shapes makes one fixture.
        const phFilterData& f = c.go->getComponentOrWarn<CoBody>("body")->body()->GetFixtureList()->GetFilterData();
        EXPECT_EQ(f.groupIndex, c.group) << c.go->templName();
        EXPECT_EQ(f.groupIndex2, c.group2) << c.go->templName();
    }

    // Live changes reach every fixture.
    CoBody* loner = body("loner");
    // Applied to a live body, both setters rewrite the filter data that is already on the
    // fixtures.
    loner->setFilterGroup(-9);
    loner->setCollideWith(0x30);
    EXPECT_EQ(loner->body()->GetFixtureList()->GetFilterData().groupIndex, -9);
    EXPECT_EQ(loner->body()->GetFixtureList()->GetFilterData().maskBits, 0x30u);
}

TEST_F(CoBodyTest, PlacementAndBodyFollowEachOther)
{
    // "big" uses the same crate outline, with its placement scaled by 2.
    load(at("crate", "crate", "<translate>100, 100</translate>") + at("big", "crate", "<translate>500, 100</translate><scale>2</scale>"));
    CoBody* crate = body("crate");
    Mat3 moved = makeTranslation({300, 40}) * makeRotation(0.5f);
    // Setting the placement pushes straight into the engine body, with no step in between.
    level.go("crate")->getPlacement()->setTransform(moved);
    EXPECT_FLOAT_EQ(crate->body()->GetPosition().x, 300 * worldScale);
    EXPECT_FLOAT_EQ(crate->body()->GetAngle(), 0.5f);
    level.run(1);
    // One step only lets gravity act in y, so x still reads about 300.
    EXPECT_NEAR(placement("crate").m[6], 300, 0.01);

    // A scaled placement: the fixtures are those of the unscaled shape, and the first sync
    // writes axes of unit length.
    std::vector<phVec2> v = fixtureVertices(body("big")->body());
    // The second crate vertex is at x 30 design units, and it stays 30 * worldScale despite the
    // scale of 2.
    EXPECT_FLOAT_EQ(v[1].x, 30 * worldScale);
    Mat3 big = placement("big");
    EXPECT_NEAR(std::hypot(big.m[0], big.m[1]), 1.0, 1e-5);

    // The crate's outline is centred on its origin, so the first component of its world centre
    // equals the placement's x.
    EXPECT_NEAR(crate->getWorldCenter().m[0], placement("crate").m[6], 0.01);
}

TEST_F(CoBodyTest, SharedBodiesAndJoints)
{
    // a and b, each 60 wide, sit side by side, while c is far off at 300. "hinge" is an empty
    // object that only owns the joint.
    load(at("a", "crate", "<translate>0, 0</translate>") + at("b", "crate", "<translate>60, 0</translate>") +
         at("c", "crate", "<translate>300, 0</translate>") + "<go name=\"hinge\"/>");
    CoBody* a = body("a");
    CoBody* b = body("b");
    CoBody* c = body("c");
    phWorld* world = level.env->woPhysical()->m_world;

    // b rides on a's engine body from now on, in its own frame.
    b->moveToBody(a->body());
    // b's own engine body is destroyed, so the world drops from three bodies to two.
    EXPECT_EQ(world->GetBodyCount(), 3 - 1);
    EXPECT_EQ(b->body(), a->body());
    level.run(1);
    ASSERT_EQ(a->body()->GetFixtureCount(), 2);
    // b's fixture keeps its own offset on the shared body, and the sync writes b's placement 60
    // units right of a's.
    EXPECT_NEAR(placement("b").m[6] - placement("a").m[6], 60, 1e-3);

    // A joint from c to the shared body, recorded the way joint components do.
    phRevoluteJointDef def;
    // The anchor (5, 0) is in engine units. a is body A and c is body B.
    def.Initialize(a->body(), c->body(), phVec2(5, 0));
    JointLink link;
    link.owner = level.go("hinge");
    link.joint = world->CreateJoint(&def);
    JointLinkNode nodeA, nodeC;
    nodeA.m_link = nodeC.m_link = &link;
    // c is the def's second body, hence index 1; nodeA keeps the node's default index.
    nodeC.m_bodyIndex = 1;
    a->m_jointLinks.push_back(nodeA);
    c->m_jointLinks.push_back(nodeC);
    ASSERT_EQ(world->GetJointCount(), 1);

    // Killing b takes its fixture off the shared body at once; a keeps its own and the joint.
    level.go("b")->kill();
    EXPECT_EQ(b->body(), nullptr);
    ASSERT_EQ(a->body()->GetFixtureCount(), 1);
    // The remaining fixture's user data names a's object, so b's fixture is the one that was
    // removed.
    EXPECT_EQ(a->body()->GetFixtureList()->GetUserData(), level.go("a"));
    EXPECT_EQ(world->GetJointCount(), 1);
    level.run(1);
    EXPECT_EQ(a->body()->GetFixtureCount(), 1);

    // Killing a destroys the engine body, the joint, and kills the joint's object.
    level.go("a")->kill();
    // Only c's body is left. The joint went with the shared body, the link's joint pointer was
    // cleared, and the joint's owner was killed.
    EXPECT_EQ(world->GetBodyCount(), 1);
    EXPECT_EQ(world->GetJointCount(), 0);
    EXPECT_EQ(link.joint, nullptr);
    EXPECT_TRUE(level.go("hinge")->isDestroyed());
    std::vector<RayCastHit> hits;
    level.env->woPhysical()->rayCast({-100, 0}, {100, 0}, hits);
    // The ray spans x -100 to 100, and c, at 300 with a half width of 30, lies outside it. No hit
    // means no fixture of a or b is left on the ray.
    EXPECT_TRUE(hits.empty());
}

TEST_F(CoBodyTest, PolygonsTheEngineCannotTakeMakeNoFixture)
{
    // Collects the errors reported during the load, so they can be counted below.
    ErrorCapture loadErrors;
    // "flagged" has a multi shape under a mirrored placement. Its fixture is built by hand below
    // from a quad.
    load(R"(<go name="nine"><placement/><shapeSource><shape><convexPoly><vertices>
        <entry>0, 0</entry><entry>10, 0</entry><entry>20, 5</entry><entry>25, 10</entry><entry>27, 20</entry>
        <entry>25, 30</entry><entry>15, 35</entry><entry>5, 33</entry><entry>-2, 20</entry></vertices></convexPoly></shape></shapeSource><body/></go>
      <go name="two"><placement/><shapeSource><shape><convexPoly><vertices><entry>0, 0</entry><entry>10, 0</entry></vertices></convexPoly></shape></shapeSource><body/></go>
      <go name="backwards"><placement/><shapeSource><shape><convexPoly><vertices>
        <entry>0, 0</entry><entry>0, 10</entry><entry>10, 10</entry><entry>10, 0</entry></vertices></convexPoly></shape></shapeSource><body/></go>
      <go name="flagged"><placement><transform><xmirror/></transform></placement><shapeSource><shape><multi/></shape></shapeSource><body/></go>)");
    // Nine vertices and two are refused with a report; a clockwise outline makes nothing quietly.
    EXPECT_EQ(loadErrors.count(), 2u);
    EXPECT_EQ(body("nine")->body()->GetFixtureCount(), 0);
    EXPECT_EQ(body("two")->body()->GetFixtureCount(), 0);
    EXPECT_EQ(body("backwards")->body()->GetFixtureCount(), 0);
    // With no fixtures and no mass, the body stays static.
    EXPECT_EQ(body("nine")->body()->GetType(), ph_staticBody);

    // Flags follow their vertices and edges through the mirror.
    ErrorCapture errors;
    CoBody* flagged = body("flagged");
    StrongPtr<ShapeConvexPoly> quad(new ShapeConvexPoly);
    // The quad is wound (0,0), (10,0), (10,10), (0,10). Vertex 0 carries the face-normal flag, and
    // edge 1, from vertex 1 to vertex 2, is ignored. recalc runs before the quad is used.
    quad->m_vertices = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    quad->m_faceNormalVertices = {true, false, false, false};
    quad->m_ignoredEdges = {false, true, false, false};
    quad->recalc();
    // The body's placement is mirrored, so the fixture is built from the x-negated outline in
    // reversed order: mirrored vertex i is quad vertex 3 - i.
    flagged->createFixtures(quad.get());
    ASSERT_EQ(flagged->body()->GetFixtureCount(), 1);
    const auto* poly = static_cast<const phPolygonShape*>(flagged->body()->GetFixtureList()->GetShape());
    for (int i = 0; i < 4; ++i) {
        // Vertex 0, (0, 0), is now the last; edge 1, from (10, 0) to (10, 10), runs from vertex 2
        // to vertex 1 of the mirrored outline, which is its edge 1.
        EXPECT_EQ(poly->m_faceNormalVertices[i], i == 3) << i;
        EXPECT_EQ(poly->m_ignoredEdges[i], i == 1) << i;
    }
    // Vertex 1 is quad vertex 2, (10, 10), with x negated, in engine units.
    EXPECT_EQ(poly->GetVertex(1).x, -10 * worldScale);
    EXPECT_EQ(poly->GetVertex(1).y, 10 * worldScale);
    // Building the fixture by hand reports nothing.
    EXPECT_EQ(errors.count(), 0u);
}

namespace {
// A step listener that kills an object from inside the engine step.
class KillInStep : public Component {
public:
    // Runs inside the engine step. It kills the victim once, and the destroyed check keeps later
    // calls from killing it again. It records whether the world was locked at that moment.
    void preSolve() override
    {
        if (m_victim && !m_victim->isDestroyed()) {
            m_victim->kill();
            m_killedWhileLocked = m_world->IsLocked();
        }
    }
    // Not owned; it only names the object to kill.
    GameObject* m_victim = nullptr;
    // Used only to ask whether the world is locked.
    phWorld* m_world = nullptr;
    bool m_killedWhileLocked = false;
};
} // namespace

TEST_F(CoBodyTest, ABodyKilledInsideAStepLeavesTheWorldAfterIt)
{
    // The crate at y 0 and the ground at y 500 are far apart. The ground object only gives the
    // listener an owner.
    Env* env = load(at("crate", "crate", "<translate>0, 0</translate>") + at("watcher", "ground", "<translate>0, 500</translate>"));
    phWorld* world = env->woPhysical()->m_world;
    phBody* crateBody = body("crate")->body();
    StrongPtr<KillInStep> killer(new KillInStep);
    // Cleared again at the end of the test, so the listener no longer names the object after the
    // test.
    killer->m_owner = level.go("watcher");
    killer->m_victim = level.go("crate");
    killer->m_world = world;
    env->woPhysical()->addStepListener(killer.get());
    ASSERT_EQ(world->GetBodyCount(), 2);

    level.run(1);
    ASSERT_TRUE(killer->m_killedWhileLocked);
    // The component lets go of its engine body as soon as it is killed, even though the world was
    // locked.
    EXPECT_EQ(body("crate")->body(), nullptr);
    // Still in the world until the next update, but nothing on it names the killed object.
    EXPECT_EQ(world->GetBodyCount(), 2);
    // The engine body survives the locked step, but its fixture no longer carries the killed
    // object.
    EXPECT_EQ(crateBody->GetFixtureList()->GetUserData(), nullptr);
    std::vector<RayCastHit> hits;
    env->woPhysical()->rayCast({-100, 0}, {100, 0}, hits);
    EXPECT_TRUE(hits.empty());

    level.run(1);
    // The next update removes the deferred body.
    EXPECT_EQ(world->GetBodyCount(), 1);
    killer->m_owner = nullptr;
}
