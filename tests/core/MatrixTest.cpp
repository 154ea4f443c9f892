/*
 * Tests the engine's small math types: the 3x3 affine matrix, its 4x4 render form, the vector
 * helpers and Rect. Each case builds values through the public helpers (makeTranslation,
 * makeRotation, makeScale) and checks raw storage indices or transformed points, so the tests fix
 * both the column-major layout and the order in which products apply their operands. Float results
 * are compared with small tolerances because rotations by pi/2 leave rounding residue.
 */
#include "base/Matrix.h"
#include "base/Rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void expectNear(const Vec2& v, float x, float y)
{
    EXPECT_NEAR(v.x(), x, 1e-5f);
    EXPECT_NEAR(v.y(), y, 1e-5f);
}

TEST(Matrix, StorageIsByColumns)
{
    Mat3 m;
    // m(row, column) maps to m[column * 3 + row], so (0, 2) lands at index 6 and (1, 0) at index
    // 1.
    m(0, 2) = 7; // row 0, column 2: the x translation
    m(1, 0) = 3;
    EXPECT_EQ(m.m[6], 7);
    EXPECT_EQ(m.m[1], 3);
    EXPECT_EQ(transformPoint(makeTranslation({10, 20}), Vec2(1, 2)), Vec2(11, 22));
}

TEST(Matrix, ProductAppliesRightOperandFirst)
{
    // Rotation first turns (1, 0) into (0, 1), then the translation adds 10 to x, giving (10, 1);
    // in n the translation goes first, giving (11, 0), which the rotation turns into (0, 11).
    Mat3 m = makeTranslation({10, 0}) * makeRotation(kPi / 2);
    expectNear(transformPoint(m, {1, 0}), 10, 1);
    Mat3 n = makeRotation(kPi / 2) * makeTranslation({10, 0});
    expectNear(transformPoint(n, {1, 0}), 0, 11);
}

TEST(Matrix, InverseUndoesTransforms)
{
    struct Case {
        Mat3 m;
    } cases[] = {
        {makeTranslation({5, -3})},
        {makeRotation(0.7f) * makeScale(2, 3)},
        {makeTranslation({100, 50}) * makeRotation(-1.2f) * makeScale(-1, 1)},
        {makeScale(0.25f, 4)},
    };
    for (const Case& c : cases) {
        // Every case must give the identity in both orders of use: as a product and by mapping a
        // point there and back.
        Mat3 id = c.m * c.m.inverse();
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(id.m[i], Mat3::identity().m[i], 1e-5f);
        Vec2 p(3, -7);
        Vec2 back = transformPoint(c.m.inverse(), transformPoint(c.m, p));
        expectNear(back, p.x(), p.y());
    }
}

TEST(Matrix, MirrorAndRotation)
{
    Mat3 m = Mat3::identity();
    EXPECT_FALSE(m.isMirrored());
    m.setXMirror(true);
    EXPECT_TRUE(m.isMirrored());
    EXPECT_EQ(m.m[0], -1);

    Mat3 before = m;
    // setXMirror only flips the sign of the x axis when the requested state differs, so a repeat
    // call is a no-op.
    m.setXMirror(true); // already mirrored: unchanged
    EXPECT_EQ(m, before);

    m.setTranslation({4, 5});
    // With zero rotation the mirror stays in m[0] as -1 and the translation is untouched.
    m.setRotation(0);
    EXPECT_EQ(m.m[0], -1);
    EXPECT_EQ(m.m[1], 0);
    EXPECT_EQ(m.m[3], 0);
    EXPECT_EQ(m.m[4], 1);
    EXPECT_TRUE(m.isMirrored());
    EXPECT_EQ(m.translation(), Vec2(4, 5));

    m.setXMirror(false);
    EXPECT_EQ(m.m[0], 1);
    EXPECT_FALSE(m.isMirrored());

    // Setting the rotation drops any scale.
    Mat3 s = makeScale(3, 3);
    // The scale of 3 is lost: the columns become unit length, with cos 0 in m[0], sin 1 in m[1]
    // and -sin in m[3].
    s.setRotation(kPi / 2);
    EXPECT_NEAR(s.m[0], 0, 1e-6f);
    EXPECT_NEAR(s.m[1], 1, 1e-6f);
    EXPECT_NEAR(s.m[3], -1, 1e-6f);
}

