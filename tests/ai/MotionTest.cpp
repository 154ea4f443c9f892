/*
 * Tests two motion components. CoSplineFollower moves its object along the vertex list of another
 * object's shape at a constant speed, set by travelTime, and keeps its position in the path
 * object's current frame. CoTurnToVelocity rotates a body so that its x axis points along its
 * velocity, keeping its position. followerLevel and turnerLevel build small levels for each.
 * Positions are checked after a given number of level thinks, or after one direct think of kDt.
 */
#include "ai/CoSplineFollower.h"
#include "ai/CoTurnToVelocity.h"
#include "core/CoPlacement.h"
#include "physical/PhysicalLevel.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// One step of a 60 Hz think, used when calling think directly.
constexpr float kDt = 1.0f / 60;

// A path object "path" with the given shape, and a follower "rider" on it.
std::string followerLevel(const std::string& shape, const std::string& followerValues,
                          const std::string& riderTransform = "",
                          const std::string& pathTransform = translate(0, 0))
{
    // The rider's own transform ends with a translation to (7, 8), which shows whether the
    // follower overwrote it.
    return "<gos><go name=\"path\"><placement><transform>" + pathTransform +
           "</transform></placement><shapeSource><shape>" + shape + "</shape></shapeSource></go>" +
           "<go name=\"rider\"><placement><transform>" + riderTransform + translate(7, 8) +
           "</transform></placement><splineFollower><pathGo>/activeLevel/path</pathGo>" + followerValues +
           "</splineFollower></go></gos>";
}

std::string polyLine(std::initializer_list<const char*> points)
{
    std::string v;
    for (const char* p : points)
        v += std::string("<entry>") + p + "</entry>";
    return "<polyLine><vertices>" + v + "</vertices></polyLine>";
}

// Two segments of 100 each, 200 in all, turning at (100, 100).
const std::string kElbow = polyLine({"0, 0", "100, 0", "100, 100"});

void expectNear(const Vec2& a, const Vec2& b, float tol = 1e-3f)
{
    EXPECT_NEAR(a.m[0], b.m[0], tol);
    EXPECT_NEAR(a.m[1], b.m[1], tol);
}

} // namespace

TEST(CoSplineFollower, WalksThePathAtConstantSpeed)
{
    PhysicalLevel level;
    // travelTime 2 over 200 units gives 100 units per second, so 60 thinks reach the elbow and 30
    // more go 50 up the second segment.
    level.load(followerLevel(kElbow, "<travelTime>2</travelTime>"));
    GameObject* rider = level.go("rider");
    expectNear(goPosition(rider), Vec2(0, 0));
    level.run(60);
    expectNear(goPosition(rider), Vec2(100, 0), 0.01f);
    level.run(30);
    expectNear(goPosition(rider), Vec2(100, 50), 0.01f);
    level.run(30);
    expectNear(goPosition(rider), Vec2(100, 100), 0.01f);
    level.run(60);
    // Past the end, progress clamps at 1 and the position is exact.
    EXPECT_EQ(goPosition(rider), Vec2(100, 100));
    EXPECT_EQ(rider->getComponentOrWarn<CoSplineFollower>()->m_progress, 1.0f);
}

TEST(CoSplineFollower, TravelTimeEdges)
{
    struct Row {
        const char* travelTime;
        Vec2 afterOneThink;
    };
    // Zero travel time lands on the end at the first think; a negative one never moves off the
    // start.
    const Row rows[] = {{"0", Vec2(100, 100)}, {"-1", Vec2(0, 0)}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.travelTime);
        PhysicalLevel level;
        level.load(followerLevel(kElbow, std::string("<travelTime>") + r.travelTime + "</travelTime>"));
        level.run(1);
        EXPECT_EQ(goPosition(level.go("rider")), r.afterOneThink);
    }
}

TEST(CoSplineFollower, StartReplacesRotationMirrorAndScale)
{
    PhysicalLevel level;
    // Rotation, mirror, scale and the (7, 8) translation are all replaced by the path start, the
    // origin, giving identity.
    level.load(followerLevel(kElbow, "", "<rotate>0.7</rotate><xmirror/><scale>2, 3</scale>"));
    Mat3 expected = Mat3::identity();
    EXPECT_EQ(level.go("rider")->getPlacement()->m_transform, expected);
}

TEST(CoSplineFollower, AMovingPathCarriesTheFollower)
{
    PhysicalLevel level;
    // The path sits at (500, 200), so one second later the end (100, 100) is at (600, 300).
    level.load(followerLevel(kElbow, "<travelTime>1</travelTime>", "", translate(500, 200)));
    level.run(60);
    expectNear(goPosition(level.go("rider")), Vec2(600, 300));
    GameObject* path = level.go("path");
    path->getPlacement()->setTransform(makeTranslation(Vec2(-50, 10)) * makeRotation(1.5707964f));
    level.run(1);
    // (100, 100) of the path's frame, turned a quarter and moved.
    expectNear(goPosition(level.go("rider")), Vec2(-150, 110), 0.01f);
}

