/*
 * Joins two objects' engine bodies with a prismatic joint that slides along the placement's y axis
 * through its origin. It can also steer the motor toward a target translation. Start hangs the
 * joint link before the first joint is made, so body components that later destroy the joint call
 * onJointLost, and call createJoint to make it again. createJoint stores each new joint in both
 * the component and the link. The thinker is registered only when target translation is enabled,
 * and it rewrites the motor speed on each pass.
 */
#include "physical/CoPrismaticJoint.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "physical/CoBody.h"
#include "physical/WoPhysical.h"
#include "phPhysics.h"

#include <algorithm>

void CoPrismaticJoint::start(int phase)
{
    // Without both objects, no link is attached and no thinker is registered.
    if (!m_body0 || !m_body1)
        return;
    if (m_enableTargetTranslation)
        registerThinker(0.0f);
    attachLink([this] { onJointLost(); }, [this] { createJoint(); });
    // This may make no joint yet, for example when an engine body is missing. The link's recreate
    // handler can make it later.
    createJoint();
}

void CoPrismaticJoint::createJoint()
{
    phWorld* w = nullptr;
    phBody* bodyA = nullptr;
    phBody* bodyB = nullptr;
    // A body without an engine body, or two objects merged onto one engine body, leave nothing
    // to join.
    if (!engineBodies(w, bodyA, bodyB) || !m_placement || bodyA == bodyB)
        return;
    const Mat3& t = m_placement->parallaxedTransform();
    // Normalised so that a scaled placement still measures translations and limits in units.
    Vec2 axis = Vec2(t.m[3], t.m[4]).normalized();
    phPrismaticJointDef def;
    // Initialize derives local anchors from the world origin; they are replaced just below.
    def.Initialize(bodyA, bodyB, phVec2(t.m[6] * worldScale, t.m[7] * worldScale), phVec2(axis.m[0], axis.m[1]));
    if (m_rotationOnly)
        def.localAxis1 = phVec2(0.0f, 0.0f);
    def.userData = m_owner;
    // Given anchors are in each body's local frame in design units. Otherwise each body's local
    // center of mass is used.
    if (m_anchorsGiven) {
        def.localAnchorA = phVec2(m_localAnchor0.m[0] * worldScale, m_localAnchor0.m[1] * worldScale);
        def.localAnchorB = phVec2(m_localAnchor1.m[0] * worldScale, m_localAnchor1.m[1] * worldScale);
    } else {
        def.localAnchorA = bodyA->GetLocalCenter();
        def.localAnchorB = bodyB->GetLocalCenter();
    }
    def.enableLimit = m_enableLimit;
    // The limits are converted from design to engine units.
    def.lowerTranslation = m_lowerLimit * worldScale;
    def.upperTranslation = m_upperLimit * worldScale;
    def.enableMotor = m_enableMotor;
    def.maxMotorForce = m_maxMotorForce;
    def.motorSpeed = m_motorSpeed;
    def.collideConnected = m_collideConnected;
    m_joint = static_cast<phPrismaticJoint*>(w->CreateJoint(&def));
    m_link.joint = m_joint;
}

void CoPrismaticJoint::onJointLost()
{
    // The engine already destroyed the joint, so only the pointer is dropped; createJoint may set
    // it again.
    m_joint = nullptr;
}

void CoPrismaticJoint::think(float)
{
    if (!m_joint)
        return;
    // Worked example, in design units: a target of 3 with the joint at 1 gives an error of 2. With
    // a maximum speed of 1.5, that clamps to 1.5, and an error of -4 clamps to -1.5.
    float error = m_targetTranslation - designPerEngineUnit * m_joint->GetJointTranslation();
    float speed = std::min(std::max(error, -m_maxTargetTranslationSpeed), m_maxTargetTranslationSpeed);
    // The clamped design-unit speed is scaled to engine units.
    m_joint->SetMotorSpeed(speed * worldScale);
}

void CoPrismaticJoint::onKill()
{
    // detachLink destroys the joint only while both engine bodies remain; m_joint is cleared
    // either way.
    detachLink();
    m_joint = nullptr;
}

HV_DEFINE_COMPONENT(CoPrismaticJoint)
{
    requireComponent<CoPlacement>("placement", &CoPrismaticJoint::m_placement);
    requireComponent<CoBody>("body", &CoPrismaticJoint::m_body);
    addProperty("body0", &CoPrismaticJoint::setBody0);
    addProperty("body1", &CoPrismaticJoint::setBody1);
    addProperty("rotationOnly", &CoPrismaticJoint::setRotationOnly);
    addProperty("lowerLimit", &CoPrismaticJoint::setLowerLimit);
    addProperty("upperLimit", &CoPrismaticJoint::setUpperLimit);
    addProperty("enableLimit", &CoPrismaticJoint::setEnableLimit);
    addProperty("maxMotorForce", &CoPrismaticJoint::setMaxMotorForce);
    addProperty("motorSpeed", &CoPrismaticJoint::setMotorSpeed);
    addProperty("enableMotor", &CoPrismaticJoint::setEnableMotor);
    addProperty("targetTranslation", &CoPrismaticJoint::setTargetTranslation);
    addProperty("targetTranslationGain", &CoPrismaticJoint::setTargetTranslationGain);
    addProperty("maxTargetTranslationSpeed", &CoPrismaticJoint::setMaxTargetTranslationSpeed);
    addProperty("enableTargetTranslation", &CoPrismaticJoint::setEnableTargetTranslation);
    addProperty("localAnchor0", &CoPrismaticJoint::setLocalAnchor0);
    addProperty("localAnchor1", &CoPrismaticJoint::setLocalAnchor1);
    addProperty("collideConnected", &CoPrismaticJoint::setCollideConnected);
}
