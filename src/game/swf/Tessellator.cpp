/*
 * Turns a shape's filled paths into a shared, deduplicated vertex array and one triangle index
 * list per fill style. buildEdges must run first: it flattens each segment and files one directed
 * copy per filled side in that style's map, keyed by its truncated start point. triangulate then
 * chains those edges into closed rings, thins the rings, and hands the surviving points to GLU.
 * GLU's callbacks write triangles into m_list and add crossing points as new vertices of the
 * shape.
 */
#include "swf/Tessellator.h"

#include "swf/BlockArena.h"
#include "swf/Swf.h"
#include "swf/SwfShape.h"

#include <GL/glu.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace swftes {

namespace {

// Truncates toward zero like int(v), but NaN gives 0 and values outside int's range saturate to
// INT_MIN or INT_MAX. float(INT_MAX) rounds up to 2^31, so the second test also catches exactly
// 2^31.
int truncInt(float v)
{
    if (!(v > float(INT_MIN)))
        return v != v ? 0 : INT_MIN;
    if (!(v < float(INT_MAX)))
        return INT_MAX;
    return int(v);
}

// Edge endpoints are matched on these truncated coordinates, so (3.7, -2.2) and (3.1, -2.9) both
// key as (3, -2).
IntPoint intPoint(const Vec2& p) { return IntPoint{truncInt(p.m[0]), truncInt(p.m[1])}; }

} // namespace

Tessellator::Tessellator(Swf* owner, SwfShape* shape) : m_owner(owner), m_shape(shape) {}

// Frees everything buildEdges and triangulate put in the block arena, so the Edge pointers left in
// m_edgeMaps must not be used afterwards.
Tessellator::~Tessellator() { blockArena().reset(); }

void Tessellator::buildEdges()
{
    // One map per fill style, indexed by the style's m_index, emptied on every call.
    m_edgeMaps.assign(m_shape->m_fillStyles.size(), {});
    std::vector<Vec2> seg;
    for (const SwfPath& path : m_shape->m_paths) {
        if (!path.m_fill0 && !path.m_fill1)
            continue;
        const auto& P = path.m_points;
        // Points run anchor, control, anchor, and so on, so each segment takes three and shares
        // its end with the next; a path of fewer than three points adds nothing.
        for (size_t i = 0; i + 2 < P.size(); i += 2) {
            Vec2 p0(float(P[i].x), float(P[i].y));
            Vec2 p1(float(P[i + 1].x), float(P[i + 1].y));
            Vec2 p2(float(P[i + 2].x), float(P[i + 2].y));
            seg.assign(1, p0);
            // A segment whose control equals its end is straight and keeps only its two ends.
            if (p1 != p2) {
                // Samples the quadratic at t = k/49 for k = 1..48, skipping any sample within 10
                // units of the last kept point or of the end point.
                for (int k = 1; k <= 48; ++k) {
                    float t = float(k) * 0.020408163f;
                    Vec2 q = p0 + t * 2.0f * (p1 - p0) + t * t * (p0 - 2.0f * p1 + p2);
                    if (lengthSq(q - seg.back()) < 100.0f || lengthSq(q - p2) < 100.0f)
                        continue;
                    seg.push_back(q);
                }
            }
            seg.push_back(p2);
            // Each filled side gets its own copy: the fill0 copy is reversed, the fill1 copy keeps
            // path order.
            for (int side = 0; side < 2; ++side) {
                SwfFillStyle* style = side == 0 ? path.m_fill0 : path.m_fill1;
                if (!style)
                    continue;
                Edge* e = blockArena().make<Edge>(1);
                e->count = int(seg.size());
                e->points = blockArena().make<Vec2>(seg.size());
                for (size_t k = 0; k < seg.size(); ++k)
                    e->points[k] = side == 0 ? seg[seg.size() - 1 - k] : seg[k];
                m_edgeMaps[size_t(style->m_index)][intPoint(e->first())].push_back(e);
            }
        }
    }
}

