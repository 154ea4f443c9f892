#pragma once

#include "Common/phMath.h"

// An effective mass made ready for many solves against it: the parts of phMat33's Solve33 and
// Solve22 that depend on the matrix alone (the cross product of the last two columns and the
// inverted determinants) are worked out once, and each solve does the rest of the same arithmetic
// in the same order, so its results are those of phMat33's bit for bit.
struct phMassSolver
{
	void Prepare(const phMat33& K)
	{
		m_K = K;
		m_col23 = phCross(K.col2, K.col3);
		float32 det = phDot(K.col1, m_col23);
		if (det != 0.0f)
		{
			det = 1.0f / det;
		}
		m_invDet33 = det;
		float32 det22 = K.col1.x * K.col2.y - K.col2.x * K.col1.y;
		if (det22 != 0.0f)
		{
			det22 = 1.0f / det22;
		}
		m_invDet22 = det22;
	}

	// phMat33::Solve33.
	phVec3 Solve33(const phVec3& b) const
	{
		phVec3 x;
		x.x = m_invDet33 * phDot(b, m_col23);
		x.y = m_invDet33 * phDot(m_K.col1, phCross(b, m_K.col3));
		x.z = m_invDet33 * phDot(m_K.col1, phCross(m_K.col2, b));
		return x;
	}

	// phMat33::Solve22.
	phVec2 Solve22(const phVec2& b) const
	{
		const float32 a11 = m_K.col1.x, a12 = m_K.col2.x, a21 = m_K.col1.y, a22 = m_K.col2.y;
		return phVec2(m_invDet22 * (a22 * b.x - a12 * b.y), m_invDet22 * (a11 * b.y - a21 * b.x));
	}

	phMat33 m_K;
	phVec3 m_col23;
	float32 m_invDet33;
	float32 m_invDet22;
};

// phMat33::Solve33 for a matrix solved against once, spelled out where the compiler can see it.
inline phVec3 phSolve33(const phMat33& K, const phVec3& b)
{
	const phVec3 col23 = phCross(K.col2, K.col3);
	float32 det = phDot(K.col1, col23);
	if (det != 0.0f)
	{
		det = 1.0f / det;
	}
	phVec3 x;
	x.x = det * phDot(b, col23);
	x.y = det * phDot(K.col1, phCross(b, K.col3));
	x.z = det * phDot(K.col1, phCross(K.col2, b));
	return x;
}

// What a joint's velocity iterations read of its two bodies, fixed for the step: the anchors
// relative to the centres of mass (the positions do not move while velocities are solved), the
// inverse masses and inertias, and the island indices into the solver velocities.
struct phJointBodies
{
	phVec2 rA, rB;
	float32 mA, mB, iA, iB;
	int32 indexA, indexB;
};