TEST(Matrix, RenderTransform)
{
    Mat3 a = makeTranslation({10, 20}) * makeRotation(kPi / 2);
    // The 2D translation moves to m[12] and m[13] and z passes through with m[10] = 1, so (1, 0,
    // 0.5) rotates to (0, 1) and moves to (10, 21) with z still 0.5.
    Mat4 r = Mat4::fromAffine2D(a);
    EXPECT_EQ(r.m[10], 1);
    EXPECT_EQ(r.m[15], 1);
    EXPECT_EQ(r.m[12], 10);
    EXPECT_EQ(r.m[13], 20);
    Vec3 p = r.transformPoint({1, 0, 0.5f});
    EXPECT_NEAR(p.x(), 10, 1e-5f);
    EXPECT_NEAR(p.y(), 21, 1e-5f);
    EXPECT_NEAR(p.z(), 0.5f, 1e-6f);

    Mat4 t = Mat4::identity();
    t.m[12] = 1;
    // r is applied first, giving x = 10, then t adds 1, giving 11.
    Mat4 prod = t * r; // translate after r
    EXPECT_NEAR(prod.transformPoint({1, 0, 0}).x(), 11, 1e-5f);
}

TEST(Vector, NormalizeClampAndColours)
{
    struct {
        Vec2 v;
        float maxLen;
        Vec2 expected;
    } clamps[] = {
        {{3, 4}, 5, {3, 4}},
        {{3, 4}, 2.5f, {1.5f, 2}},
        {{0, 0}, 1, {0, 0}},
        {{-6, 8}, 5, {-3, 4}},
    };
    for (auto& c : clamps)
        expectNear(clampLength(c.v, c.maxLen), c.expected.x(), c.expected.y());

    // Normalizing the zero vector yields zero, not NaN.
    EXPECT_EQ(Vec2(0, 0).normalized(), Vec2(0, 0));
    expectNear(Vec2(3, 4).normalized(), 0.6f, 0.8f);

    Vec4 a(1, 0, 0, 1), b(0, 1, 0, 0);
    EXPECT_EQ(a + b, Vec4(1, 1, 0, 1));
    EXPECT_EQ(Vec4(2, 4, 6, 8) / 2.0f, Vec4(1, 2, 3, 4));
    // At t = 0.5 every component, alpha included, is the plain average.
    EXPECT_EQ(lerpVec4(a, b, 0.5f), Vec4(0.5f, 0.5f, 0, 0.5f));
}

TEST(Rect, EmptyMergesAway)
{
    Rect e;
    EXPECT_TRUE(e.isEmpty());
    EXPECT_EQ(e.merged(Rect(1, 2, 3, 4)), Rect(1, 2, 3, 4));
    EXPECT_EQ(Rect(1, 2, 3, 4).merged(e), Rect(1, 2, 3, 4));
    // Two empty rects merge into the default Rect, whose centre is the origin.
    Rect ee = e.merged(e);
    EXPECT_EQ(ee, Rect());
    EXPECT_EQ(ee.center(), Vec2(0, 0));
    EXPECT_EQ(Rect(0, 0, 2, 2).merged(Rect(1, -1, 5, 1)), Rect(0, -1, 5, 2));
    EXPECT_EQ(Rect(0, 0, 4, 2).center(), Vec2(2, 1));
    // A NaN from the other side never wins.
    Rect n(NAN, NAN, NAN, NAN);
    // NaN comparisons are always false, so the finite bounds are kept.
    EXPECT_EQ(Rect(1, 2, 3, 4).merged(n), Rect(1, 2, 3, 4));
}

} // namespace