// Pulls edges head to tail out of the style's map from start until the chain returns to start's
// key, removing each edge it uses. A dead end sets m_failed and leaves out empty, and the edges
// already taken stay out of the map.
void Tessellator::traceRing(size_t style, IntPoint start, std::vector<Edge*>& out)
{
    auto& map = m_edgeMaps[style];
    out.clear();
    auto at = map.find(start);
    if (at == map.end() || at->second.empty())
        return;
    Edge* e = at->second.back();
    at->second.pop_back();
    out.push_back(e);
    IntPoint c = intPoint(e->last());
    IntPoint f = intPoint(e->first());
    // Direction of the edge just taken, from its first to its last truncated point; candidates are
    // compared against it.
    double dx = double(c.x) - f.x, dy = double(c.y) - f.y;
    while (!(c == start)) {
        auto here = map.find(c);
        if (here == map.end() || here->second.empty()) {
            m_failed = true;
            out.clear();
            return;
        }
        auto& list = here->second;
        int best = -1;
        double bestCross = 0, bx = 0, by = 0;
        for (size_t k = 0; k < list.size(); ++k) {
            IntPoint l = intPoint(list[k]->last());
            double vx = double(l.x) - c.x, vy = double(l.y) - c.y;
            double cross = dx * vy - dy * vx;
            double dot = vx * bx + vy * by;
            // The first candidate is taken. A later one replaces it if its cross is non-negative
            // while the best's is negative, or if its direction has a positive dot with the
            // best's. Directions run to each candidate's last point, not its second.
            if (best < 0 || (bestCross < 0 && cross >= 0) || dot > 0) {
                best = int(k);
                bestCross = cross;
                bx = vx;
                by = vy;
            }
        }
        Edge* next = list[size_t(best)];
        list.erase(list.begin() + best);
        out.push_back(next);
        IntPoint nf = intPoint(next->first());
        c = intPoint(next->last());
        dx = double(c.x) - nf.x;
        dy = double(c.y) - nf.y;
    }
}

// Counts every ring point in m_useCounts, then drops points and takes one from the count of each
// dropped point. Rings of three points or fewer are never thinned, and thinning stops once three
// points remain.
void Tessellator::thinRing(const std::vector<Vec2>& ring)
{
    size_t n = ring.size();
    for (const Vec2& p : ring)
        ++m_useCounts[PointKey(p)];
    if (n <= 3)
        return;
    std::vector<char> active(n, 1);
    size_t activeCount = n;
    float scale = m_shape->m_maxScale;
    size_t prev = n - 1;
    for (size_t i = 0; i < n && activeCount > 3; ++i) {
        size_t next = i + 1;
        // At the last index the chord wraps to the first point still active.
        if (next == n) {
            next = 0;
            while (!active[next])
                ++next;
        }
        // Points strictly between prev and next, cyclically.
        size_t run = (next + n - prev - 1) % n;
        bool drop = false;
        if (run <= size_t(thinRunCap)) {
            const Vec2& a = ring[prev];
            const Vec2& b = ring[next];
            Vec2 nrm(-(b.m[1] - a.m[1]), b.m[0] - a.m[0]);
            float len = length(nrm);
            if (len != 0)
                nrm = nrm * (1.0f / len);
            float nb = dot(nrm, b);
            float dev = 0;
            // The largest distance from the chord line of any point between prev and next. For
            // example, prev (0,0), next (10,0) and points at heights 0.1 and 0.2 with scale 2 give
            // 0.4, which is at most 0.5, so i is dropped.
            for (size_t k = (prev + 1) % n; k != next; k = (k + 1) % n)
                dev = std::max(dev, std::fabs(dot(nrm, ring[k]) - nb));
            drop = dev * scale <= 0.5f;
        }
        // A dropped point leaves prev in place, so the next chord spans the whole run of dropped
        // points.
        if (drop) {
            active[i] = 0;
            --activeCount;
            --m_useCounts[PointKey(ring[i])];
        } else {
            prev = i;
        }
    }
}

// Points are shared only by exact bit pattern, so 0.0 and -0.0 get separate indices. A new point
// is appended to the shape and numbered by its position.
int Tessellator::vertexIndex(const Vec2& p)
{
    auto [it, added] = m_vertexMap.emplace(PointKey(p), int(m_shape->m_vertices.size()));
    if (added)
        m_shape->m_vertices.push_back(p);
    return it->second;
}

void Tessellator::beginCallback(unsigned type, void* self)
{
    auto* t = static_cast<Tessellator*>(self);
    t->m_primitive = type;
    t->m_primCount = 0;
}

void Tessellator::addTriangle(int a, int b, int c)
{
    // A contour's closing repeat shares its first point's index; GLU may still hand back a
    // triangle through both, which covers nothing.
    if (a == b || b == c || a == c)
        return;
    m_list->insert(m_list->end(), {a, b, c});
}

