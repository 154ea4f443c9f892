#pragma once

#include "Common/phSettings.h"

#include <cmath>

// True when x is a finite float (not NaN, not infinite).
inline bool phIsValid(float32 x)
{
	return std::isfinite(x);
}

inline float32 phSqrt(float32 x)
{
	return std::sqrt(x);
}

// A 2D column vector.
struct phVec2
{
	phVec2() = default;
	phVec2(float32 xIn, float32 yIn) : x(xIn), y(yIn) {}

	void SetZero() { x = 0.0f; y = 0.0f; }
	void Set(float32 xIn, float32 yIn) { x = xIn; y = yIn; }

	phVec2 operator-() const { return phVec2(-x, -y); }

	float32 operator()(int32 i) const { return i == 0 ? x : y; }
	float32& operator()(int32 i) { return i == 0 ? x : y; }

	void operator+=(const phVec2& v) { x += v.x; y += v.y; }
	void operator-=(const phVec2& v) { x -= v.x; y -= v.y; }
	void operator*=(float32 a) { x *= a; y *= a; }

	float32 Length() const { return phSqrt(x * x + y * y); }
	float32 LengthSquared() const { return x * x + y * y; }

	// Scales the vector to unit length and returns its old length; a vector shorter than
	// ph_epsilon is left as it is and 0 is returned.
	float32 Normalize()
	{
		float32 length = Length();
		if (length < ph_epsilon)
		{
			return 0.0f;
		}
		float32 invLength = 1.0f / length;
		x *= invLength;
		y *= invLength;
		return length;
	}

	bool IsValid() const { return phIsValid(x) && phIsValid(y); }

	float32 x, y;
};

// A 3D column vector (joint solvers).
struct phVec3
{
	phVec3() = default;
	phVec3(float32 xIn, float32 yIn, float32 zIn) : x(xIn), y(yIn), z(zIn) {}

	void SetZero() { x = 0.0f; y = 0.0f; z = 0.0f; }
	void Set(float32 xIn, float32 yIn, float32 zIn) { x = xIn; y = yIn; z = zIn; }

	phVec3 operator-() const { return phVec3(-x, -y, -z); }

	void operator+=(const phVec3& v) { x += v.x; y += v.y; z += v.z; }
	void operator-=(const phVec3& v) { x -= v.x; y -= v.y; z -= v.z; }
	void operator*=(float32 s) { x *= s; y *= s; z *= s; }

	float32 x, y, z;
};

// A 2x2 matrix stored by columns.
struct phMat22
{
	phMat22() = default;
	phMat22(const phVec2& c1, const phVec2& c2) : col1(c1), col2(c2) {}
	phMat22(float32 a11, float32 a12, float32 a21, float32 a22) : col1(a11, a21), col2(a12, a22) {}
	// The rotation of an angle in radians.
	explicit phMat22(float32 angle) { Set(angle); }

	void Set(const phVec2& c1, const phVec2& c2) { col1 = c1; col2 = c2; }

	void Set(float32 angle)
	{
		float32 c = std::cos(angle), s = std::sin(angle);
		col1.x = c; col2.x = -s;
		col1.y = s; col2.y = c;
	}

	void SetIdentity()
	{
		col1.x = 1.0f; col2.x = 0.0f;
		col1.y = 0.0f; col2.y = 1.0f;
	}

	void SetZero()
	{
		col1.x = 0.0f; col2.x = 0.0f;
		col1.y = 0.0f; col2.y = 0.0f;
	}

	// The angle of a rotation matrix.
	float32 GetAngle() const { return std::atan2(col1.y, col1.x); }

	// The inverse; a singular matrix gives the zero matrix.
	phMat22 GetInverse() const
	{
		float32 a = col1.x, b = col2.x, c = col1.y, d = col2.y;
		float32 det = a * d - b * c;
		if (det != 0.0f)
		{
			det = 1.0f / det;
		}
		phMat22 B;
		B.col1.x = det * d; B.col2.x = -det * b;
		B.col1.y = -det * c; B.col2.y = det * a;
		return B;
	}

