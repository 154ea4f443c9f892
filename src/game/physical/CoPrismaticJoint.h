/*
 * Holds the configuration of a sliding joint between two objects' engine bodies, plus the live
 * engine joint. Every setter shown only stores its field and leaves m_joint unchanged, while the
 * getters return the stored fields. createJoint and onJointLost are the pair through which the
 * joint is made and dropped.
 */
#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"
#include "physical/CoJointBase.h"

class CoBody;
class CoPlacement;
class phPrismaticJoint;
class phWorld;

// Lets two objects' engine bodies slide against each other along the y axis of this object's
// placement while keeping their relative angle. A servo can drive the motor toward a target
// translation. When an engine body under either object is replaced, a fresh joint is made from
// the configuration of that moment.
class CoPrismaticJoint : public CoJointBase {
    HV_COMPONENT(CoPrismaticJoint)
public:
    CoPrismaticJoint() = default;

    void start(int phase) override;
    void think(float dt) override;
    void onKill() override;

    void setRotationOnly(bool v) { m_rotationOnly = v; }
    void setLowerLimit(float v) { m_lowerLimit = v; }
    void setUpperLimit(float v) { m_upperLimit = v; }
    void setEnableLimit(bool v) { m_enableLimit = v; }
    void setMaxMotorForce(float v) { m_maxMotorForce = v; }
    void setMotorSpeed(float v) { m_motorSpeed = v; }
    void setEnableMotor(bool v) { m_enableMotor = v; }
    void setTargetTranslation(float v) { m_targetTranslation = v; }
    void setTargetTranslationGain(float v) { m_targetTranslationGain = v; }
    void setMaxTargetTranslationSpeed(float v) { m_maxTargetTranslationSpeed = v; }
    void setEnableTargetTranslation(bool v) { m_enableTargetTranslation = v; }
    void setLocalAnchor0(const Vec2& v)
    {
        m_localAnchor0 = v;
        // Either anchor setter marks both as given, so setting only one leaves the other at its
        // current value, (0, 0) by default.
        m_anchorsGiven = true;
    }
    void setLocalAnchor1(const Vec2& v)
    {
        m_localAnchor1 = v;
        m_anchorsGiven = true;
    }
    void setCollideConnected(bool v) { m_collideConnected = v; }

    bool rotationOnly() const { return m_rotationOnly; }
    float lowerLimit() const { return m_lowerLimit; }
    float upperLimit() const { return m_upperLimit; }
    bool enableLimit() const { return m_enableLimit; }
    float maxMotorForce() const { return m_maxMotorForce; }
    float motorSpeed() const { return m_motorSpeed; }
    bool enableMotor() const { return m_enableMotor; }
    float targetTranslation() const { return m_targetTranslation; }
    float targetTranslationGain() const { return m_targetTranslationGain; }
    float maxTargetTranslationSpeed() const { return m_maxTargetTranslationSpeed; }
    bool enableTargetTranslation() const { return m_enableTargetTranslation; }
    const Vec2& localAnchor0() const { return m_localAnchor0; }
    const Vec2& localAnchor1() const { return m_localAnchor1; }
    bool anchorsGiven() const { return m_anchorsGiven; }
    bool collideConnected() const { return m_collideConnected; }

    // The live engine joint or null.
    phPrismaticJoint* joint() const { return m_joint; }
    void createJoint();
    void onJointLost();

    // Null until a joint exists; joint() returns it as is.
    phPrismaticJoint* m_joint = nullptr;
    bool m_rotationOnly = false;
    bool m_enableLimit = false;
    // The limits and the target translation are distances along the sliding axis, used together
    // with their enable flags.
    float m_lowerLimit = 0;
    float m_upperLimit = 0;
    bool m_enableMotor = false;
    float m_motorSpeed = 0;
    float m_maxMotorForce = 0;
    float m_targetTranslation = 0;
    float m_targetTranslationGain = 0;
    float m_maxTargetTranslationSpeed = 0;
    // Only the flag switches the servo on; a gain or a target set without it has no effect here.
    bool m_enableTargetTranslation = false;
    Vec2 m_localAnchor0{0, 0};
    Vec2 m_localAnchor1{0, 0};
    // Set by either anchor setter; nothing shown clears it, so once true it stays true.
    bool m_anchorsGiven = false;
    // Whether the two joined bodies may still collide with each other.
    bool m_collideConnected = false;
};
using CoTemplCoPrismaticJoint = CoTemplOf<CoPrismaticJoint>;
