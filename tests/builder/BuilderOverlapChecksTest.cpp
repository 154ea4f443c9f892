/*
 * Tests the builder's two overlap queries, findOverlapViolations and findRivetSpots, on small
 * levels built from the XML templates below. Each Level loads the templates, places the named
 * objects and runs one step; its helpers then look the named pieces up and hand them to the query.
 * Most tests are tables of cases, and each case builds a fresh Level so nothing carries over
 * between cases. regionArea checks that a returned region's stated area matches the sum of its
 * child shapes' areas.
 */
#include "PhysicalLevel.h"

#include "flow/CoDirector.h"
#include "builder/BuilderOverlapChecks.h"
#include "physical/ShapeMulti.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {
// Static 10 x 10 squares with their corner at the origin, and radius-5 rivet circles. The
// overlap query sees only grouped bodies, as the pieces of a ship are.
const char* kTemplates = R"(<gos>
  <go name="nonoverlap">
    <placement/>
    <shapeSource><density>0</density><shape><convexPoly><vertices>
      <entry>0, 0</entry><entry>10, 0</entry><entry>10, 10</entry><entry>0, 10</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body/><builderNonoverlap/><filterGroupFamily><filterGroup>1</filterGroup></filterGroupFamily>
  </go>
  <go name="rivetable">
    <placement/>
    <shapeSource><density>0</density><shape><convexPoly><vertices>
      <entry>0, 0</entry><entry>10, 0</entry><entry>10, 10</entry><entry>0, 10</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body/><builderRivetable/><filterGroupFamily><filterGroup>1</filterGroup></filterGroupFamily>
  </go>
  <go name="plain">
    <placement/>
    <shapeSource><density>0</density><shape><convexPoly><vertices>
      <entry>0, 0</entry><entry>10, 0</entry><entry>10, 10</entry><entry>0, 10</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body/><filterGroupFamily><filterGroup>1</filterGroup></filterGroupFamily>
  </go>
  <go name="zone">
    <placement/>
    <shapeSource><shape><convexPoly><vertices>
      <entry>-100, -100</entry><entry>100, -100</entry><entry>100, 100</entry><entry>-100, 100</entry>
    </vertices></convexPoly></shape></shapeSource>
    <buildZone/>
  </go>
  <go name="rivet">
    <placement/>
    <shapeSource><shape><circle><radius>5</radius></circle></shape></shapeSource>
    <builderRivetable/>
  </go>
  <go name="director"><director/></go>
</gos>)";

// Builds a placed object from the template of that name under /templs/bld/, translated to (x, y),
// with optional inner XML passed through to placedGo.
std::string at(const char* name, const char* templ, float x, float y, const std::string& inner = "")
{
    return placedGo(name, std::string("/templs/bld/") + templ, translate(x, y), inner);
}

struct Level : PhysicalLevel {
    explicit Level(const std::string& gos)
    {
        // load refers to templates as /templs/bld/<name>, so the template file is registered
        // before it.
        putTemplates("templs/bld/bld.xml", kTemplates);
        load("<gos>" + gos + "</gos>");
        // Runs one step at the end of construction, so every query in these tests sees a level
        // that has already run.
        run(1);
    }
    // The named pieces are the moved set given to findOverlapViolations.
    std::vector<OverlapViolation> violations(std::initializer_list<const char*> moved)
    {
        std::vector<GameObject*> pieces;
        for (const char* n : moved)
            pieces.push_back(go(n));
        std::vector<OverlapViolation> out;
        findOverlapViolations(pieces, out);
        return out;
    }
    // Same lookup as violations, but the pieces go to findRivetSpots.
    std::vector<RivetSpot> spots(std::initializer_list<const char*> names)
    {
        std::vector<GameObject*> pieces;
        for (const char* n : names)
            pieces.push_back(go(n));
        std::vector<RivetSpot> out;
        findRivetSpots(pieces, out);
        return out;
    }
};

// The summed area of a region's pieces; the region's own area must agree.
float regionArea(const Shape& region)
{
    // Assumes the region is a ShapeMulti, as every region these queries return is expected to be;
    // any other Shape here would be a bad cast.
    const auto& multi = static_cast<const ShapeMulti&>(region);
    float sum = 0;
    for (const StrongPtr<Shape>& c : multi.m_children)
        sum += c->m_area;
    // Region and summed areas must agree to within 1e-3.
    EXPECT_NEAR(region.m_area, sum, 1e-3);
    return sum;
}
} // namespace