TEST(CoSplineFollower, DegeneratePaths)
{
    struct Row {
        const char* name;
        std::string shape;
        Vec2 atStart;
        Vec2 atHalf;
    };
    const Row rows[] = {
        // Two equal vertices at the start: the point is their place, not 0 / 0.
        {"zero-length first segment", polyLine({"10, 10", "10, 10", "50, 10"}), Vec2(10, 10), Vec2(30, 10)},
        {"one vertex", polyLine({"40, 60"}), Vec2(40, 60), Vec2(40, 60)},
        // No vertex list: the follower stays where its template put it.
        {"circle", "<circle><center>0, 0</center><radius>5</radius></circle>", Vec2(7, 8), Vec2(7, 8)},
        {"empty", polyLine({}), Vec2(7, 8), Vec2(7, 8)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PhysicalLevel level;
        level.load(followerLevel(r.shape, "<travelTime>1</travelTime>"));
        GameObject* rider = level.go("rider");
        expectNear(goPosition(rider), r.atStart);
        level.run(30);
        expectNear(goPosition(rider), r.atHalf, 0.01f);
        EXPECT_FALSE(std::isnan(goPosition(rider).m[0]));
    }
}

TEST(CoSplineFollower, WithoutPathObjectOrShapeSourceStaysPut)
{
    ErrorCapture errors;
    PhysicalLevel level;
    // "a" has no path object, and "b" points to an object without a shape source.
    level.load("<gos><go name=\"bare\"><placement/></go>"
               "<go name=\"a\"><placement><transform>" + translate(3, 4) +
               "</transform></placement><splineFollower/></go>"
               "<go name=\"b\"><placement><transform>" + translate(5, 6) +
               "</transform></placement><splineFollower><pathGo>/activeLevel/bare</pathGo></splineFollower></go></gos>");
    level.run(10);
    EXPECT_EQ(goPosition(level.go("a")), Vec2(3, 4));
    EXPECT_EQ(goPosition(level.go("b")), Vec2(5, 6));
    // The missing shape source is reported once.
    EXPECT_EQ(errors.count(), 1u);
}

namespace {

// A body "mover" at (300, 400) with the given transform elements before its translation, no
// gravity, turned to its velocity.
std::string turnerLevel(const std::string& transform)
{
    // A small circle body with gravity off, so the velocity set by the test stays as it is.
    return "<gos><go name=\"mover\"><placement><transform>" + transform + translate(300, 400) +
           "</transform></placement><shapeSource><shape><circle><center>0, 0</center><radius>5</radius></circle>"
           "</shape></shapeSource><body><gravityEffected>false</gravityEffected></body><turnToVelocity/></go></gos>";
}

} // namespace

TEST(CoTurnToVelocity, PointsTheXAxisAlongTheVelocity)
{
    struct Row {
        const char* name;
        const char* transform;
        Vec2 velocity;
        Vec2 xAxis;
        Vec2 yAxis;
    };
    // Down the screen, (0, 200) turns x to (0, 1) and y to (-1, 0). At rest the axes return to (1,
    // 0) and (0, 1) from a turned start. With a mirror, x points against the velocity. A scale of
    // 2 is dropped, leaving unit axes.
    const Row rows[] = {
        {"down the screen", "", Vec2(0, 200), Vec2(0, 1), Vec2(-1, 0)},
        {"at rest", "<rotate>1</rotate>", Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)},
        {"mirrored, to the right", "<xmirror/>", Vec2(50, 0), Vec2(-1, 0), Vec2(0, 1)},
        {"scaled by 2", "<scale>2, 2</scale>", Vec2(-30, 0), Vec2(-1, 0), Vec2(0, -1)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PhysicalLevel level;
        level.load(turnerLevel(r.transform));
        GameObject* mover = level.go("mover");
        CoBody* body = level.body("mover");
        body->setLinearVelocity(r.velocity);
        const Vec2 position = goPosition(mover);
        mover->getComponentOrWarn<CoTurnToVelocity>()->think(kDt);
        const Mat3& m = mover->getPlacement()->m_transform;
        expectNear(Vec2(m.m[0], m.m[1]), r.xAxis, 1e-5f);
        expectNear(Vec2(m.m[3], m.m[4]), r.yAxis, 1e-5f);
        // Only the orientation changes; the translation stays where it was.
        EXPECT_EQ(m.translation(), position);
    }
}
