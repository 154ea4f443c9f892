#pragma once

#include "Dynamics/Joints/phJoint.h"

// The fields the slider and the line joint share: anchor B moves along an axis fixed in body A,
// optionally within a translation range and driven by a motor.
struct phAxisJointDef : public phJointDef
{
	phVec2 localAnchorA = phVec2(0.0f, 0.0f);
	phVec2 localAnchorB = phVec2(0.0f, 0.0f);
	bool enableLimit = false;
	float32 lowerTranslation = 0.0f;
	float32 upperTranslation = 0.0f;
	bool enableMotor = false;
	float32 maxMotorForce = 0.0f;
	// Target speed along the axis.
	float32 motorSpeed = 0.0f;
};

// What the slider (phPrismaticJoint) and the line joint (phLineJoint) share: the axis and its
// perpendicular in world coordinates with their lever terms, the translation limit and the motor
// along the axis, and the accessors. The kinds differ in their other rows: the slider also holds
// the relative angle, the line joint lets body B turn.
//
// With d = cB + rB - cA - rA and the axis and its perpendicular fixed in body A:
//   perpendicular: C = dot(perp, d),   Cdot = dot(perp, vB - vA) + s2 wB - s1 wA
//   limit/motor:   C = dot(axis, d),   Cdot = dot(axis, vB - vA) + a2 wB - a1 wA
// with s1 = cross(d + rA, perp), s2 = cross(rB, perp), a1 = cross(d + rA, axis), a2 = cross(rB, axis).
class phAxisJoint : public phJoint
{
public:
	phVec2 GetAnchorA() const override;
	phVec2 GetAnchorB() const override;

	// Position of anchor B relative to anchor A along the axis.
	float32 GetJointTranslation() const;
	float32 GetJointSpeed() const;

	bool IsLimitEnabled() const { return m_enableLimit; }
	void EnableLimit(bool flag);
	float32 GetLowerLimit() const { return m_lowerTranslation; }
	float32 GetUpperLimit() const { return m_upperTranslation; }
	void SetLimits(float32 lower, float32 upper);

	bool IsMotorEnabled() const { return m_enableMotor; }
	void EnableMotor(bool flag);
	void SetMotorSpeed(float32 speed);
	float32 GetMotorSpeed() const { return m_motorSpeed; }
	void SetMaxMotorForce(float32 force);
	// The accumulated motor impulse of the last step.
	float32 GetMotorForce() const { return m_motorImpulse; }

protected:
	phAxisJoint(const phAxisJointDef* def, const phVec2& localAxisA);

	// Start of a step: copies the bodies' mass data and gives the anchors relative to the centres
	// of mass (rA, rB) and the anchor gap d, all in world coordinates.
	void BeginStep(phVec2& rA, phVec2& rB, phVec2& d);

	// The anchors and gap under the bodies' current transforms, for a position iteration.
	void CurrentGap(phVec2& rA, phVec2& rB, phVec2& d) const;

	// The axis row for rotation R of body A: m_axis, m_a1, m_a2; returns its effective mass (not
	// inverted).
	float32 ComputeAxisRow(const phMat22& R, const phVec2& rA, const phVec2& rB, const phVec2& d);

	// The perpendicular row for rotation R of body A: m_perp, m_s1, m_s2.
	void ComputePerpendicularRow(const phMat22& R, const phVec2& rA, const phVec2& rB, const phVec2& d);

	// The limit state for the translation along m_axis; the limit impulse restarts from zero
	// whenever the limit lets go or reaches a bound anew.
	void UpdateLimit(const phVec2& d, float32& limitImpulse);

	// One motor iteration along the axis.
	void SolveMotor(const phTimeStep& step, phVec2& vA, float32& wA, phVec2& vB, float32& wB);

	// The limit's position error along the axis (m_axis and its lever terms set up first): true
	// when a bound is reached, with C the correction to make and linearError how far it is off.
	bool PositionLimit(const phMat22& R, const phVec2& rA, const phVec2& rB, const phVec2& d,
		float32& C, float32& linearError);

	// Applies the linear impulse P and the angular impulses LA, LB to the velocities or positions
	// of the two bodies.
	void Apply(const phVec2& P, float32 LA, float32 LB, phVec2& pA, float32& aA, phVec2& pB, float32& aB) const
	{
		pA -= m_invMassA * P;
		aA -= m_invIA * LA;
		pB += m_invMassB * P;
		aB += m_invIB * LB;
	}

	phVec2 m_localAnchor1;
	phVec2 m_localAnchor2;
	phVec2 m_localXAxis1;
	phVec2 m_localYAxis1;

	// World axes and lever terms of the current step.
	phVec2 m_axis, m_perp;
	float32 m_s1, m_s2;
	float32 m_a1, m_a2;

	float32 m_motorMass;
	float32 m_motorImpulse;

	float32 m_lowerTranslation;
	float32 m_upperTranslation;
	float32 m_maxMotorForce;
	float32 m_motorSpeed;

	bool m_enableLimit;
	bool m_enableMotor;
	phLimitState m_limitState;
};
