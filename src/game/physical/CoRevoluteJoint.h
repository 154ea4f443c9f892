#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"
#include "physical/CoJointBase.h"

class CoBody;
class CoPlacement;
class phRevoluteJoint;
class phWorld;

// Pins two objects' engine bodies together at this object's origin so they only turn against
// each other. Limits and the motor follow the mirroring of this object's placement; a servo can
// drive the motor toward a target angle. When an engine body under either object is replaced,
// the joint is remade at the same world point and with the same angle.
class CoRevoluteJoint : public CoJointBase {
    HV_COMPONENT(CoRevoluteJoint)
public:
    CoRevoluteJoint() = default;

    void start(int phase) override;
    void think(float dt) override;
    void onKill() override;

    void setMotorSpeed(float speed);
    void setMaxMotorTorque(float torque);
    void setEnableMotor(bool on);
    void setNoBrake(bool on);
    void setLowerLimit(float v) { m_lowerLimit = v; }
    void setUpperLimit(float v) { m_upperLimit = v; }
    void setEnableLimit(bool v) { m_enableLimit = v; }
    void setTargetAngle(float v) { m_targetAngle = v; }
    void setTargetAngleGain(float v) { m_targetAngleGain = v; }
    void setMaxTargetAngleSpeed(float v) { m_maxTargetAngleSpeed = v; }
    void setEnableTargetAngle(bool v) { m_enableTargetAngle = v; }

    // With a live joint its angle; otherwise the angle at the last loss (0 before any).
    float getJointAngle() const;
    float getMotorSpeed() const;
    bool getEnableMotor() const;
    float getMaxMotorTorque() const;
    // These need a live joint; without one they give 0 and do nothing.
    float getJointSpeed() const;
    Vec2 getAnchorA() const;
    Vec2 getAnchorB() const;
    void setAnchorA(const Vec2& point);
    void setAnchorB(const Vec2& point);

    float lowerLimit() const { return m_lowerLimit; }
    float upperLimit() const { return m_upperLimit; }
    bool enableLimit() const { return m_enableLimit; }
    float storedMotorSpeed() const { return m_motorSpeed; }
    float targetAngle() const { return m_targetAngle; }
    float targetAngleGain() const { return m_targetAngleGain; }
    float maxTargetAngleSpeed() const { return m_maxTargetAngleSpeed; }
    bool enableTargetAngle() const { return m_enableTargetAngle; }
    bool noBrake() const { return m_noBrake; }

    // The live engine joint or null; body components clear the link's record when they destroy
    // it, so this never names a destroyed joint.
    phRevoluteJoint* joint() const;
    void createJoint();
    void onJointLost();
    // -1 for a mirrored placement, else 1.
    float mirrorSign() const;

    bool m_enableLimit = false;
    float m_lowerLimit = 0;
    float m_upperLimit = 0;
    bool m_enableMotor = false;
    float m_motorSpeed = 0;
    float m_maxMotorTorque = 0;
    float m_targetAngle = 0;
    float m_targetAngleGain = 0;
    float m_maxTargetAngleSpeed = 0;
    bool m_enableTargetAngle = false;
    bool m_noBrake = false;
    bool m_rebuilt = false;
    Vec2 m_savedAnchor{0, 0};
    float m_savedAngle = 0;

private:
    bool isLive() const;
};
using CoTemplCoRevoluteJoint = CoTemplOf<CoRevoluteJoint>;