	// Solves A * x = b without forming the inverse; a singular matrix gives (0, 0).
	phVec2 Solve(const phVec2& b) const
	{
		float32 a11 = col1.x, a12 = col2.x, a21 = col1.y, a22 = col2.y;
		float32 det = a11 * a22 - a12 * a21;
		if (det != 0.0f)
		{
			det = 1.0f / det;
		}
		return phVec2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
	}

	phVec2 col1, col2;
};

// A 3x3 matrix stored by columns (joint solvers).
struct phMat33
{
	phMat33() = default;
	phMat33(const phVec3& c1, const phVec3& c2, const phVec3& c3) : col1(c1), col2(c2), col3(c3) {}

	void SetZero() { col1.SetZero(); col2.SetZero(); col3.SetZero(); }

	// Solves A * x = b by Cramer's rule; a singular matrix gives (0, 0, 0).
	phVec3 Solve33(const phVec3& b) const;

	// Solves the upper-left 2x2 block; a singular block gives (0, 0).
	phVec2 Solve22(const phVec2& b) const;

	phVec3 col1, col2, col3;
};

// A rigid transform: a point p maps to position + R * p.
struct phTransform
{
	phTransform() = default;
	phTransform(const phVec2& positionIn, const phMat22& rotation) : position(positionIn), R(rotation) {}

	void SetIdentity() { position.SetZero(); R.SetIdentity(); }

	void Set(const phVec2& p, float32 angle)
	{
		position = p;
		R.Set(angle);
	}

	float32 GetAngle() const { return std::atan2(R.col1.y, R.col1.x); }

	phVec2 position;
	phMat22 R;
};

// A body's motion over one step: the centre of mass in body coordinates, and the centre of mass in
// world coordinates and the angle at the start (c0, a0) and end (c, a) of the step.
struct phSweep
{
	// The body-origin transform at a fraction of the step: 0 is the start, 1 the end.
	void GetTransform(phTransform* xf, float32 alpha) const;

	phVec2 localCenter;
	phVec2 c0, c;
	float32 a0, a;
};

extern const phVec2 phVec2_zero;

inline phVec2 operator+(const phVec2& a, const phVec2& b) { return phVec2(a.x + b.x, a.y + b.y); }
inline phVec2 operator-(const phVec2& a, const phVec2& b) { return phVec2(a.x - b.x, a.y - b.y); }
inline phVec2 operator*(float32 s, const phVec2& a) { return phVec2(s * a.x, s * a.y); }
inline bool operator==(const phVec2& a, const phVec2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const phVec2& a, const phVec2& b) { return !(a == b); }

inline float32 phDot(const phVec2& a, const phVec2& b) { return a.x * b.x + a.y * b.y; }

// The z of the 3D cross product of two vectors in the plane.
inline float32 phCross(const phVec2& a, const phVec2& b) { return a.x * b.y - a.y * b.x; }

// The cross product of a vector and a scalar (the vector turned clockwise and scaled).
inline phVec2 phCross(const phVec2& a, float32 s) { return phVec2(s * a.y, -s * a.x); }

// The cross product of a scalar and a vector (the vector turned anticlockwise and scaled).
inline phVec2 phCross(float32 s, const phVec2& a) { return phVec2(-s * a.y, s * a.x); }

// R * v.
inline phVec2 phMul(const phMat22& A, const phVec2& v)
{
	return phVec2(A.col1.x * v.x + A.col2.x * v.y, A.col1.y * v.x + A.col2.y * v.y);
}

// Transpose(R) * v.
inline phVec2 phMulT(const phMat22& A, const phVec2& v)
{
	return phVec2(phDot(v, A.col1), phDot(v, A.col2));
}

inline phVec2 phMul(const phTransform& T, const phVec2& v)
{
	float32 x = T.position.x + T.R.col1.x * v.x + T.R.col2.x * v.y;
	float32 y = T.position.y + T.R.col1.y * v.x + T.R.col2.y * v.y;
	return phVec2(x, y);
}

inline phVec2 phMulT(const phTransform& T, const phVec2& v)
{
	return phMulT(T.R, v - T.position);
}

