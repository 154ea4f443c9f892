#include "physical/Triangulator.h"

#include "base/ErrorReport.h"
#include "base/Format.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Constrained_triangulation_face_base_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/box_intersection_d.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <list>

namespace {
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
// -1 until the flood fill below reaches the face; then how many constraints lie between it and
// the outside.
struct FaceNesting {
    int level = -1;
};
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<int, Kernel>;
using FaceBaseInfo = CGAL::Triangulation_face_base_with_info_2<FaceNesting, Kernel>;
using FaceBase = CGAL::Constrained_triangulation_face_base_2<Kernel, FaceBaseInfo>;
using Tds = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::No_constraint_intersection_tag>;
using KPoint = Kernel::Point_2;
using KSegment = Kernel::Segment_2;

// Marks every face reachable from start without crossing a constraint with the level; the
// constrained edges met on the way are queued for the next level.
void floodLevel(Cdt& cdt, Cdt::Face_handle start, int level, std::list<Cdt::Edge>& border)
{
    if (start->info().level != -1)
        return;
    std::list<Cdt::Face_handle> queue{start};
    while (!queue.empty()) {
        Cdt::Face_handle f = queue.front();
        queue.pop_front();
        if (f->info().level != -1)
            continue;
        f->info().level = level;
        for (int i = 0; i < 3; ++i) {
            Cdt::Edge e(f, i);
            Cdt::Face_handle n = f->neighbor(i);
            if (n->info().level != -1)
                continue;
            if (cdt.is_constrained(e))
                border.push_back(e);
            else
                queue.push_back(n);
        }
    }
}

void markNesting(Cdt& cdt)
{
    std::list<Cdt::Edge> border;
    floodLevel(cdt, cdt.infinite_face(), 0, border);
    while (!border.empty()) {
        Cdt::Edge e = border.front();
        border.pop_front();
        Cdt::Face_handle n = e.first->neighbor(e.second);
        if (n->info().level == -1)
            floodLevel(cdt, n, e.first->info().level + 1, border);
    }
}

KPoint toK(const Triangulator::Point& p)
{
    return KPoint(p.x, p.y);
}

constexpr size_t kNoRing = size_t(-1);

// Whether two edges meet anywhere but at one end they share: a crossing, an end on the other
// edge, or an overlap. The predicates are exact.
bool edgesMeet(const KSegment& s, const KSegment& t)
{
    if (!CGAL::do_intersect(s, t))
        return false;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (s.vertex(i) == t.vertex(j)) {
                // Two edges from one point meet only there unless they run along each other.
                const KPoint& a = s.vertex(1 - i);
                const KPoint& b = t.vertex(1 - j);
                return CGAL::collinear(a, s.vertex(i), b) && !CGAL::collinear_are_ordered_along_line(a, s.vertex(i), b);
            }
    return true;
}

// Whether two edges of rings first .. end - 1 (and of ring extra, when given) meet anywhere but
// at the end that neighbours share. Only edges whose bounding boxes meet are compared.
bool ringsCross(const std::vector<Triangulator::Point>& points, const std::vector<size_t>& ringStart, size_t first,
                size_t end, size_t extra)
{
    std::vector<KSegment> edges;
    auto addRing = [&](size_t r) {
        size_t begin = ringStart[r], n = ringStart[r + 1] - begin;
        for (size_t i = 0; i < n; ++i)
            edges.emplace_back(toK(points[begin + i]), toK(points[begin + (i + 1) % n]));
    };
    for (size_t r = first; r < end; ++r)
        addRing(r);
    if (extra != kNoRing)
        addRing(extra);
    using Box = CGAL::Box_intersection_d::Box_with_info_d<double, 2, size_t>;
    std::vector<Box> boxes;
    boxes.reserve(edges.size());
    for (size_t i = 0; i < edges.size(); ++i)
        boxes.emplace_back(edges[i].bbox(), i);
    bool met = false;
    CGAL::box_self_intersection_d(boxes.begin(), boxes.end(), [&](const Box& a, const Box& b) {
        if (!met && edgesMeet(edges[a.info()], edges[b.info()]))
            met = true;
    });
    return met;
}
} // namespace