TEST(BuilderOverlapChecks, ViolationsBetweenMarkedParts)
{
    // count is the expected number of violations and area the expected area of the first one's
    // region.
    struct Case {
        const char* moved;
        const char* other;
        float otherX;
        int count;
        float area;
    };
    // For otherX = 5 the squares share x 5..10 and y 0..10, so the region is 5 × 10 = 50. At 30
    // they are 20 apart, and at 10 they share only an edge.
    const Case cases[] = {
        {"nonoverlap", "nonoverlap", 5, 1, 50},
        {"rivetable", "rivetable", 5, 0, 0},  // rivetable parts may overlap each other
        {"rivetable", "nonoverlap", 5, 1, 50},
        {"nonoverlap", "rivetable", 5, 1, 50},
        {"nonoverlap", "plain", 5, 0, 0},     // unmarked objects never offend
        {"nonoverlap", "nonoverlap", 30, 0, 0},
        {"nonoverlap", "nonoverlap", 10, 1, 0}, // touching: reported by the engine, empty region
    };
    for (const Case& c : cases) {
        Level level(at("m", c.moved, 0, 0) + at("o", c.other, c.otherX, 0));
        std::vector<OverlapViolation> v = level.violations({"m"});
        EXPECT_EQ(static_cast<int>(v.size()), c.count) << c.moved << " / " << c.other << " at " << c.otherX;
        // The !v.empty() guard keeps v[0] from being read when the count check has already failed.
        if (c.count && !v.empty()) {
            // The moved piece is expected first and the object it overlaps second.
            EXPECT_EQ(v[0].objects, (std::vector<GameObject*>{level.go("m"), level.go("o")}));
            EXPECT_NEAR(regionArea(*v[0].region), c.area, 1e-2) << c.moved << " / " << c.other;
        }
    }
}

TEST(BuilderOverlapChecks, MovedPiecesMayOverlapEachOther)
{
    // Both squares are in the moved set, so their overlap is not reported.
    Level level(at("m", "nonoverlap", 0, 0) + at("o", "nonoverlap", 5, 0));
    EXPECT_TRUE(level.violations({"m", "o"}).empty());
}

TEST(BuilderOverlapChecks, BuildZoneStripsAndEnemyEdit)
{
    struct Case {
        float x, y;
        int children;
        float area;
    };
    // The zone spans -100..100 on both axes and the 10 × 10 piece has its corner at (x, y). At x =
    // -105 the piece spans -105..-95, so a 5 × 10 strip of area 50 lies outside. At the corner,
    // two such strips give 50 + 50.
    const Case cases[] = {
        {0, 0, 0, -1},        // inside: no violation
        {-105, 0, 1, 50},     // 5 out to the left
        {95, 0, 1, 50},       // 5 out to the right
        {0, 95, 1, 50},       // 5 out below
        {-105, -105, 2, 100}, // a corner: two strips, sharing the corner square
    };
    for (const Case& c : cases) {
        Level level(at("z", "zone", 0, 0) + at("m", "nonoverlap", c.x, c.y));
        std::vector<OverlapViolation> v = level.violations({"m"});
        // An area of -1 marks the case with no violation.
        if (c.area < 0) {
            EXPECT_TRUE(v.empty()) << c.x << ", " << c.y;
            continue;
        }
        ASSERT_EQ(v.size(), 1u) << c.x << ", " << c.y;
        EXPECT_EQ(v[0].objects, (std::vector<GameObject*>{level.go("m"), level.go("z")}));
        EXPECT_EQ(static_cast<const ShapeMulti&>(*v[0].region).m_children.size(), static_cast<size_t>(c.children));
        EXPECT_NEAR(regionArea(*v[0].region), c.area, 1e-2) << c.x << ", " << c.y;
        if (c.children == 2) {
            // Points drawn by area reach both strips, not only the first.
            int left = 0, top = 0;
            // left counts samples with y > -100, which lie only in the left strip, and top counts
            // samples with x > -100, which lie only in the top strip. Samples in the shared corner
            // count toward neither.
            for (int i = 0; i < 200; ++i) {
                Vec2 p = v[0].region->randomPoint();
                left += p.m[1] > -100;
                top += p.m[0] > -100;
            }
            EXPECT_GT(left, 0);
            EXPECT_GT(top, 0);
        }
    }

    // Inside one zone and outside another: only the other offends.
    Level two(at("z", "zone", 0, 0) + at("far", "zone", 1000, 0) + at("m", "nonoverlap", 0, 0));
    std::vector<OverlapViolation> v = two.violations({"m"});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].objects[1], two.go("far"));

    // Editing the enemy ship lifts the zones.
    Level edit(at("z", "zone", 0, 0) + at("m", "nonoverlap", -105, 0) + "<go name=\"d\" templs=\"/templs/bld/director\"/>");
    // The flag is set after the level has run and just before the query, and the query is expected
    // to honour it then.
    edit.go("d")->getComponentOrWarn<CoDirector>("director")->m_enemyEditMode = true;
    EXPECT_TRUE(edit.violations({"m"}).empty());
}