// A * B.
inline phMat22 phMul(const phMat22& A, const phMat22& B)
{
	return phMat22(phMul(A, B.col1), phMul(A, B.col2));
}

// Transpose(A) * B.
inline phMat22 phMulT(const phMat22& A, const phMat22& B)
{
	phVec2 c1(phDot(A.col1, B.col1), phDot(A.col2, B.col1));
	phVec2 c2(phDot(A.col1, B.col2), phDot(A.col2, B.col2));
	return phMat22(c1, c2);
}

inline phMat22 operator+(const phMat22& A, const phMat22& B)
{
	return phMat22(A.col1 + B.col1, A.col2 + B.col2);
}

inline phVec3 operator+(const phVec3& a, const phVec3& b) { return phVec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline phVec3 operator-(const phVec3& a, const phVec3& b) { return phVec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline phVec3 operator*(float32 s, const phVec3& a) { return phVec3(s * a.x, s * a.y, s * a.z); }

inline float32 phDot(const phVec3& a, const phVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline phVec3 phCross(const phVec3& a, const phVec3& b)
{
	return phVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// A * v.
inline phVec3 phMul(const phMat33& A, const phVec3& v)
{
	return v.x * A.col1 + v.y * A.col2 + v.z * A.col3;
}

template <typename T>
inline T phAbs(T a)
{
	return a > T(0) ? a : -a;
}

inline phVec2 phAbs(const phVec2& a) { return phVec2(phAbs(a.x), phAbs(a.y)); }

inline phMat22 phAbs(const phMat22& A) { return phMat22(phAbs(A.col1), phAbs(A.col2)); }

template <typename T>
inline T phMin(T a, T b)
{
	return a < b ? a : b;
}

inline phVec2 phMin(const phVec2& a, const phVec2& b) { return phVec2(phMin(a.x, b.x), phMin(a.y, b.y)); }

template <typename T>
inline T phMax(T a, T b)
{
	return a > b ? a : b;
}

inline phVec2 phMax(const phVec2& a, const phVec2& b) { return phVec2(phMax(a.x, b.x), phMax(a.y, b.y)); }

// max(low, min(a, high)).
template <typename T>
inline T phClamp(T a, T low, T high)
{
	return phMax(low, phMin(a, high));
}

inline phVec2 phClamp(const phVec2& a, const phVec2& low, const phVec2& high)
{
	return phMax(low, phMin(a, high));
}

template <typename T>
inline void phSwap(T& a, T& b)
{
	T tmp = a;
	a = b;
	b = tmp;
}

// An axis-aligned box.
struct phAABB
{
	// Whether the bounds are ordered and finite.
	bool IsValid() const
	{
		phVec2 d = upperBound - lowerBound;
		return d.x >= 0.0f && d.y >= 0.0f && lowerBound.IsValid() && upperBound.IsValid();
	}

	phVec2 GetCenter() const { return 0.5f * (lowerBound + upperBound); }

	// Half-widths.
	phVec2 GetExtents() const { return 0.5f * (upperBound - lowerBound); }

	// This box becomes the union of two boxes.
	void Combine(const phAABB& aabb1, const phAABB& aabb2)
	{
		lowerBound = phMin(aabb1.lowerBound, aabb2.lowerBound);
		upperBound = phMax(aabb1.upperBound, aabb2.upperBound);
	}

	// Whether this box contains the other (shared borders count).
	bool Contains(const phAABB& aabb) const
	{
		return lowerBound.x <= aabb.lowerBound.x && lowerBound.y <= aabb.lowerBound.y &&
			aabb.upperBound.x <= upperBound.x && aabb.upperBound.y <= upperBound.y;
	}

	phVec2 lowerBound;
	phVec2 upperBound;
};

// Whether two boxes overlap; boxes that only touch overlap.
inline bool phTestOverlap(const phAABB& a, const phAABB& b)
{
	phVec2 d1 = b.lowerBound - a.upperBound;
	phVec2 d2 = a.lowerBound - b.upperBound;
	if (d1.x > 0.0f || d1.y > 0.0f)
	{
		return false;
	}
	if (d2.x > 0.0f || d2.y > 0.0f)
	{
		return false;
	}
	return true;
}
