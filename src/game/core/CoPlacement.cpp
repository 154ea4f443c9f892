/*
 * Stores an object's transform and derives its parallaxed form from the camera centre of the
 * object's render space. Every store fires m_transformChanged.
 */
#include "core/CoPlacement.h"

#include "core/Env.h"

bool CoPlacement::setTransform(const Mat3& transform)
{
    m_transform = transform;
    // Every store of m_transform flags m_inverse as out of date.
    m_inverseStale = true;
    return m_transformChanged.fire(m_transform);
}

bool CoPlacement::setParallaxedTransform(const Mat3& transform)
{
    if (m_parallaxScale == 0)
        return setTransform(transform);
    // The transform is shifted back by the offset, so parallaxedTransform, which adds it again,
    // returns the given matrix while the camera stays put. For example, with scale 0.5, the camera
    // at (200, 0) and a given x of 300, x is stored as 200 and read back as 200 + 100 = 300.
    m_transform = makeTranslation(-parallaxOffset()) * transform;
    m_inverseStale = true;
    return m_transformChanged.fire(m_transform);
}

Vec2 CoPlacement::parallaxOffset()
{
    Env* e = env();
    // An object outside any environment has no camera to follow.
    Vec2 center = e ? e->view(m_spaceName)->m_center : Vec2(0, 0);
    Vec2 offset = center * m_parallaxScale;
    // Axis 0 keeps only x, a positive axis keeps only y, and a negative axis (the default -1)
    // keeps both.
    if (m_parallaxAxis == 0)
        offset.m[1] = 0;
    else if (m_parallaxAxis > 0)
        offset.m[0] = 0;
    return offset;
}

const Mat3& CoPlacement::parallaxedTransform()
{
    if (m_parallaxScale == 0)
        return m_transform;
    m_parallaxed = makeTranslation(parallaxOffset()) * m_transform;
    return m_parallaxed;
}

Vec2 goPosition(GameObject* go)
{
    if (!go)
        return Vec2(0, 0);
    CoPlacement* placement = go->getPlacement();
    if (!placement)
        return Vec2(0, 0);
    const Mat3& m = placement->parallaxedTransform();
    return Vec2(m.m[6], m.m[7]);
}

HV_DEFINE_COMPONENT(CoPlacement)
{
    addProperty("transform", &CoPlacement::setTransform);
    addProperty("parallaxedTransform", &CoPlacement::setParallaxedTransform);
    addProperty("unparallaxedTransform", &CoPlacement::setTransform);
    addProperty("spaceName", &CoPlacement::m_spaceName);
    addProperty("childOffset", &CoPlacement::m_childOffset);
    addProperty("parallaxScale", &CoPlacement::m_parallaxScale);
    addProperty("parallaxAxis", &CoPlacement::m_parallaxAxis);
}
