/*
 * Pins two objects' engine bodies together and mirrors its settings between stored fields and the
 * live engine joint. start registers a pair of link callbacks: onJointLost saves the world anchor
 * and joint angle, and createJoint, once m_rebuilt is set, rebuilds at that saved point and angle.
 * Setters store their values and push them to the joint only while it is live. Most getters prefer
 * the live joint and fall back to stored values. think runs a proportional servo toward
 * m_targetAngle through setMotorSpeed, and signs follow the placement's mirroring.
 */
#include "physical/CoRevoluteJoint.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "physical/CoBody.h"
#include "physical/WoPhysical.h"
#include "base/ErrorReport.h"
#include "phPhysics.h"

#include <cmath>

phRevoluteJoint* CoRevoluteJoint::joint() const
{
    return static_cast<phRevoluteJoint*>(m_link.joint);
}

bool CoRevoluteJoint::isLive() const
{
    // Live only while the owner exists, is in the Initialised state and a joint is recorded.
    return m_owner && m_owner->m_state == GameObject::Initialised && joint();
}

float CoRevoluteJoint::mirrorSign() const
{
    // Without a placement the sign is 1.
    return m_placement && m_placement->parallaxedTransform().isMirrored() ? -1.0f : 1.0f;
}

void CoRevoluteJoint::start(int phase)
{
    // When this returns early, no thinker, link or joint is set up at all.
    if (reportKilledBody() || !m_body0 || !m_body1)
        return;
    registerThinker(1.0f);
    // The first callback saves state when the joint is lost and the second rebuilds it. Both are
    // in place before the first joint is made.
    attachLink([this] { onJointLost(); }, [this] { createJoint(); });
    createJoint();
}

void CoRevoluteJoint::createJoint()
{
    phWorld* w = nullptr;
    phBody* bodyA = nullptr;
    phBody* bodyB = nullptr;
    // A body that has left the world, or two objects since merged onto one engine body, leave
    // nothing to pin.
    if (!engineBodies(w, bodyA, bodyB) || !m_placement || bodyA == bodyB)
        return;
    // The first build uses this object's position; every rebuild after a loss uses the saved world
    // anchor.
    Vec2 anchor = m_rebuilt ? m_savedAnchor : m_placement->parallaxedTransform().translation();
    phRevoluteJointDef def;
    def.Initialize(bodyA, bodyB, phVec2(anchor.m[0] * worldScale, anchor.m[1] * worldScale));
    // Shifts the reference so the new joint starts at the angle the lost one had.
    if (m_rebuilt)
        def.referenceAngle -= m_savedAngle;
    float sign = mirrorSign();
    def.enableLimit = m_enableLimit;
    // Mirroring flips the angle sense, so the limits swap and negate. For example, lower -0.5 and
    // upper 1.0 become lower -1.0 and upper 0.5.
    if (sign < 0) {
        def.lowerAngle = -m_upperLimit;
        def.upperAngle = -m_lowerLimit;
    } else {
        def.lowerAngle = m_lowerLimit;
        def.upperAngle = m_upperLimit;
    }
    def.enableMotor = m_enableMotor;
    // m_motorSpeed is kept in the placement's sense; the engine gets it multiplied by the sign.
    def.motorSpeed = sign * m_motorSpeed;
    def.maxMotorTorque = m_maxMotorTorque;
    def.userData = m_owner;
    auto* j = static_cast<phRevoluteJoint*>(w->CreateJoint(&def));
    // Recorded even when null, so joint() reports the failure as no joint.
    m_link.joint = j;
    if (!j)
        return;
    // Both anchors come from one world point: a gap means the bodies' frames are broken.
    float delta = (j->GetAnchorA() - j->GetAnchorB()).Length() * designPerEngineUnit;
    if (!(delta < .1f))
        reportAssertion("delta < .1", __FILE__, __LINE__);
}

void CoRevoluteJoint::onJointLost()
{
    // Nothing is saved without a joint, and m_rebuilt stays as it was.
    phRevoluteJoint* j = joint();
    if (!j)
        return;
    phVec2 a = j->GetAnchorA();
    m_savedAnchor = Vec2(a.x * designPerEngineUnit, a.y * designPerEngineUnit);
    m_savedAngle = j->GetJointAngle();
    // From now on, createJoint uses the saved anchor and angle.
    m_rebuilt = true;
}

void CoRevoluteJoint::think(float dt)
{
    phRevoluteJoint* j = joint();
    if (!j || !m_enableTargetAngle)
        return;
    // The error is wrapped into about [-π, π] so the servo turns the short way. For example,
    // target 3.0 with angle -3.0 gives 6.0, which wraps to about -0.283.
    float error = m_targetAngle - j->GetJointAngle();
    while (error < -3.1415925f)
        error += 6.283185f;
    while (error > 3.1415925f)
        error -= 6.283185f;
    float speed = m_targetAngleGain * error;
    // A maximum of 0 means the speed is unclamped.
    if (m_maxTargetAngleSpeed != 0) {
        if (speed > 0)
            speed = std::min(speed, m_maxTargetAngleSpeed);
        else
            speed = std::max(speed, -m_maxTargetAngleSpeed);
    }
    // setMotorSpeed applies the sign again when pushing to the joint, so the engine receives speed
    // itself, while m_motorSpeed stores it in the placement's sense.
    setMotorSpeed(speed * mirrorSign());
}

