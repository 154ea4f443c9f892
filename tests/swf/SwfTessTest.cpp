// Fill tessellation of shapes read from our writer's files.
#include "SwfFixtures.h"

#include "swf/Tessellator.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace swftest;

namespace {

using Triangle = std::array<std::pair<float, float>, 3>;

// The triangles of one style's list as sorted corner positions, for comparing two results.
std::multiset<Triangle> triangles(const SwfShape& s, size_t style)
{
    std::multiset<Triangle> out;
    const auto& list = s.m_indexLists[style];
    for (size_t i = 0; i + 2 < list.size(); i += 3) {
        Triangle t;
        for (int k = 0; k < 3; ++k) {
            const Vec2& v = s.m_vertices[size_t(list[i + size_t(k)])];
            t[size_t(k)] = {v.m[0], v.m[1]};
        }
        std::sort(t.begin(), t.end());
        out.insert(t);
    }
    return out;
}

double area(const SwfShape& s, size_t style)
{
    double a = 0;
    const auto& list = s.m_indexLists[style];
    for (size_t i = 0; i + 2 < list.size(); i += 3) {
        Vec2 p = s.m_vertices[size_t(list[i])], q = s.m_vertices[size_t(list[i + 1])], r = s.m_vertices[size_t(list[i + 2])];
        a += std::fabs(double(cross(q - p, r - p))) / 2;
    }
    return a;
}

struct Loaded {
    StrongPtr<Swf> swf;
    SwfShape* shape = nullptr;
};

Loaded tessellated(const swfw::Shape& s, float maxScale = 1.0f)
{
    swfw::Tags t;
    t.defineShape(32, 1, s);
    Loaded l;
    l.swf = loadBytes(fileOf(t));
    l.shape = shapeAt(l.swf.get(), 1);
    EXPECT_NE(l.shape, nullptr);
    if (l.shape) {
        l.shape->m_maxScale = maxScale;
        Swf::tessellateShape(l.swf.get(), l.shape);
    }
    return l;
}

// Appends a closed polygon through the points (absolute) to the records.
void polygon(swfw::Shape& s, std::vector<std::pair<int, int>> pts)
{
    s.records.push_back(swfw::ShapeRecord::move(pts[0].first, pts[0].second));
    pts.push_back(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i)
        s.records.push_back(swfw::ShapeRecord::line(pts[i].first - pts[i - 1].first, pts[i].second - pts[i - 1].second));
}

} // namespace

class SwfTessTest : public SwfTest {};

TEST_F(SwfTessTest, SquareEitherSide)
{
    Loaded right = tessellated(rectShape(0, 0, 100, 100, rgba(255, 0, 0), true));
    Loaded left = tessellated(rectShape(0, 0, 100, 100, rgba(255, 0, 0), false));
    for (Loaded* l : {&right, &left}) {
        EXPECT_FALSE(l->shape->m_tessFailed);
        ASSERT_EQ(l->shape->m_indexLists.size(), 1u);
        EXPECT_EQ(l->shape->m_indexLists[0].size(), 6u);
        EXPECT_EQ(l->shape->m_vertices.size(), 4u);  // the closing repeat keeps one index
        EXPECT_DOUBLE_EQ(area(*l->shape, 0), 10000.0);
    }
    // The same corners either way (GLU may cut the square along the other diagonal).
    std::set<std::pair<float, float>> corners[2];
    for (int k = 0; k < 2; ++k)
        for (const Vec2& v : (k ? left : right).shape->m_vertices)
            corners[k].insert({v.m[0], v.m[1]});
    EXPECT_EQ(corners[0], corners[1]);
    EXPECT_EQ(triangles(*right.shape, 0).size(), 2u);

    // The rings themselves: one of four points, in opposite directions.
    std::vector<std::vector<Vec2>> rings;
    for (Loaded* l : {&right, &left}) {
        swftes::Tessellator t(l->swf.get(), l->shape);
        t.buildEdges();
        t.triangulate();
        ASSERT_EQ(t.m_rings[0]->m_rings.size(), 1u);
        rings.push_back(*t.m_rings[0]->m_rings[0]);
    }
    ASSERT_EQ(rings[0].size(), 4u);
    ASSERT_EQ(rings[1].size(), 4u);
    double signs[2];
    for (int k = 0; k < 2; ++k) {
        double a = 0;
        for (size_t i = 0; i < 4; ++i)
            a += double(cross(rings[size_t(k)][i], rings[size_t(k)][(i + 1) % 4]));
        signs[k] = a;
    }
    EXPECT_LT(signs[0] * signs[1], 0);
}

