/*
 * Hit-tests characters against a point in twips. The bounds reject first. A shape then counts
 * crossings of its single-filled edges, and a sprite tests the placements of its first frame, each
 * mapped into the placed character's frame by the inverse of its matrix.
 */
#include "swf/SwfChar.h"

#include "swf/Swf.h"
#include "swf/SwfShape.h"
#include "swf/SwfSprite.h"

#include <climits>
#include <cmath>

SwfChar::~SwfChar() = default;

namespace {

// A float as an int when one holds it.
bool toInt(float v, int& out)
{
    // NaN fails both comparisons and is refused.
    if (!(v >= -2147483648.0f && v < 2147483648.0f))
        return false;
    out = int(v);
    return true;
}

bool shapeContains(const SwfShape& s, const Vec2& p)
{
    int x, y;
    if (!toInt(p.m[0] + 0.5f, x) || !toInt(p.m[1] + 0.5f, y))
        return false;
    int crossings = 0;
    for (const SwfPath& path : s.m_paths) {
        // A path with new styles starts another fill group; an odd count over the groups before it
        // already puts the point inside.
        if (path.m_newStyles && (crossings & 1))
            return true;
        // Edges filled on both sides or on neither bound no fill and are skipped.
        if (!path.m_fill0 == !path.m_fill1 || path.m_points.size() < 2)
            continue;
        for (size_t i = 0; i + 1 < path.m_points.size(); ++i) {
            SwfPoint a = path.m_points[i], b = path.m_points[i + 1];
            if (a.y == b.y)
                continue;
            if (a.y > b.y)
                std::swap(a, b);
            // The half-open span counts a vertex shared by two edges once.
            if (!(a.y < y && y <= b.y))
                continue;
            double dy = double(b.y) - a.y;
            // Counts the edge when it crosses the row at or left of the point. For a square from 0
            // to 10, the point (5, 5) crosses only the left edge, so the count is odd and the
            // point is inside.
            if (dy * x >= dy * a.x + (double(b.x) - a.x) * (double(y) - a.y))
                ++crossings;
        }
    }
    return (crossings & 1) != 0;
}

} // namespace

bool SwfChar::containsPoint(const Vec2& p)
{
    if (!m_bounds.contains(p))
        return false;
    if (isShape())
        return shapeContains(*static_cast<SwfShape*>(this), p);
    // A sprite on the current path (a sprite that places itself) is not entered again.
    if (m_onPath || !m_owner)
        return false;
    auto* sprite = static_cast<SwfSprite*>(this);
    m_onPath = true;
    bool hit = false;
    for (const SwfPlace& c : sprite->frame(0)) {
        if (!c.m_hasChar || (c.m_hasColorTransform && c.m_colorTransform.m_mult[3] == 0))
            continue;
        SwfChar* ch = m_owner->charAt(c.m_charId);
        if (!ch || (ch->isSprite() && static_cast<SwfSprite*>(ch)->m_baseTempl))
            continue;
        Vec2 q = c.m_hasMatrix ? transformPoint(c.m_matrix.inverse(), p) : p;
        if (ch->containsPoint(q)) {
            hit = true;
            break;
        }
    }
    m_onPath = false;
    return hit;
}
