/*
 * Builds a region's rings from a shape. The constructor fixes the key object and the placement
 * transform. Each visited convex polygon or circle then becomes a finished ring of world points
 * appended to m_rings. A list shape forwards the visitor to each child, so one region can collect
 * several rings.
 */
#include "physical/RingShapeVisitor.h"

#include "core/CoPlacement.h"
#include "physical/ShapeCircle.h"
#include "physical/ShapeConvexPoly.h"

#include <algorithm>
#include <cmath>

RingShapeVisitor::RingShapeVisitor(GameObject* keyObject, GameObject* shapeObject, bool circlesAsPoints)
    : m_rings(new OverlapRings), m_circlesAsPoints(circlesAsPoints)
{
    m_rings->m_key = new OverlapKey(keyObject);
    // Without a placement (reported by the lookup) the shape is taken in world coordinates.
    if (CoPlacement* p = shapeObject ? shapeObject->getComponentOrWarn<CoPlacement>("placement") : nullptr)
        m_transform = p->parallaxedTransform();
}

void RingShapeVisitor::addRing(const std::vector<Vec2>& localPoints)
{
    StrongPtr<Ring> ring(new Ring);
    for (const Vec2& p : localPoints)
        ring->m_points.push_back(transformPoint(m_transform, p));
    // A mirroring transform flips the winding, and reversing restores the positive winding a
    // clipper ring needs. finish comes after this, so the normals are computed on the corrected
    // order.
    if (m_transform.isMirrored())
        std::reverse(ring->m_points.begin(), ring->m_points.end());
    ring->finish();
    m_rings->m_rings.push_back(ring);
}

void RingShapeVisitor::visitConvexPoly(const ShapeConvexPoly& poly)
{
    addRing(poly.m_vertices);
}

void RingShapeVisitor::visitCircle(const ShapeCircle& circle)
{
    float radius = m_circlesAsPoints ? 3.0f : circle.m_radius;
    std::vector<Vec2> points;
    // Ten points at steps of 0.6283185 radians make one full turn. Point 0 is at angle 0, so it
    // lies at centre + (radius, 0) in local units.
    for (int i = 0; i < 10; ++i) {
        float a = static_cast<float>(i) * 0.6283185f;
        points.push_back(circle.m_center + Vec2(std::cos(a), std::sin(a)) * radius);
    }
    addRing(points);
    // Each circle visited overwrites these two fields, so when several circles are visited the
    // last one decides the region's point.
    m_rings->m_hasPoint = m_circlesAsPoints;
    m_rings->m_pointCentre = transformPoint(m_transform, circle.m_center);
}