TEST_F(SwfTessTest, SharedSidesHolesAndOpenPaths)
{
    // Two squares sharing the side x = 100, style 1 left of it and style 2 right.
    swfw::Shape two;
    two.fills = {swfw::FillStyle::solid(rgba(255, 0, 0)), swfw::FillStyle::solid(rgba(0, 255, 0))};
    two.records.push_back(swfw::ShapeRecord::styles(0, 1));
    polygon(two, {{100, 0}, {0, 0}, {0, 100}, {100, 100}});
    two.records.push_back(swfw::ShapeRecord::styles(0, 2));
    polygon(two, {{100, 100}, {200, 100}, {200, 0}, {100, 0}});
    Loaded shared = tessellated(two);
    ASSERT_EQ(shared.shape->m_indexLists.size(), 2u);
    auto uses = [&](size_t style, Vec2 p) {
        for (int i : shared.shape->m_indexLists[style])
            if (shared.shape->m_vertices[size_t(i)] == p)
                return true;
        return false;
    };
    for (Vec2 p : {Vec2(100, 0), Vec2(100, 100)}) {
        EXPECT_TRUE(uses(0, p));
        EXPECT_TRUE(uses(1, p));
    }
    EXPECT_EQ(shared.shape->m_vertices.size(), 6u);

    // A frame: a square with a square hole, one style; the odd rule keeps the frame only.
    swfw::Shape frame;
    frame.fills = {swfw::FillStyle::solid(rgba(0, 0, 255))};
    frame.records.push_back(swfw::ShapeRecord::styles(0, 1));
    polygon(frame, {{0, 0}, {300, 0}, {300, 300}, {0, 300}});
    polygon(frame, {{100, 100}, {200, 100}, {200, 200}, {100, 200}});
    Loaded holed = tessellated(frame);
    EXPECT_DOUBLE_EQ(area(*holed.shape, 0), 300.0 * 300 - 100.0 * 100);

    // An open path beside a closed one: the failure is marked, the closed ring still fills.
    swfw::Shape open = rectShape(0, 0, 100, 100);
    open.records.push_back(swfw::ShapeRecord::move(500, 500));
    open.records.push_back(swfw::ShapeRecord::line(100, 0));
    open.records.push_back(swfw::ShapeRecord::line(0, 100));
    Loaded failed = tessellated(open);
    EXPECT_TRUE(failed.shape->m_tessFailed);
    EXPECT_DOUBLE_EQ(area(*failed.shape, 0), 10000.0);
}

