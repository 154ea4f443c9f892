// Reading large shapes: the concave polygon's cut into convex pieces (checking the rings,
// triangulating, merging the triangles) for outlines of many points, and shapes past the bound of
// a whole shape's work, which are refused. Prints milliseconds per shape, the best of three runs.
// Usage: shape_bench [largest ring size, default 100000].

#include "physical/ShapePoly.h"
#include "physical/ShapeSpline.h"
#include "physical/ShapeXml.h"
#include "physical/Triangulator.h"
#include "base/ErrorReport.h"
#include "fs/XmlFile.h"

#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Ring = ShapePoly::Ring;

double bestMs(const std::function<void()>& run)
{
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// A regular polygon: its Delaunay triangles fan across it and merge into pieces of eight.
Ring regular(int n, float radius)
{
    Ring r;
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n;
        r.emplace_back(float(radius * std::cos(a)), float(radius * std::sin(a)));
    }
    return r;
}

// A comb: n teeth hanging from a bar, every tooth a concave notch, 4n + 2 points in all.
Ring comb(int teeth)
{
    Ring r;
    for (int i = 0; i < teeth; ++i) {
        float x = 40.0f * float(i);
        r.emplace_back(x, 0.0f);
        r.emplace_back(x + 20, 0.0f);
        r.emplace_back(x + 20, -100.0f);
        r.emplace_back(x + 40, -100.0f);
    }
    r.emplace_back(40.0f * float(teeth), -200.0f);
    r.emplace_back(0.0f, -200.0f);
    std::reverse(r.begin(), r.end());
    return r;
}

// A square with a grid of k by k small square holes.
std::vector<Ring> holes(int k)
{
    float side = 40.0f * float(k) + 40;
    std::vector<Ring> rings{{{0, 0}, {side, 0}, {side, side}, {0, side}}};
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            float x = 40.0f * float(i) + 40, y = 40.0f * float(j) + 40;
            rings.push_back({{x, y}, {x, y + 20}, {x + 20, y + 20}, {x + 20, y}});
        }
    return rings;
}

size_t pointCount(const std::vector<Ring>& rings)
{
    size_t n = 0;
    for (const Ring& r : rings)
        n += r.size();
    return n;
}

std::vector<Triangulator::Point> toPoints(const Ring& ring)
{
    std::vector<Triangulator::Point> pts;
    for (const Vec2& p : ring)
        pts.push_back({p.m[0], p.m[1]});
    return pts;
}

// Every ring but the first is taken as a hole of the first.
void polyRow(const char* what, const std::vector<Ring>& rings)
{
    size_t pieces = 0;
    double triangulate = bestMs([&] {
        Triangulator t(toPoints(rings[0]));
        for (size_t i = 1; i < rings.size(); ++i)
            t.addHole(toPoints(rings[i]));
        t.triangulate();
    });
    double whole = bestMs([&] {
        StrongPtr<ShapePoly> poly(new ShapePoly);
        poly->assignRings(rings);
        poly->recalc();
        pieces = poly->m_convexPieces.size();
    });
    std::printf("%-26s %7zu points: %9.1f ms in all, %9.1f ms checking and triangulating; %6zu pieces\n", what,
                pointCount(rings), whole, triangulate, pieces);
}

// A spline of 40 arches spanning the coordinate bound, back and forth: a curve of 65,000 points,
// past the bound of a whole shape.
std::string manyArches()
{
    const float r = ShapeSpline::kMaxCoordinate;
    std::string xml = "<spline><vertices>";
    for (int i = 0; i < 20; ++i)
        for (float x : {-r, r})
            for (float y : {-r, r, -r})
                xml += "<entry>" + std::to_string(x) + ", " + std::to_string(y) + "</entry>";
    return xml + "</vertices></spline>";
}

void xmlRow(const char* what, const std::string& content)
{
    int reports = 0;
    setErrorReportHook([&](const std::string&, const std::string&) { ++reports; });
    bool made = false;
    double ms = bestMs([&] {
        TiXmlDocument doc;
        fs::parseXml(doc, "<shape>" + content + "</shape>");
        StrongPtr<Shape> shape;
        readShape(shape, doc.RootElement());
        made = shape != nullptr;
    });
    setErrorReportHook(nullptr);
    std::printf("%-26s %7zu bytes:  %9.1f ms, %s, %d reports in three reads\n", what, content.size(), ms,
                made ? "made" : "refused", reports);
}

} // namespace

int main(int argc, char** argv)
{
    int largest = argc > 1 ? std::max(8, std::atoi(argv[1])) : 100000;
    for (int n = 1000; n <= largest; n *= 10) {
        for (int m : {n, n * 4}) {
            if (m > largest)
                continue;
            polyRow(("regular " + std::to_string(m) + "-gon").c_str(), {regular(m, 10000)});
            polyRow(("comb of " + std::to_string(m / 4) + " teeth").c_str(), {comb(m / 4)});
        }
    }
    for (int k : {10, 30, 60})
        if (4 * k * k <= largest)
            polyRow(("square with " + std::to_string(k * k) + " holes").c_str(), holes(k));

    const std::string arches = manyArches();
    xmlRow("many arches", arches);
    for (int copies : {4, 64}) {
        std::string multi = "<multi>";
        for (int i = 0; i < copies; ++i)
            multi += "<entry>" + arches + "</entry>";
        multi += "</multi>";
        xmlRow((std::to_string(copies) + " copies of it").c_str(), multi);
    }
    return 0;
}
