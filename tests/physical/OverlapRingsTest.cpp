#include "physical/OverlapRings.h"

#include "core/GameObject.h"
#include "physical/Shape.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
StrongPtr<Ring> square(float x, float y, float side)
{
    StrongPtr<Ring> r(new Ring);
    r->m_points = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    r->finish();
    return r;
}

StrongPtr<OverlapRings> region(GameObject* go, StrongPtr<Ring> ring)
{
    StrongPtr<OverlapRings> r(new OverlapRings);
    r->m_key = new OverlapKey(go);
    r->m_rings.push_back(ring);
    return r;
}
} // namespace

TEST(OverlapRings, ClipsOfSquares)
{
    struct Case {
        float bx, by;
        bool hit;
        float area;
    };
    // Overlapping by half, touching along an edge, a sliver, apart.
    for (const Case& c : {Case{5, 0, true, 50}, Case{10, 0, false, 0}, Case{9.95f, 9.95f, false, 0}, Case{30, 0, false, 0}}) {
        StrongPtr<Ring> r = clipRing(*square(0, 0, 10), *square(c.bx, c.by, 10));
        EXPECT_EQ(bool(r), c.hit) << c.bx;
        if (r) {
            EXPECT_NEAR(shapeMath::signedAreaSum(r->m_points) / 2, c.area, 1e-3);
        }
    }
}

TEST(OverlapRings, ThePileSearchIsBoundedAndKeepsTheDeepestRegion)
{
    std::vector<StrongPtr<GameObject>> gos;
    std::vector<StrongPtr<OverlapRings>> sources;
    // Forty pieces on one spot would make 2^40 regions without the bound.
    for (int i = 0; i < 40; ++i) {
        gos.emplace_back(new GameObject);
        sources.push_back(region(gos.back().get(), square(0, 0, 10)));
    }
    ErrorCapture errors;
    std::vector<StrongPtr<OverlapRings>> results;
    // The search stops when it has made its budget of intersections (each of which has a ring):
    // 4096, and 64 more for each source.
    EXPECT_EQ(collectAllOverlapRings(sources, results), 4096 + 40 * 64);
    ASSERT_FALSE(results.empty());
    EXPECT_GE(results.front()->m_key->m_objects.size(), 3u);
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_NE(errors.messages()[0].find("of 40 sources"), std::string::npos) << errors.messages()[0];
    // The same pile asked again (the builder asks every think) is not reported again...
    results.clear();
    collectAllOverlapRings(sources, results);
    EXPECT_EQ(errors.count(), 1u);

    // Three objects over one area: only the three-object region is recorded.
    std::vector<StrongPtr<OverlapRings>> three(sources.begin(), sources.begin() + 3);
    results.clear();
    EXPECT_EQ(collectAllOverlapRings(three, results), 4);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->m_key->m_objects.size(), 3u);

    // ...until a search has stayed within the bound.
    results.clear();
    collectAllOverlapRings(sources, results);
    EXPECT_EQ(errors.count(), 2u);
}

TEST(OverlapRings, ABigShipOfCornerSharingBlocksGetsEveryRivetSpot)
{
    // 40 x 40 blocks overlapping their neighbours by 4, as the builder lays them: four meet at every
    // inner corner, and each corner is one spot of its four blocks.
    const int columns = 26, rows = 24;
    std::vector<StrongPtr<GameObject>> gos;
    std::vector<StrongPtr<OverlapRings>> sources;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            gos.emplace_back(new GameObject);
            sources.push_back(region(gos.back().get(), square(float(x) * 36, float(y) * 36, 40)));
        }
    ErrorCapture errors;
    std::vector<StrongPtr<OverlapRings>> results;
    int made = collectAllOverlapRings(sources, results);
    EXPECT_LT(made, overlapIntersectionBound(sources.size()));
    EXPECT_EQ(errors.count(), 0u);
    ASSERT_EQ(results.size(), size_t((columns - 1) * (rows - 1)));
    std::vector<bool> seen(results.size(), false);
    for (const StrongPtr<OverlapRings>& r : results) {
        ASSERT_EQ(r->m_key->m_objects.size(), 4u);
        // The 4 x 4 square where the blocks of corner (cx, cy) meet.
        const std::vector<Vec2>& points = r->m_rings.at(0)->m_points;
        Vec2 sum(0, 0);
        for (const Vec2& p : points)
            sum += p;
        Vec2 centre = sum * (1.0f / static_cast<float>(points.size()));
        int cx = int(std::lround((centre.m[0] - 38) / 36)), cy = int(std::lround((centre.m[1] - 38) / 36));
        ASSERT_TRUE(cx >= 0 && cx < columns - 1 && cy >= 0 && cy < rows - 1) << centre.m[0] << ", " << centre.m[1];
        EXPECT_NEAR(shapeMath::signedAreaSum(points) / 2, 16, 1e-3);
        EXPECT_FALSE(seen[size_t(cy * (columns - 1) + cx)]);
        seen[size_t(cy * (columns - 1) + cx)] = true;
    }
}

TEST(OverlapRings, PairsThatCannotMeetAreNotCounted)
{
    // Far-apart overlapping pairs: only their own intersections count, however many there are.
    std::vector<StrongPtr<GameObject>> gos;
    std::vector<StrongPtr<OverlapRings>> sources;
    for (int i = 0; i < 2000; ++i) {
        gos.emplace_back(new GameObject);
        sources.push_back(region(gos.back().get(), square(float(i / 2) * 40 + float(i % 2) * 5, 0, 10)));
    }
    ErrorCapture errors;
    std::vector<StrongPtr<OverlapRings>> results;
    EXPECT_EQ(collectAllOverlapRings(sources, results), 1000);
    EXPECT_EQ(results.size(), 1000u);
    EXPECT_EQ(errors.count(), 0u);

    // A clipper edge pushed out by the truncation of its offset still meets what it clips.
    sources.clear();
    sources.push_back(region(gos[0].get(), square(-10.5f, 0, 10)));
    sources.push_back(region(gos[1].get(), square(-0.45f, 0, 10)));
    results.clear();
    EXPECT_EQ(collectAllOverlapRings(sources, results), 1);
    EXPECT_EQ(results.size(), 1u);
}
