/*
 * Applies a linear spring with damping between two objects' engine bodies inside each engine step.
 * preSolve maps each local attachment point through its placement, optionally keeps only one axis
 * of the two placements' mean frame, and pushes equal and opposite forces at the two points.
 * placementAngle is shared with other components that need an object's drawn angle.
 */
#include "physical/CoSpring.h"

#include "core/CoPlacement.h"
#include "physical/CoBody.h"
#include "physical/WoPhysical.h"
#include "phPhysics.h"

#include <cmath>

float placementAngle(GameObject* go)
{
    CoPlacement* p = go ? go->getComponentOrWarn<CoPlacement>("placement") : nullptr;
    if (!p)
        return 0;
    const Mat3& t = p->parallaxedTransform();
    // Taken from the y axis column. An unrotated y axis (0,1) gives atan2(0,1) = 0, and mirroring
    // in x leaves that column, and so the angle, unchanged.
    return std::atan2(-t.m[3], t.m[4]);
}

namespace {
// Keeps the component of v along the mean frame's x axis (axis 0) or y axis (otherwise).
Vec2 project(const Vec2& v, float c, float s, int axis)
{
    // Rotates v into the frame, zeroes one component and rotates back. At angle 0 with axis 0,
    // (3,4) becomes (3,0).
    float x = c * v.m[0] + s * v.m[1];
    float y = -s * v.m[0] + c * v.m[1];
    if (axis == 0)
        y = 0;
    else
        x = 0;
    return Vec2(c * x - s * y, s * x + c * y);
}

void applyForce(CoBody* body, const Vec2& force, const Vec2& point)
{
    // A body object killed since has no engine body: its side gets nothing.
    if (body && body->body())
        body->body()->ApplyForce(phVec2(force.m[0], force.m[1]), phVec2(point.m[0] * worldScale, point.m[1] * worldScale));
}
} // namespace

void CoSpring::start(int phase)
{
    // Registered only if both bodies are set when it starts; bodies set later never get preSolve
    // called.
    if (m_body0 && m_body1)
        registerPreSolve(*this);
}

void CoSpring::onKill()
{
    m_body0 = nullptr;
    m_body1 = nullptr;
}

void CoSpring::preSolve()
{
    if (!m_body0 || !m_body1)
        return;
    CoPlacement* p0 = m_body0->getComponentOrWarn<CoPlacement>("placement");
    CoPlacement* p1 = m_body1->getComponentOrWarn<CoPlacement>("placement");
    CoBody* b0 = m_body0->getComponentOrWarn<CoBody>("body");
    CoBody* b1 = m_body1->getComponentOrWarn<CoBody>("body");
    if (!p0 || !p1 || !b0 || !b1)
        return;
    Vec2 point0 = transformPoint(p0->parallaxedTransform(), m_localAttach0);
    Vec2 point1 = transformPoint(p1->parallaxedTransform(), m_localAttach1);
    Vec2 d = point1 - point0;
    Vec2 dv = b1->getLinearVelocity() - b0->getLinearVelocity();
    if (m_axis >= 0) {
        // A plain mean of the two angles: 3.1 and -3.1 give 0, although both are near π.
        float a = (placementAngle(m_body0.get()) + placementAngle(m_body1.get())) / 2;
        float c = std::cos(a);
        float s = std::sin(a);
        d = project(d, c, s, m_axis);
        dv = project(dv, c, s, m_axis);
    }
    float len = std::sqrt(d.m[0] * d.m[0] + d.m[1] * d.m[1]);
    // At exactly the target length no force is applied. By default only stretching is resisted.
    bool stretched = len > m_targetLength && m_resistStretch;
    bool compressed = len < m_targetLength && m_resistCompress;
    if (!stretched && !compressed)
        return;
    Vec2 n = d.normalized();
    float k = (len - m_targetLength) * m_scale;
    // With d pointing from body0 to body1, stretching gives k > 0, which pulls body0 toward body1
    // and body1 back. For example, target 0, length 2 and scale 1 give k = 2.
    Vec2 force = (n * k + dv * m_damping) * worldScale;
    applyForce(b0, force, point0);
    applyForce(b1, -force, point1);
}

HV_DEFINE_COMPONENT(CoSpring)
{
    addProperty("body0", &CoSpring::setBody0);
    addProperty("body1", &CoSpring::setBody1);
    addProperty("scale", &CoSpring::setScale);
    addProperty("localAttach0", &CoSpring::setLocalAttach0);
    addProperty("localAttach1", &CoSpring::setLocalAttach1);
    addProperty("resistCompress", &CoSpring::setResistCompress);
    addProperty("resistStretch", &CoSpring::setResistStretch);
    addProperty("targetLength", &CoSpring::setTargetLength);
    addProperty("damping", &CoSpring::setDamping);
    addProperty("axis", &CoSpring::setAxis);
}
