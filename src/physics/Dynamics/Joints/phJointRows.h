#pragma once

#include "Dynamics/Joints/phJoint.h"

// Blocks the joint kinds share: effective masses of a point (and angle) constraint, the limit
// state of a limited coordinate, and an accumulated impulse clamped to a bound. Each spells out
// its arithmetic in one order, so every joint that uses it gets the same bits.

// Effective mass of the 2x2 point constraint for anchors rA, rB (not inverted).
inline phMat22 phPointMass(const phVec2& rA, const phVec2& rB, float32 mA, float32 mB, float32 iA, float32 iB)
{
	phMat22 K;
	K.col1.x = mA + mB + iA * rA.y * rA.y + iB * rB.y * rB.y;
	K.col1.y = -iA * rA.x * rA.y - iB * rB.x * rB.y;
	K.col2.x = K.col1.y;
	K.col2.y = mA + mB + iA * rA.x * rA.x + iB * rB.x * rB.x;
	return K;
}

// Effective mass of the point constraint and the relative angle together, 3x3 (not inverted).
inline phMat33 phPointAngleMass(const phVec2& rA, const phVec2& rB, float32 mA, float32 mB, float32 iA, float32 iB)
{
	phMat33 K;
	K.col1.x = mA + mB + rA.y * rA.y * iA + rB.y * rB.y * iB;
	K.col2.x = -rA.y * rA.x * iA - rB.y * rB.x * iB;
	K.col3.x = -rA.y * iA - rB.y * iB;
	K.col1.y = K.col2.x;
	K.col2.y = mA + mB + rA.x * rA.x * iA + rB.x * rB.x * iB;
	K.col3.y = rA.x * iA + rB.x * iB;
	K.col1.z = K.col3.x;
	K.col2.z = K.col3.y;
	K.col3.z = iA + iB;
	return K;
}

// 1 / k when k is positive; otherwise k itself (0 for two bodies that cannot turn).
inline float32 phInvertPositive(float32 k)
{
	return k > 0.0f ? 1.0f / k : k;
}

// The limit state of a coordinate with limits switched on. Limits closer than equalWidth act as
// one fixed value; the limit impulse starts from zero whenever the state changes to a bound or the
// coordinate is between the bounds.
inline void phUpdateLimitState(float32 value, float32 lower, float32 upper, float32 equalWidth,
	phLimitState& state, float32& limitImpulse)
{
	if (phAbs(upper - lower) < equalWidth)
	{
		state = e_equalLimits;
	}
	else if (value <= lower)
	{
		if (state != e_atLowerLimit)
		{
			state = e_atLowerLimit;
			limitImpulse = 0.0f;
		}
	}
	else if (value >= upper)
	{
		if (state != e_atUpperLimit)
		{
			state = e_atUpperLimit;
			limitImpulse = 0.0f;
		}
	}
	else
	{
		state = e_inactiveLimit;
		limitImpulse = 0.0f;
	}
}

// Adds impulse to the accumulated one, clamped to [-maxImpulse, maxImpulse]; returns what was
// really added.
inline float32 phAccumulateClamped(float32& accumulated, float32 impulse, float32 maxImpulse)
{
	const float32 old = accumulated;
	accumulated = phClamp(old + impulse, -maxImpulse, maxImpulse);
	return accumulated - old;
}