TEST_F(SwfTessTest, FlatteningAndThinning)
{
    // A shallow curve: every sample lies within 10 twips of an end point.
    swfw::Shape curve;
    curve.fills = {swfw::FillStyle::solid(rgba(1, 1, 1))};
    curve.records = {swfw::ShapeRecord::styles(0, 1), swfw::ShapeRecord::move(0, 0), swfw::ShapeRecord::curve(8, 2, 8, -2)};
    swfw::Tags t;
    t.defineShape(32, 1, curve);
    StrongPtr<Swf> swf = loadBytes(fileOf(t));
    swftes::Tessellator tess(swf.get(), shapeAt(swf.get(), 1));
    tess.buildEdges();
    ASSERT_EQ(tess.m_edgeMaps[0].size(), 1u);
    const swftes::Edge* e = tess.m_edgeMaps[0].begin()->second[0];
    ASSERT_EQ(e->count, 2);
    EXPECT_EQ(e->last(), Vec2(16, 0));

    // A square drawn with a point in the middle of every side: at scale 1 the side points lie on
    // the line and go; at 1e-7 every ring keeps three points, but a point that another ring
    // still uses is given to GLU all the same.
    swfw::Shape mids;
    mids.fills = {swfw::FillStyle::solid(rgba(1, 1, 1)), swfw::FillStyle::solid(rgba(2, 2, 2))};
    mids.records.push_back(swfw::ShapeRecord::styles(0, 1));
    polygon(mids, {{0, 0}, {0, 500}, {0, 1000}, {500, 1000}, {1000, 1000}, {1000, 500}, {1000, 0}, {500, 0}});
    Loaded fine = tessellated(mids, 1.0f);
    EXPECT_EQ(fine.shape->m_indexLists[0].size(), 6u);
    Loaded coarse = tessellated(mids, 0.0000001f);
    EXPECT_EQ(coarse.shape->m_vertices.size(), 3u);
    // The same beside a ring of another style that shares the right side's three points: ring
    // 1 keeps three points and ring 2 three, but a shared point that one ring still uses is
    // given with the other ring too.
    swfw::Shape neighbours = mids;
    neighbours.records.push_back(swfw::ShapeRecord::styles(0, 2));
    polygon(neighbours, {{1000, 0}, {1000, 500}, {1000, 1000}, {2000, 1000}, {2000, 0}});
    Loaded both = tessellated(neighbours, 0.0000001f);
    EXPECT_GT(both.shape->m_vertices.size(), 3u);
    EXPECT_LT(both.shape->m_vertices.size(), 7u);
}

TEST_F(SwfTessTest, LongStraightRunsThinInBoundedWork)
{
    // 20000 points on one straight side: the run cap keeps one point in every 1024 or so.
    std::vector<std::pair<int, int>> pts;
    for (int x = 0; x <= 20000 * 3; x += 3)
        pts.emplace_back(x, 0);
    pts.emplace_back(60000, 1000);
    pts.emplace_back(0, 1000);
    swfw::Shape s;
    s.fills = {swfw::FillStyle::solid(rgba(1, 1, 1))};
    s.records.push_back(swfw::ShapeRecord::styles(0, 1));
    polygon(s, pts);
    Loaded l = tessellated(s, 1.0f);
    EXPECT_FALSE(l.shape->m_tessFailed);
    EXPECT_LT(l.shape->m_vertices.size(), 60u);
    EXPECT_NEAR(area(*l.shape, 0), 60000.0 * 1000, 1.0);
}

TEST_F(SwfTessTest, SameFileSameResult)
{
    std::vector<uint8_t> file;
    {
        swfw::Tags t;
        swfw::Shape s = rectShape(0, 0, 3000, 2000);
        s.fills.push_back(swfw::FillStyle::solid(rgba(0, 0, 255)));
        s.records.push_back(swfw::ShapeRecord::styles(0, 2));
        s.records.push_back(swfw::ShapeRecord::move(500, 500));
        for (int i = 0; i < 4; ++i)
            s.records.push_back(swfw::ShapeRecord::curve(300, (i % 2) ? 200 : -200, 300, 0));
        s.records.push_back(swfw::ShapeRecord::line(0, 800));
        s.records.push_back(swfw::ShapeRecord::line(-2400, 0));
        s.records.push_back(swfw::ShapeRecord::line(0, -800));
        t.defineShape(32, 1, s);
        file = fileOf(t);
    }
    SwfVertexArray vertices;
    std::vector<SwfIndexList> lists;
    for (int run = 0; run < 2; ++run) {
        StrongPtr<Swf> swf = loadBytes(file);
        SwfShape* shape = shapeAt(swf.get(), 1);
        shape->m_maxScale = 1.0f;
        Swf::tessellateShape(swf.get(), shape);
        EXPECT_FALSE(shape->m_tessFailed);
        if (run == 0) {
            vertices = shape->m_vertices;
            lists = shape->m_indexLists;
            EXPECT_GT(lists[1].size(), 6u);
        } else {
            EXPECT_EQ(shape->m_vertices, vertices);
            EXPECT_EQ(shape->m_indexLists, lists);
        }
    }
}