TEST(BuilderOverlapChecks, RivetSpots)
{
    struct Case {
        std::vector<float> xs;
        size_t spots;
        size_t pieces;
        float cx;
    };
    // Each piece is a radius-5 circle on y = 0. Centres 100 apart are more than 10 apart, so those
    // circles do not touch. For {0, 4} the overlap runs from x = -1 to x = 5, and the expected
    // centre 2 is its midpoint.
    const Case cases[] = {
        {{0, 0}, 1, 2, 0},
        {{0, 0, 0}, 1, 3, 0},  // one three-piece spot, no separate pairs
        {{0, 100}, 0, 0, 0},
        {{0, 2}, 1, 2, 0},     // the first circle's centre lies in the overlap
        {{0, 4}, 1, 2, 2},     // it does not: the mean of the overlap ring
    };
    for (const Case& c : cases) {
        std::string gos;
        std::vector<std::string> names;
        for (size_t i = 0; i < c.xs.size(); ++i) {
            names.push_back("p" + std::to_string(i));
            gos += at(names.back().c_str(), "rivet", c.xs[i], 0);
        }
        Level level(gos);
        std::vector<GameObject*> pieces;
        for (const std::string& n : names)
            pieces.push_back(level.go(n));
        std::vector<RivetSpot> spots;
        findRivetSpots(pieces, spots);
        ASSERT_EQ(spots.size(), c.spots) << c.xs.size() << " at " << c.xs.back();
        // Cases with no spot have nothing more to check.
        if (!c.spots)
            continue;
        EXPECT_EQ(spots[0].pieces.size(), c.pieces);
        EXPECT_NEAR(spots[0].centre.m[0], c.cx, 0.5) << c.xs.back();
        EXPECT_NEAR(spots[0].centre.m[1], 0, 0.3);
        EXPECT_GT(regionArea(*spots[0].region), 0);
        // A spot's pieces must be exactly the placed pieces, in any order.
        EXPECT_TRUE(std::is_permutation(spots[0].pieces.begin(), spots[0].pieces.end(), pieces.begin()));
    }
}

TEST(BuilderOverlapChecks, RivetsOfOnePieceMakeNoSpot)
{
    // Piece "p" has two rivet circles on one spot; "q" joins them there.
    Level level("<go name=\"p\"><placement/>" + at("a", "rivet", 0, 0) + at("b", "rivet", 0, 0) + "</go>" +
                at("q", "rivet", 50, 0));
    EXPECT_TRUE(level.spots({"p"}).empty());
    EXPECT_TRUE(level.spots({"p", "q"}).empty());
    // Here q overlaps p's rivets, so they form one spot. It has two pieces, p and q, not three,
    // because a and b count as the single piece p.
    Level joined("<go name=\"p\"><placement/>" + at("a", "rivet", 0, 0) + at("b", "rivet", 0, 0) + "</go>" +
                 at("q", "rivet", 0, 0));
    std::vector<RivetSpot> spots = joined.spots({"p", "q"});
    ASSERT_EQ(spots.size(), 1u);
    EXPECT_EQ(spots[0].pieces.size(), 2u);
}

TEST(BuilderOverlapChecks, EveryPairOfABigShipGetsItsSpot)
{
    // Far-apart pairs of overlapping rivets: the pairs that cannot meet must not use up the search.
    for (int pairs : {100, 300}) {
        std::string gos;
        // Pair i has centres at 40i and 40i + 2. Pairs are 40 apart, well beyond the 10 needed for
        // radius-5 circles to touch, so only the two circles of each pair overlap.
        for (int i = 0; i < pairs; ++i) {
            gos += at(("a" + std::to_string(i)).c_str(), "rivet", float(i) * 40, 0);
            gos += at(("b" + std::to_string(i)).c_str(), "rivet", float(i) * 40 + 2, 0);
        }
        Level level(gos);
        std::vector<GameObject*> pieces;
        for (int i = 0; i < pairs; ++i) {
            pieces.push_back(level.go("a" + std::to_string(i)));
            pieces.push_back(level.go("b" + std::to_string(i)));
        }
        // Collects errors raised during the search; none are allowed.
        ErrorCapture errors;
        std::vector<RivetSpot> spots;
        findRivetSpots(pieces, spots);
        ASSERT_EQ(spots.size(), size_t(pairs));
        for (const RivetSpot& s : spots) {
            ASSERT_EQ(s.pieces.size(), 2u);
            // Recovers the pair index from the spot's centre, for example 120.2 / 40 rounds to 3.
            // As in the {0, 2} case, the expected centre is the pair's first circle at 40i.
            int i = int(std::lround(s.centre.m[0] / 40));
            EXPECT_NEAR(s.centre.m[0], float(i) * 40, 0.5);
            // Pieces were pushed as a0, b0, a1, b1 and so on, so pair i occupies entries 2i and 2i
            // + 1.
            EXPECT_TRUE(std::is_permutation(s.pieces.begin(), s.pieces.end(),
                                            pieces.begin() + 2 * i, pieces.begin() + 2 * i + 2));
        }
        EXPECT_EQ(errors.count(), 0u);
    }
}
