#pragma once
#include "base/Matrix.h"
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

// The most region intersections one enumeration makes: overlapping sources can make the search
// visit every subset of them, so a pile of pieces on one spot would otherwise take seconds.
constexpr int kMaxOverlapIntersections = 4096;

// Appends to results every non-empty intersection reached from current with the sources after
// start, deepest first, keeping one region per object set. budget counts the intersections left
// for the whole query; once it is spent no further intersections are made.
void collectOverlapRings(const std::vector<StrongPtr<OverlapRings>>& sources, std::vector<StrongPtr<OverlapRings>>& results,
                         const StrongPtr<OverlapRings>& current, size_t start, int& budget);
// The whole enumeration over every source, with a fresh budget of kMaxOverlapIntersections.
void collectAllOverlapRings(const std::vector<StrongPtr<OverlapRings>>& sources, std::vector<StrongPtr<OverlapRings>>& results);
