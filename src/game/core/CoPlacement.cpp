#include "core/CoPlacement.h"

bool CoPlacement::setTransform(const Mat3& transform)
{
    m_transform = transform;
    m_inverseStale = true;
    return m_transformChanged.fire(m_transform);
}

HV_DEFINE_COMPONENT(CoPlacement)
{
}