void CoRevoluteJoint::onKill()
{
    // The link is detached before the bodies are released.
    detachLink();
    // A joint may hang below one of its own bodies (a gun's barrel joint under its piece): held
    // past the kill, the two would keep each other alive.
    m_body0 = nullptr;
    m_body1 = nullptr;
}

void CoRevoluteJoint::setMotorSpeed(float speed)
{
    // On a destroyed owner the call is dropped, and even the stored value stays unchanged.
    if (m_owner && m_owner->isDestroyed())
        return;
    m_motorSpeed = speed;
    // Without a live joint only the stored value changes, and createJoint reads it on the next
    // build.
    if (isLive())
        joint()->SetMotorSpeed(speed * mirrorSign());
}

void CoRevoluteJoint::setMaxMotorTorque(float torque)
{
    m_maxMotorTorque = torque;
    if (isLive())
        joint()->SetMaxMotorTorque(torque);
}

void CoRevoluteJoint::setEnableMotor(bool on)
{
    if (m_owner && m_owner->isDestroyed())
        return;
    m_enableMotor = on;
    if (isLive())
        joint()->EnableMotor(on);
}

void CoRevoluteJoint::setNoBrake(bool on)
{
    phRevoluteJoint* j = joint();
    // Without a joint the call is dropped and m_noBrake keeps its old value.
    if (!j)
        return;
    m_noBrake = on;
    j->m_noBrake = on;
}

float CoRevoluteJoint::getJointAngle() const
{
    phRevoluteJoint* j = joint();
    // The saved angle is 0 until the first loss.
    return j ? j->GetJointAngle() : m_savedAngle;
}

float CoRevoluteJoint::getMotorSpeed() const
{
    if (!m_owner)
        return m_motorSpeed;
    // A destroyed owner reports 0 and false here, whatever is stored.
    if (m_owner->isDestroyed())
        return 0;
    return isLive() ? joint()->GetMotorSpeed() : m_motorSpeed;
}

bool CoRevoluteJoint::getEnableMotor() const
{
    if (!m_owner)
        return m_enableMotor;
    if (m_owner->isDestroyed())
        return false;
    return isLive() ? joint()->IsMotorEnabled() : m_enableMotor;
}

float CoRevoluteJoint::getMaxMotorTorque() const
{
    return isLive() ? joint()->GetMaxMotorTorque() : m_maxMotorTorque;
}

float CoRevoluteJoint::getJointSpeed() const
{
    phRevoluteJoint* j = joint();
    return j ? j->GetJointSpeed() : 0.0f;
}

Vec2 CoRevoluteJoint::getAnchorA() const
{
    phRevoluteJoint* j = joint();
    if (!j)
        return Vec2(0, 0);
    phVec2 a = j->GetAnchorA();
    // Converted back from engine units into design units.
    return Vec2(a.x * designPerEngineUnit, a.y * designPerEngineUnit);
}

Vec2 CoRevoluteJoint::getAnchorB() const
{
    phRevoluteJoint* j = joint();
    if (!j)
        return Vec2(0, 0);
    phVec2 b = j->GetAnchorB();
    return Vec2(b.x * designPerEngineUnit, b.y * designPerEngineUnit);
}


void CoRevoluteJoint::setAnchorA(const Vec2& point)
{
    if (phRevoluteJoint* j = joint())
        j->SetLocalAnchorA(j->GetBodyA()->GetLocalPoint(phVec2(point.m[0] * worldScale, point.m[1] * worldScale)));
}

void CoRevoluteJoint::setAnchorB(const Vec2& point)
{
    if (phRevoluteJoint* j = joint())
        j->SetLocalAnchorB(j->GetBodyB()->GetLocalPoint(phVec2(point.m[0] * worldScale, point.m[1] * worldScale)));
}

HV_DEFINE_COMPONENT(CoRevoluteJoint)
{
    // Properties route through the setters, so values set while the joint is live reach it at
    // once.
    requireComponent<CoPlacement>("placement", &CoRevoluteJoint::m_placement);
    requireComponent<CoBody>("body", &CoRevoluteJoint::m_body);
    addProperty("body0", &CoRevoluteJoint::setBody0);
    addProperty("body1", &CoRevoluteJoint::setBody1);
    addProperty("lowerLimit", &CoRevoluteJoint::setLowerLimit);
    addProperty("upperLimit", &CoRevoluteJoint::setUpperLimit);
    addProperty("enableLimit", &CoRevoluteJoint::setEnableLimit);
    addProperty("maxMotorTorque", &CoRevoluteJoint::setMaxMotorTorque);
    addProperty("motorSpeed", &CoRevoluteJoint::setMotorSpeed);
    addProperty("enableMotor", &CoRevoluteJoint::setEnableMotor);
    addProperty("targetAngle", &CoRevoluteJoint::setTargetAngle);
    addProperty("targetAngleGain", &CoRevoluteJoint::setTargetAngleGain);
    addProperty("maxTargetAngleSpeed", &CoRevoluteJoint::setMaxTargetAngleSpeed);
    addProperty("enableTargetAngle", &CoRevoluteJoint::setEnableTargetAngle);
    addProperty("noBrake", &CoRevoluteJoint::setNoBrake);
}