void Tessellator::vertexCallback(void* vertex, void* self)
{
    auto* t = static_cast<Tessellator*>(self);
    int v = *static_cast<int*>(vertex);
    switch (t->m_primitive) {
    case GL_TRIANGLES:
        t->m_tri[t->m_primCount++] = v;
        if (t->m_primCount == 3) {
            t->addTriangle(t->m_tri[0], t->m_tri[1], t->m_tri[2]);
            t->m_primCount = 0;
        }
        break;
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN:
        // The first two vertices are remembered; each later one makes a triangle with them. A
        // strip then replaces the older of the two alternately, a fan only the last.
        if (t->m_primCount < 2) {
            (t->m_primCount == 0 ? t->m_a : t->m_b) = v;
            ++t->m_primCount;
            break;
        }
        t->addTriangle(t->m_a, t->m_b, v);
        // For a strip v0..v4 this yields (v0,v1,v2), (v2,v1,v3), (v2,v3,v4).
        if (t->m_primitive == GL_TRIANGLE_STRIP)
            (++t->m_primCount % 2 == 1 ? t->m_a : t->m_b) = v;
        else
            t->m_b = v;
        break;
    default:
        break;
    }
}

void Tessellator::endCallback(void*) {}

// GLU asks for a vertex where contours cross. The point is deduplicated like any other, and its
// index is kept in the arena so the pointer outlives this call.
void Tessellator::combineCallback(double coords[3], void*[4], float[4], void** out, void* self)
{
    auto* t = static_cast<Tessellator*>(self);
    int* index = blockArena().make<int>(1);
    *index = t->vertexIndex(Vec2(float(coords[0]), float(coords[1])));
    *out = index;
}

void Tessellator::triangulate()
{
    size_t styles = m_edgeMaps.size();
    std::vector<Edge*> edges;
    // Each map entry is retried as a start until it yields no ring. Tracing removes edges from the
    // lists but never removes map entries, so this loop's iterator stays valid.
    for (size_t s = 0; s < styles; ++s) {
        StrongPtr<SpiderRings> rings(new SpiderRings);
        m_rings.push_back(rings);
        for (const auto& entry : m_edgeMaps[s]) {
            IntPoint start = entry.first;
            for (;;) {
                traceRing(s, start, edges);
                if (edges.empty())
                    break;
                std::vector<Vec2>& ring = rings->addRing();
                for (Edge* e : edges)
                    ring.insert(ring.end(), e->points, e->points + e->count - 1);
            }
        }
    }
    // All rings are thinned before any is emitted: a point shared by several rings stays while any
    // one of its occurrences was kept.
    for (const auto& rings : m_rings)
        for (const auto& ring : rings->m_rings)
            thinRing(*ring);

    m_shape->m_indexLists.resize(styles);
    for (size_t s = 0; s < styles; ++s) {
        m_list = &m_shape->m_indexLists[s];
        GLUtesselator* tess = gluNewTess();
        gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&beginCallback));
        gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&vertexCallback));
        gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&endCallback));
        gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&combineCallback));
        // this reaches every callback as self, and m_list points at the current style's list.
        gluTessBeginPolygon(tess, this);
        for (const auto& ring : m_rings[s]->m_rings) {
            gluTessBeginContour(tess);
            const Vec2* first = nullptr;
            auto give = [&](const Vec2& p) {
                // The index lives in the block arena, which this class resets only in its
                // destructor, so GLU's data pointer stays valid through gluTessEndPolygon.
                int* index = blockArena().make<int>(1);
                *index = vertexIndex(p);
                double xyz[3] = {double(p.m[0]), double(p.m[1]), 0.0};
                gluTessVertex(tess, xyz, index);
            };
            for (const Vec2& p : *ring) {
                // Points dropped from every ring that holds them are skipped. The first kept point
                // is given again at the end to close the contour; the degenerate triangles this
                // can cause are dropped by addTriangle.
                if (m_useCounts[PointKey(p)] == 0)
                    continue;
                if (!first)
                    first = &p;
                give(p);
            }
            if (first)
                give(*first);
            gluTessEndContour(tess);
        }
        gluTessEndPolygon(tess);
        gluDeleteTess(tess);
    }
    m_list = nullptr;
}

} // namespace swftes
