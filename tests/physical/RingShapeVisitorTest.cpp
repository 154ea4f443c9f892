/*
 * Checks how `RingShapeVisitor` turns shapes into rings in world space, using two objects at (50,
 * 20), one of them mirrored in x. Polygons must come out with positive winding even under the
 * mirror, which flips their order. Circles become 10-point rings. With the point flag set, a
 * circle becomes a radius-3 ring at its centre and its centre is recorded as a point.
 */
#include "PhysicalLevel.h"

#include "physical/RingShapeVisitor.h"
#include "physical/Shape.h"
#include "physical/ShapeCircle.h"
#include "physical/ShapeConvexPoly.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The level is built in the constructor, so each test takes a fresh level as a local.
// `PhysicalLevel`'s destructor then kills it when the test ends.
struct Placed : PhysicalLevel {
    Placed()
    {
        load(R"(<gos>
          <go name="plain"><placement><transform><translate>50, 20</translate></transform></placement></go>
          <go name="mirrored"><placement><transform><translate>50, 20</translate><xmirror/></transform></placement></go>
        </gos>)");
    }
};
} // namespace

TEST(RingShapeVisitor, PolygonsKeepPositiveWindingUnderMirroring)
{
    Placed level;
    ShapeConvexPoly square;
    square.assignVertices({{0, 0}, {10, 0}, {10, 5}, {0, 5}});
    square.recalc();
    struct Case {
        const char* object;
        std::vector<Vec2> expected;
    };
    const Case cases[] = {
        {"plain", {{50, 20}, {60, 20}, {60, 25}, {50, 25}}},
        // x negated about the object, then the order reversed.
        {"mirrored", {{50, 25}, {40, 25}, {40, 20}, {50, 20}}},
    };
    for (const Case& c : cases) {
        // With the flag false, no point is recorded for the polygon.
        RingShapeVisitor visitor(level.go(c.object), level.go(c.object), false);
        square.accept(visitor);
        ASSERT_EQ(visitor.m_rings->m_rings.size(), 1u);
        const std::vector<Vec2>& points = visitor.m_rings->m_rings[0]->m_points;
        ASSERT_EQ(points.size(), c.expected.size()) << c.object;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].m[0], c.expected[i].m[0], 1e-4) << c.object << " " << i;
            EXPECT_NEAR(points[i].m[1], c.expected[i].m[1], 1e-4) << c.object << " " << i;
        }
        EXPECT_GT(shapeMath::signedAreaSum(points), 0) << c.object;
        EXPECT_FALSE(visitor.m_rings->m_hasPoint);
    }
}

TEST(RingShapeVisitor, CirclesAsRingsOrAsRivetPoints)
{
    Placed level;
    ShapeCircle circle;
    circle.setCenter(Vec2(4, 0));
    circle.setRadius(8);
    circle.recalc();
    struct Case {
        const char* object;
        bool points;
        float radius;
        float cx;
    };
    // The circle's centre x of 4 lands at 50 + 4 = 54 plain and at 50 - 4 = 46 mirrored. With the
    // point flag, the ring shrinks from radius 8 to 3.
    const Case cases[] = {
        {"plain", false, 8, 54},
        {"plain", true, 3, 54},
        {"mirrored", true, 3, 46},
    };
    for (const Case& c : cases) {
        RingShapeVisitor visitor(level.go(c.object), level.go(c.object), c.points);
        circle.accept(visitor);
        ASSERT_EQ(visitor.m_rings->m_rings.size(), 1u);
        const std::vector<Vec2>& ring = visitor.m_rings->m_rings[0]->m_points;
        ASSERT_EQ(ring.size(), 10u);
        for (const Vec2& p : ring)
            EXPECT_NEAR(std::hypot(p.m[0] - c.cx, p.m[1] - 20), c.radius, 1e-3) << c.object;
        EXPECT_GT(shapeMath::signedAreaSum(ring), 0) << c.object;
        EXPECT_EQ(visitor.m_rings->m_hasPoint, c.points);
        if (c.points) {
            EXPECT_NEAR(visitor.m_rings->m_pointCentre.m[0], c.cx, 1e-4);
            EXPECT_NEAR(visitor.m_rings->m_pointCentre.m[1], 20, 1e-4);
        }
    }
}
