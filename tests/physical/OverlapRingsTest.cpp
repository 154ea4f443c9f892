#include "physical/OverlapRings.h"

#include "core/GameObject.h"
#include "physical/Shape.h"

#include <gtest/gtest.h>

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
    std::vector<StrongPtr<OverlapRings>> results;
    collectAllOverlapRings(sources, results);
    ASSERT_FALSE(results.empty());
    EXPECT_GE(results.front()->m_key->m_objects.size(), 3u);

    // Three objects over one area: only the three-object region is recorded.
    std::vector<StrongPtr<OverlapRings>> three(sources.begin(), sources.begin() + 3);
    results.clear();
    collectAllOverlapRings(three, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->m_key->m_objects.size(), 3u);
}
