/*
 * Places its object along the vertex list of another object's shape, by the fraction of travel
 * time elapsed. Every call re-reads the vertices from the path object's shape source: spline,
 * polyline or convex polygon. pointAt walks the segments by arc length and maps the local point
 * through the path object's placement. setProgress clamps and applies the result as a pure
 * translation.
 */
#include "ai/CoSplineFollower.h"

#include "core/CoPlacement.h"
#include "physical/CoShapeSource.h"
#include "physical/ShapeConvexPoly.h"
#include "physical/ShapePolyLine.h"
#include "physical/ShapeSpline.h"

#include <cmath>

bool CoSplineFollower::pathVertices(std::vector<Vec2>& out)
{
    out.clear();
    if (!m_pathGo)
        return false;
    // A missing shape source is reported once, not on every think.
    CoShapeSource* source = nullptr;
    // A direct lookup avoids a warning on every think; only the first miss goes through
    // getComponentOrWarn.
    auto it = m_pathGo->m_components.find(CoShapeSource::elementName());
    if (it != m_pathGo->m_components.end())
        source = dynamic_cast<CoShapeSource*>(it->second.get());
    else if (!m_reported) {
        m_reported = true;
        source = m_pathGo->getComponentOrWarn<CoShapeSource>();
    }
    const Shape* shape = source ? source->shape() : nullptr;
    if (!shape)
        return false;
    // Each kind keeps its vertex list in its own class.
    if (auto* spline = dynamic_cast<const ShapeSpline*>(shape))
        out = spline->m_vertices;
    else if (auto* line = dynamic_cast<const ShapePolyLine*>(shape))
        out = line->m_vertices;
    else if (auto* poly = dynamic_cast<const ShapeConvexPoly*>(shape))
        out = poly->m_vertices;
    // Any other shape kind leaves the list empty and counts as no path.
    return !out.empty();
}

namespace {

float lengthOf(const std::vector<Vec2>& v)
{
    float sum = 0;
    // A single vertex gives length 0.
    for (size_t i = 0; i + 1 < v.size(); ++i)
        sum += length(v[i] - v[i + 1]);
    return sum;
}

} // namespace

float CoSplineFollower::pathLength()
{
    std::vector<Vec2> v;
    return pathVertices(v) ? lengthOf(v) : 0.0f;
}

Vec2 CoSplineFollower::pointAt(float t)
{
    std::vector<Vec2> v;
    if (!pathVertices(v))
        return Vec2(0, 0);
    // Example: vertices (0,0), (3,0), (3,4) and t = 0.5 give c = 3.5, which is 0.5 into the second
    // segment: (3, 0.5).
    float c = lengthOf(v) * t;
    // The last vertex is the fallback when rounding leaves c beyond the final segment.
    Vec2 local = v.back();
    for (size_t i = 0; i + 1 < v.size(); ++i) {
        const float g = length(v[i] - v[i + 1]);
        if (c <= g) {
            // A segment of no length gives its start rather than 0 / 0.
            const float d = g > 0 ? c / g : 0.0f;
            local = v[i] * (1 - d) + v[i + 1] * d;
            break;
        }
        c -= g;
    }
    CoPlacement* placement = m_pathGo->getComponentOrWarn<CoPlacement>();
    return placement ? transformPoint(placement->parallaxedTransform(), local) : local;
}

void CoSplineFollower::setProgress(float t)
{
    // NaN is also sent to 0 by this test.
    if (!(t > 0))
        t = 0;
    else if (t >= 1)
        t = 1;
    m_progress = t;
    std::vector<Vec2> v;
    if (!m_placement || !pathVertices(v))
        return;
    m_placement->setTransform(makeTranslation(pointAt(m_progress)));
}

void CoSplineFollower::start(int phase)
{
    setProgress(0);
    registerThinker(1.0f);
}

void CoSplineFollower::think(float dt)
{
    // Example: travelTime 4 and dt 0.5 advance progress by 0.125 per think, holding at 1 after 8
    // thinks.
    setProgress(dt / m_travelTime + m_progress);
}

HV_DEFINE_COMPONENT(CoSplineFollower)
{
    requireComponent("placement", &CoSplineFollower::m_placement);
    addProperty("pathGo", &CoSplineFollower::setPathGo);
    addProperty("travelTime", &CoSplineFollower::m_travelTime);
}
