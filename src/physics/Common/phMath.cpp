/*
 * Holds the shared zero vector and the out-of-line solves and sweep blend. Each solve divides by
 * its determinant and returns zeros when that determinant is zero.
 */
#include "Common/phMath.h"

const phVec2 phVec2_zero(0.0f, 0.0f);

phVec3 phMat33::Solve33(const phVec3& b) const
{
	float32 det = phDot(col1, phCross(col2, col3));
	// A zero determinant stays 0, so every component comes out 0 instead of dividing by zero.
	if (det != 0.0f)
	{
		det = 1.0f / det;
	}
	phVec3 x;
	x.x = det * phDot(b, phCross(col2, col3));
	x.y = det * phDot(col1, phCross(b, col3));
	x.z = det * phDot(col1, phCross(col2, b));
	return x;
}

phVec2 phMat33::Solve22(const phVec2& b) const
{
	float32 a11 = col1.x, a12 = col2.x, a21 = col1.y, a22 = col2.y;
	float32 det = a11 * a22 - a12 * a21;
	if (det != 0.0f)
	{
		det = 1.0f / det;
	}
	return phVec2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
}

void phSweep::GetTransform(phTransform* xf, float32 alpha) const
{
	// Position and angle blend linearly. Alpha 0.25 takes three quarters of c0 and a0 and one
	// quarter of c and a.
	xf->position = (1.0f - alpha) * c0 + alpha * c;
	float32 angle = (1.0f - alpha) * a0 + alpha * a;
	xf->R.Set(angle);
	// The sweep follows the centre of mass; the transform is of the body origin.
	xf->position -= phMul(xf->R, localCenter);
}

