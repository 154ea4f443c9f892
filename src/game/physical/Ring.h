#pragma once
#include "base/Matrix.h"
#include "base/RefCounted.h"

#include <vector>

// One convex outline in world design units with the half-plane of each edge. Positive winding
// (outward right normals) is expected of a ring used as a clipper.
class Ring : public RefCounted {
public:
    // Drops points closer than 0.1 to their successor, then computes normals and offsets.
    void finish();
    // The point of the ring nearest x, or x itself when no edge puts it more than margin outside.
    Vec2 closestPoint(const Vec2& x, float margin) const;

    std::vector<Vec2> m_points;
    // Unit right normal per edge (zero for a zero-length edge), valid after finish.
    std::vector<Vec2> m_normals;
    // dot(point, normal) per edge, truncated toward zero.
    std::vector<int> m_offsets;
};

// The part of subject inside every edge of clipper (which must be finished); null when it is
// empty or smaller than 0.1 in both directions.
StrongPtr<Ring> clipRing(const Ring& clipper, const Ring& subject);
