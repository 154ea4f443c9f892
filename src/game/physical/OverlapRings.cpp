#include "physical/OverlapRings.h"

#include "base/ErrorReport.h"
#include "base/Format.h"

#include <algorithm>

OverlapRings::OverlapRings(const OverlapRings& a, const OverlapRings& b)
    : m_key(new OverlapKey(*a.m_key, *b.m_key))
{
    for (const StrongPtr<Ring>& ra : a.m_rings)
        for (const StrongPtr<Ring>& rb : b.m_rings)
            if (StrongPtr<Ring> r = clipRing(*ra, *rb))
                m_rings.push_back(r);
    const OverlapRings* source = a.m_hasPoint ? &a : b.m_hasPoint ? &b : nullptr;
    if (!source)
        return;
    for (const StrongPtr<Ring>& r : m_rings) {
        if (r->closestPoint(source->m_pointCentre, 0) == source->m_pointCentre) {
            m_hasPoint = true;
            m_pointCentre = source->m_pointCentre;
            break;
        }
    }
}

namespace {
// Whether a query has reached the bound since the last one that stayed within it.
bool g_boundReported = false;

// The smallest dot product of the normal with a point of the box.
float minDot(const Rect& box, const Vec2& n)
{
    return (n.m[0] < 0 ? box.x1 : box.x0) * n.m[0] + (n.m[1] < 0 ? box.y1 : box.y0) * n.m[1];
}

// Whether some edge of the clipper keeps every point of the box out, exactly as clipRing decides
// it (same normals, same truncated offsets), so that a rejected pair would have clipped to null.
bool separates(const Ring& clipper, const Rect& box)
{
    for (size_t j = 0; j < clipper.m_normals.size(); ++j)
        if (minDot(box, clipper.m_normals[j]) > static_cast<float>(clipper.m_offsets[j]))
            return true;
    return false;
}
} // namespace

int overlapIntersectionBound(size_t sources)
{
    // Clamped so that no count of sources overflows the bound.
    size_t extra = std::min<size_t>(sources, 1u << 20) * kOverlapIntersectionsPerSource;
    return kOverlapIntersectionsBase + static_cast<int>(extra);
}

OverlapSearch::OverlapSearch(const std::vector<StrongPtr<OverlapRings>>& sources)
    : m_sources(sources), m_bound(overlapIntersectionBound(sources.size()))
{
    m_bounds.reserve(sources.size());
    for (const StrongPtr<OverlapRings>& s : sources) {
        Rect box;
        for (const StrongPtr<Ring>& r : s->m_rings)
            for (const Vec2& p : r->m_points)
                box = box.merged(p);
        m_bounds.push_back(box);
    }
}

bool OverlapSearch::mayMeet(const OverlapRings& current, size_t i) const
{
    const Rect& box = m_bounds[i];
    if (box.isEmpty())
        return false;
    for (const StrongPtr<Ring>& r : current.m_rings)
        if (!separates(*r, box))
            return true;
    return false;
}

void collectOverlapRings(OverlapSearch& search, std::vector<StrongPtr<OverlapRings>>& results,
                         const StrongPtr<OverlapRings>& current, size_t start)
{
    const auto& sources = search.m_sources;
    for (size_t i = start + 1; i < sources.size() && search.m_intersections < search.m_bound; ++i) {
        if (!search.mayMeet(*current, i))
            continue;
        StrongPtr<OverlapRings> r(new OverlapRings(*current, *sources[i]));
        if (r->m_rings.empty())
            continue;
        ++search.m_intersections;
        collectOverlapRings(search, results, r, i);
    }
    if (current->m_key->m_objects.size() == 1)
        return;
    for (const StrongPtr<OverlapRings>& done : results)
        if (done->m_key->contains(*current->m_key))
            return;
    results.push_back(current);
}

int collectAllOverlapRings(const std::vector<StrongPtr<OverlapRings>>& sources, std::vector<StrongPtr<OverlapRings>>& results)
{
    OverlapSearch search(sources);
    for (size_t i = 0; i < sources.size(); ++i)
        collectOverlapRings(search, results, sources[i], i);
    bool bounded = search.m_intersections >= search.m_bound;
    // The builder asks on every think while a piece moves: one report per pile, not per frame.
    if (bounded && !g_boundReported)
        reportError(formatString("Overlap search stopped after %d intersections of %d sources: rivet spots and overlaps "
                                 "beyond them are missing",
                                 search.m_intersections, int(sources.size())));
    g_boundReported = bounded;
    return search.m_intersections;
}