Triangulator::Triangulator(const std::vector<Point>& outline) : m_points(outline), m_ringStart{0, outline.size()} {}

Triangulator::~Triangulator() = default;

void Triangulator::addHole(const std::vector<Point>& hole)
{
    m_points.insert(m_points.end(), hole.begin(), hole.end());
    m_ringStart.push_back(m_points.size());
}

bool Triangulator::validate() const
{
    size_t rings = m_ringStart.size() - 1;
    for (size_t r = 0; r < rings; ++r) {
        size_t n = m_ringStart[r + 1] - m_ringStart[r];
        if (n < 3) {
            reportError(formatString("Polygon ring %d has %d points; a ring needs at least 3", int(r), int(n)));
            return false;
        }
    }
    for (const Point& p : m_points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            reportError("Polygon point with a coordinate that is not a finite number");
            return false;
        }
    std::vector<Point> sorted = m_points;
    std::sort(sorted.begin(), sorted.end(), [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i].x == sorted[i - 1].x && sorted[i].y == sorted[i - 1].y) {
            reportError(formatString("Polygon point (%f, %f) is repeated", sorted[i].x, sorted[i].y));
            return false;
        }

    // Neighbouring edges share one end; they may not fold back over each other.
    for (size_t r = 0; r < rings; ++r) {
        size_t begin = m_ringStart[r], n = m_ringStart[r + 1] - begin;
        for (size_t i = 0; i < n; ++i) {
            const KPoint a = toK(m_points[begin + i]), b = toK(m_points[begin + (i + 1) % n]),
                         c = toK(m_points[begin + (i + 2) % n]);
            if (CGAL::collinear(a, b, c) && !CGAL::collinear_are_ordered_along_line(a, b, c)) {
                reportError(formatString("Polygon ring %d folds back on itself at point %d", int(r), int((i + 1) % n)));
                return false;
            }
        }
    }
    // Any other meeting of two edges, found by one pass over all of them.
    auto cross = [this](size_t first, size_t end, size_t extra = kNoRing) {
        return ringsCross(m_points, m_ringStart, first, end, extra);
    };
    if (!cross(0, rings))
        return true;
    // Which rings, for the report: the first ring that meets itself or one before it, found by
    // halving (a few more passes, on damaged data only).
    size_t lo = 0, hi = rings - 1;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (cross(0, mid + 1))
            hi = mid;
        else
            lo = mid + 1;
    }
    const size_t second = lo;
    if (cross(second, second + 1)) {
        reportError(formatString("Polygon ring %d crosses itself", int(second)));
        return false;
    }
    lo = 0;
    hi = second - 1;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (cross(0, mid + 1, second))
            hi = mid;
        else
            lo = mid + 1;
    }
    reportError(formatString("Polygon rings %d and %d cross or touch", int(lo), int(second)));
    return false;
}

bool Triangulator::triangulate()
{
    m_triangles.clear();
    if (!validate())
        return false;
    try {
        Cdt cdt;
        std::vector<Cdt::Vertex_handle> handles;
        handles.reserve(m_points.size());
        for (size_t i = 0; i < m_points.size(); ++i) {
            Cdt::Vertex_handle v = cdt.insert(toK(m_points[i]));
            v->info() = int(i);
            handles.push_back(v);
        }
        for (size_t r = 0; r + 1 < m_ringStart.size(); ++r) {
            size_t begin = m_ringStart[r], n = m_ringStart[r + 1] - begin;
            for (size_t i = 0; i < n; ++i)
                cdt.insert_constraint(handles[begin + i], handles[begin + (i + 1) % n]);
        }
        markNesting(cdt);
        for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f)
            if (f->info().level % 2 == 1)
                m_triangles.push_back({f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()});
    } catch (const std::exception& e) {
        m_triangles.clear();
        reportError(formatString("Polygon triangulation failed: %s", e.what()));
        return false;
    }
    return true;
}
