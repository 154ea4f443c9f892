#pragma once
#include "base/Matrix.h"
#include "base/Rect.h"
#include "physical/OverlapKey.h"
#include "physical/Ring.h"

#include <vector>

// A region made of convex rings and the objects whose outlines it is the common part of; it may
// hold a rivet point.
class OverlapRings : public RefCounted {
public:
    OverlapRings() = default;
    // The intersection of a and b.
    OverlapRings(const OverlapRings& a, const OverlapRings& b);

    StrongPtr<OverlapKey> m_key;
    std::vector<StrongPtr<Ring>> m_rings;
    bool m_hasPoint = false;
    Vec2 m_pointCentre{0, 0};
};

// The most non-empty region intersections one enumeration over the given number of sources makes:
// overlapping sources can make the search visit every subset of them, so a pile of pieces on one
// spot would otherwise take seconds. A ship laid as the builder lays it (each block overlapping its
// eight neighbours, four meeting at every corner) makes about nine per block, so the bound grows
// with the sources and leaves such a ship, however big, whole.
constexpr int kOverlapIntersectionsBase = 4096;
constexpr int kOverlapIntersectionsPerSource = 64;
int overlapIntersectionBound(size_t sources);

// The working state of one enumeration over a list of sources.
struct OverlapSearch {
    explicit OverlapSearch(const std::vector<StrongPtr<OverlapRings>>& sources);

    // Whether the intersection of current with source i may have a ring: false only when every
    // ring of current has an edge whose outside holds the whole bounding box of source i.
    bool mayMeet(const OverlapRings& current, size_t i) const;

    const std::vector<StrongPtr<OverlapRings>>& m_sources;
    // The bounding box of each source's ring points.
    std::vector<Rect> m_bounds;
    // Non-empty intersections made so far; the search stops at m_bound.
    int m_intersections = 0;
    int m_bound;
};

// Appends to results every non-empty intersection reached from current with the sources after
// start, deepest first, keeping one region per object set. Only intersections that have a ring
// count against the bound; pairs whose boxes cannot meet are never clipped.
void collectOverlapRings(OverlapSearch& search, std::vector<StrongPtr<OverlapRings>>& results,
                         const StrongPtr<OverlapRings>& current, size_t start);
// The whole enumeration over every source. Reaching the bound drops the regions beyond it; that is
// reported once, and again only after a search that stayed within it. Returns the number of
// non-empty intersections made.
int collectAllOverlapRings(const std::vector<StrongPtr<OverlapRings>>& sources, std::vector<StrongPtr<OverlapRings>>& results);
