/*
 * Checks the math helpers against hand-worked values: 2D and 3D cross products, normalisation,
 * rotations, transforms and sweeps, inverses and linear solves, axis-aligned boxes, and scalar and
 * vector utilities. Most tests loop over case tables and compare results either exactly or within
 * a tolerance. Singular systems are expected to give zero rather than infinities.
 */
#include "Common/phMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Compares each component separately, so small rounding in rotations and solves still passes.
void ExpectVecNear(const phVec2& actual, const phVec2& expected, float32 tolerance = 1e-6f)
{
	EXPECT_NEAR(actual.x, expected.x, tolerance);
	EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(phMath, CrossProducts)
{
	struct Case
	{
		phVec2 a;
		phVec2 b;
		float32 s;
		float32 crossVV;
		phVec2 crossVS;
		phVec2 crossSV;
	};
	// Vector × scalar gives (s·a.y, −s·a.x), and scalar × vector gives (−s·a.y, s·a.x). For
	// example, (1, 0) × 2 = (0, −2) and 2 × (1, 0) = (0, 2).
	const Case cases[] = {
		{{1, 0}, {0, 1}, 2, 1, {0, -2}, {0, 2}},
		{{0, 1}, {1, 0}, 1, -1, {1, 0}, {-1, 0}},
		{{2, 3}, {4, 5}, -1, 2 * 5 - 3 * 4, {-3, 2}, {3, -2}},
		{{1, 1}, {2, 2}, 0.5f, 0, {0.5f, -0.5f}, {-0.5f, 0.5f}},
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(phCross(c.a, c.b), c.crossVV);
		EXPECT_EQ(phCross(c.a, c.s), c.crossVS);
		EXPECT_EQ(phCross(c.s, c.a), c.crossSV);
	}
	EXPECT_EQ(phCross(phVec3(1, 0, 0), phVec3(0, 1, 0)).z, 1.0f);
	// (1,2,3) × (4,5,6) = (2·6 − 3·5, 3·4 − 1·6, 1·5 − 2·4) = (−3, 6, −3).
	phVec3 c = phCross(phVec3(1, 2, 3), phVec3(4, 5, 6));
	EXPECT_EQ(c.x, -3.0f);
	EXPECT_EQ(c.y, 6.0f);
	EXPECT_EQ(c.z, -3.0f);
}

TEST(phMath, NormalizeReturnsTheLengthAndLeavesShortVectorsAlone)
{
	struct Case
	{
		phVec2 v;
		float32 length;
		phVec2 after;
	};
	// Normalize returns the original length. A vector shorter than ph_epsilon is left unchanged
	// and reports 0. A vector of exactly ph_epsilon is still normalised, so the cutoff is strictly
	// less than.
	const Case cases[] = {
		{{0, 0}, 0, {0, 0}},
		{{3, 4}, 5, {0.6f, 0.8f}},
		{{-2, 0}, 2, {-1, 0}},
		{{1e-8f, 0}, 0, {1e-8f, 0}},
		{{ph_epsilon, 0}, ph_epsilon, {1, 0}},
	};
	for (const Case& c : cases)
	{
		phVec2 v = c.v;
		EXPECT_FLOAT_EQ(v.Normalize(), c.length);
		ExpectVecNear(v, c.after);
	}
}

TEST(phMath, RotationsAndTransformsRoundTrip)
{
	// The angle constructor builds the columns (cos, sin) and (−sin, cos).
	phMat22 R(0.5f);
	EXPECT_FLOAT_EQ(R.col1.x, std::cos(0.5f));
	EXPECT_FLOAT_EQ(R.col1.y, std::sin(0.5f));
	EXPECT_FLOAT_EQ(R.col2.x, -std::sin(0.5f));
	EXPECT_FLOAT_EQ(R.col2.y, std::cos(0.5f));
	EXPECT_FLOAT_EQ(R.GetAngle(), 0.5f);

	phMat22 quarter(0.5f * ph_pi);
	ExpectVecNear(phMul(quarter, phVec2(1, 0)), phVec2(0, 1));
	// phMulT applies the transpose, which for a rotation is the inverse turn.
	ExpectVecNear(phMulT(quarter, phVec2(0, 1)), phVec2(1, 0));

	phTransform xf;
	xf.Set(phVec2(1, 2), 0.5f * ph_pi);
	// The transform rotates (1, 0) to (0, 1) and then adds the position (1, 2), giving (1, 3).
	ExpectVecNear(phMul(xf, phVec2(1, 0)), phVec2(1, 3));
	ExpectVecNear(phMulT(xf, phVec2(1, 3)), phVec2(1, 0));
	EXPECT_FLOAT_EQ(xf.GetAngle(), 0.5f * ph_pi);

	phVec2 p(-3.25f, 7.5f);
	phTransform t;
	t.Set(phVec2(-4, 0.25f), 2.0f);
	ExpectVecNear(phMulT(t, phMul(t, p)), p, 1e-5f);

	// Rᵀ·R is the identity, so the product recovers the original matrix. The four-argument
	// constructor fills it row by row, which gives the columns (1, 3) and (2, 4).
	phMat22 product = phMulT(R, phMul(R, phMat22(1, 2, 3, 4)));
	ExpectVecNear(product.col1, phVec2(1, 3), 1e-5f);
	ExpectVecNear(product.col2, phVec2(2, 4), 1e-5f);

	// The centre of mass moves from (0,0) to (2,0) while the angle goes from 0 to a quarter turn.
	// The body origin is the centre minus the rotated localCenter.
	phSweep sweep;
	sweep.localCenter.Set(1, 0);
	sweep.c0.Set(0, 0);
	sweep.c.Set(2, 0);
	sweep.a0 = 0;
	sweep.a = 0.5f * ph_pi;
	phTransform start, end;
	sweep.GetTransform(&start, 0.0f);
	sweep.GetTransform(&end, 1.0f);
	ExpectVecNear(start.position, phVec2(-1, 0));
	ExpectVecNear(phMul(end, sweep.localCenter), phVec2(2, 0));
	// At the end, (2, 0) − R(π/2)·(1, 0) = (2, 0) − (0, 1) = (2, −1).
	ExpectVecNear(end.position, phVec2(2, -1));
}

TEST(phMath, InverseAndSolvesOfSingularMatricesAreZero)
{
	// The rows (1, 2) and (2, 4) give a determinant of 1·4 − 2·2 = 0, so both the inverse and the
	// solve come back as zero.
	phMat22 singular(1, 2, 2, 4);
	phMat22 inv = singular.GetInverse();
	EXPECT_EQ(inv.col1, phVec2(0, 0));
	EXPECT_EQ(inv.col2, phVec2(0, 0));
	EXPECT_EQ(singular.Solve(phVec2(1, 1)), phVec2(0, 0));

	// Rows (4, 7) and (2, 6) give a determinant of 10, so the inverse exists.
	phMat22 A(4, 7, 2, 6);
	phMat22 identity = phMul(A, A.GetInverse());
	ExpectVecNear(identity.col1, phVec2(1, 0), 1e-6f);
	ExpectVecNear(identity.col2, phVec2(0, 1), 1e-6f);
	ExpectVecNear(phMul(A, A.Solve(phVec2(3, -1))), phVec2(3, -1), 1e-5f);

	// The second column is twice the first, so the 3×3 system is singular.
	phMat33 singular3(phVec3(1, 2, 3), phVec3(2, 4, 6), phVec3(0, 1, 1));
	phVec3 x = singular3.Solve33(phVec3(1, 2, 3));
	EXPECT_EQ(x.x, 0.0f);
	EXPECT_EQ(x.y, 0.0f);
	EXPECT_EQ(x.z, 0.0f);

	phMat33 M(phVec3(2, 0, 1), phVec3(1, 3, 0), phVec3(0, 1, 4));
	phVec3 b(1, 2, 3);
	phVec3 solved = M.Solve33(b);
	phVec3 back = phMul(M, solved);
	EXPECT_NEAR(back.x, b.x, 1e-5f);
	EXPECT_NEAR(back.y, b.y, 1e-5f);
	EXPECT_NEAR(back.z, b.z, 1e-5f);

	// Only the upper-left block takes part.
	phVec2 s = M.Solve22(phVec2(4, 6));
	// With columns (2,0) and (1,3), the solution is y = 2 and x = 1.
	EXPECT_FLOAT_EQ(2 * s.x + 1 * s.y, 4);
	EXPECT_FLOAT_EQ(0 * s.x + 3 * s.y, 6);
	// The upper-left block has rows (1, 2) and (2, 4), which is singular, so the result is zero
	// whatever the other entries are.
	phMat33 singular22(phVec3(1, 2, 9), phVec3(2, 4, 9), phVec3(9, 9, 9));
	EXPECT_EQ(singular22.Solve22(phVec2(1, 1)), phVec2(0, 0));
}

TEST(phMath, BoxOperations)
{
	phAABB a{{0, 0}, {2, 4}};
	ExpectVecNear(a.GetCenter(), phVec2(1, 2));
	ExpectVecNear(a.GetExtents(), phVec2(1, 2));
	EXPECT_TRUE(a.IsValid());
	// A lower bound above the upper bound is not a valid box.
	EXPECT_FALSE((phAABB{{1, 0}, {0, 1}}).IsValid());

	phAABB u;
	// Combine takes the componentwise minimum of the lower bounds and maximum of the upper bounds.
	u.Combine(a, phAABB{{-1, 1}, {1, 5}});
	EXPECT_EQ(u.lowerBound, phVec2(-1, 0));
	EXPECT_EQ(u.upperBound, phVec2(2, 5));

	struct OverlapCase
	{
		phAABB b;
		bool overlaps;
		bool contained;
	};
	// Overlap counts boxes that only touch as overlapping. Containment accepts an identical box
	// but rejects any box that reaches outside.
	const OverlapCase cases[] = {
		{{{0.5f, 0.5f}, {1, 1}}, true, true},
		{{{0, 0}, {2, 4}}, true, true},
		{{{2, 0}, {3, 1}}, true, false},   // touches on the right edge
		{{{0, 4}, {1, 5}}, true, false},   // touches on the top edge
		{{{2, 4}, {3, 5}}, true, false},   // touches at a corner
		{{{2.0001f, 0}, {3, 1}}, false, false},
		{{{-1, -1}, {-0.0001f, 5}}, false, false},
		{{{0, 4.0001f}, {1, 5}}, false, false},
		{{{-1, -1}, {3, 5}}, true, false},
	};
	for (const OverlapCase& c : cases)
	{
		EXPECT_EQ(phTestOverlap(a, c.b), c.overlaps);
		// Overlap must be symmetric, so both argument orders are checked.
		EXPECT_EQ(phTestOverlap(c.b, a), c.overlaps);
		EXPECT_EQ(a.Contains(c.b), c.contained);
	}
}

TEST(phMath, ScalarAndVectorHelpers)
{
	EXPECT_EQ(phAbs(-2.5f), 2.5f);
	EXPECT_EQ(phAbs(3), 3);
	// The vector overloads of abs, min, max and clamp work componentwise.
	EXPECT_EQ(phAbs(phVec2(-1, 2)), phVec2(1, 2));
	EXPECT_EQ(phMin(1, -2), -2);
	EXPECT_EQ(phMax(1.0f, -2.0f), 1.0f);
	EXPECT_EQ(phMin(phVec2(1, 5), phVec2(2, 3)), phVec2(1, 3));
	EXPECT_EQ(phMax(phVec2(1, 5), phVec2(2, 3)), phVec2(2, 5));
	EXPECT_EQ(phClamp(5.0f, -1.0f, 1.0f), 1.0f);
	EXPECT_EQ(phClamp(-5, -1, 1), -1);
	EXPECT_EQ(phClamp(0.5f, -1.0f, 1.0f), 0.5f);
	EXPECT_EQ(phClamp(phVec2(-3, 3), phVec2(-1, -1), phVec2(1, 1)), phVec2(-1, 1));
	int a = 1, b = 2;
	phSwap(a, b);
	EXPECT_EQ(a, 2);
	EXPECT_EQ(b, 1);
	EXPECT_TRUE(phIsValid(1.0f));
	// phIsValid rejects both NaN and infinity.
	EXPECT_FALSE(phIsValid(std::nanf("")));
	EXPECT_FALSE(phIsValid(INFINITY));
	EXPECT_FLOAT_EQ(phVec2(3, 4).Length(), 5);
	EXPECT_FLOAT_EQ(phVec2(3, 4).LengthSquared(), 25);
	EXPECT_EQ(phDot(phVec2(1, 2), phVec2(3, 4)), 11);
	EXPECT_EQ(phDot(phVec3(1, 2, 3), phVec3(4, 5, 6)), 32);
}
}
