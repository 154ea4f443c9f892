#pragma once

#include "Dynamics/Joints/phJoint.h"
#include "Dynamics/phBody.h"
#include "Dynamics/phTimeStep.h"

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

	// The rows an impulse acts along: the perpendicular row, the slider's angular row and the axis
	// row of the limit and the motor.
	enum phRow
	{
		e_perpendicularRow = 0x1,
		e_angularRow = 0x2,
		e_axisRow = 0x4,
	};

	// Speeds along the rows: Cdot = dot(perp, vB - vA) + s2 wB - s1 wA, and the same along the axis
	// with a1 and a2.
	float32 PerpendicularSpeed(const phVec2& vA, float32 wA, const phVec2& vB, float32 wB) const
	{
		return phDot(m_perp, vB - vA) + m_s2 * wB - m_s1 * wA;
	}
	float32 AxisSpeed(const phVec2& vA, float32 wA, const phVec2& vB, float32 wB) const
	{
		return phDot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
	}

	// Applies impulses along the given rows (perp, angular and axis, in that order) together to the
	// velocities or positions of the two bodies: body A loses and body B gains the linear impulse
	// P = perp m_perp + axis m_axis, and they turn by the angular impulses perp s + angular + axis a
	// with their own lever terms. A row left out adds no term at all, not even a zero.
	template <int rows>
	void ApplyRows(float32 perp, float32 angular, float32 axis, phVec2& pA, float32& aA, phVec2& pB, float32& aB) const
	{
		static_assert((rows & e_perpendicularRow) != 0 || rows == e_axisRow);
		phVec2 P;
		float32 LA, LB;
		if constexpr ((rows & e_perpendicularRow) != 0)
		{
			P = perp * m_perp;
			LA = perp * m_s1;
			LB = perp * m_s2;
		}
		if constexpr ((rows & e_angularRow) != 0)
		{
			LA = LA + angular;
			LB = LB + angular;
		}
		if constexpr (rows == e_axisRow)
		{
			P = axis * m_axis;
			LA = axis * m_a1;
			LB = axis * m_a2;
		}
		else if constexpr ((rows & e_axisRow) != 0)
		{
			P = P + axis * m_axis;
			LA = LA + axis * m_a1;
			LB = LB + axis * m_a2;
		}
		pA -= m_invMassA * P;
		aA -= m_invIA * LA;
		pB += m_invMassB * P;
		aB += m_invIB * LB;
	}

	// A position correction along the given rows, with the bodies' transforms brought up to date.
	template <int rows>
	void CorrectPositions(float32 perp, float32 angular, float32 axis)
	{
		ApplyRows<rows>(perp, angular, axis, m_bodyA->m_sweep.c, m_bodyA->m_sweep.a, m_bodyB->m_sweep.c,
			m_bodyB->m_sweep.a);
		m_bodyA->SynchronizeTransform();
		m_bodyB->SynchronizeTransform();
	}

	// The end of a step's set-up: the accumulated impulse of the kind's rows (impulse) and the
	// motor's, scaled by dtRatio and applied with apply(velA, velB) when warm starting, else
	// cleared. A disabled motor starts from nothing.
	template <typename Impulse, typename ApplyImpulse>
	void WarmStart(const phTimeStep& step, phSolverVelocity* velocities, Impulse& impulse, ApplyImpulse apply)
	{
		if (!m_enableMotor)
		{
			m_motorImpulse = 0.0f;
		}

		if (step.warmStarting)
		{
			impulse *= step.dtRatio;
			m_motorImpulse *= step.dtRatio;
			apply(velocities[m_bodyA->m_islandIndex], velocities[m_bodyB->m_islandIndex]);
		}
		else
		{
			impulse.SetZero();
			m_motorImpulse = 0.0f;
		}
	}

	// One velocity iteration on the two bodies' velocities: the motor along the axis first, unless
	// the limits hold the joint, then the kind's other rows with solveRows(vA, wA, vB, wB).
	template <typename SolveRows>
	void SolveVelocities(const phTimeStep& step, phSolverVelocity* velocities, SolveRows solveRows)
	{
		phSolverVelocity& velA = velocities[m_bodyA->m_islandIndex];
		phSolverVelocity& velB = velocities[m_bodyB->m_islandIndex];
		phVec2 vA = velA.v;
		float32 wA = velA.w;
		phVec2 vB = velB.v;
		float32 wB = velB.w;

		if (m_enableMotor && m_limitState != e_equalLimits)
		{
			SolveMotor(step, vA, wA, vB, wB);
		}
		solveRows(vA, wA, vB, wB);

		velA.v = vA;
		velA.w = wA;
		velB.v = vB;
		velB.w = wB;
	}

	// One motor iteration along the axis.
	void SolveMotor(const phTimeStep& step, phVec2& vA, float32& wA, phVec2& vB, float32& wB);

	// A limit impulse just solved for, kept from pulling at a lower bound or pushing at an upper one.
	void ClampLimitImpulse(float32& impulse) const;

	// The position errors of a position iteration under the bodies' current transforms, with the
	// rows set up for them: the perpendicular error, the limit's correction (when a bound is
	// reached) and the largest linear error of the two.
	struct phAxisErrors
	{
		float32 perpendicular;
		float32 limit;
		bool limitActive;
		float32 linearError;
	};
	phAxisErrors PositionErrors();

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
