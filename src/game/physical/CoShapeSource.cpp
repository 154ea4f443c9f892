/*
 * Answers geometric queries about the object's shape in world coordinates. closestPoint moves the
 * world point into the placement's frame, asks the shape there and maps the answer back.
 * containsPoint and worldBounds build on the same drawn transform.
 */
#include "physical/CoShapeSource.h"

#include "core/CoPlacement.h"
#include "physical/ShapeXml.h"

Mat3 CoShapeSource::drawnTransform()
{
    return m_placement ? m_placement->parallaxedTransform() : Mat3::identity();
}

Vec2 CoShapeSource::closestPoint(const Vec2& worldPoint, float margin)
{
    Mat3 m = drawnTransform();
    Vec2 xAxis(m.m[0], m.m[1]), yAxis(m.m[3], m.m[4]);
    Vec2 d = worldPoint - m.translation();
    // The transpose of the linear part: the inverse for the rotations and mirrorings that
    // placements carry.
    Vec2 local(dot(d, xAxis), dot(d, yAxis));
    // Without a shape the answer is the local origin, that is, the object's position.
    Vec2 r = m_shape ? m_shape->closestPoint(local, margin) : Vec2(0, 0);
    return transformPoint(m, r);
}

bool CoShapeSource::containsPoint(const Vec2& worldPoint)
{
    // An exact test with margin 0: only a point the shape returns unchanged counts as inside.
    return lengthSq(closestPoint(worldPoint, 0) - worldPoint) == 0;
}

Rect CoShapeSource::worldBounds()
{
    // The shape computes its own bounds under the full drawn transform.
    return m_shape ? m_shape->bounds(drawnTransform()) : Rect();
}

HV_DEFINE_COMPONENT(CoShapeSource)
{
    requireComponent("placement", &CoShapeSource::m_placement);
    addProperty("shape", &CoShapeSource::setShape);
    addProperty("density", &CoShapeSource::setDensity);
}
