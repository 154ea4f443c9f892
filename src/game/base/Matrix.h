/*
 * Defines a fixed-size, column-major matrix template whose operations are switched on by shape
 * through requires clauses, so one type serves as 2D vector, colour, 2D affine transform and 4 x 4
 * render transform. Element-wise arithmetic and comparison work for every shape. The general
 * product composes transforms with its right operand applied first. Free helpers build rotation,
 * translation and scale transforms, carry points and directions through a 3 x 3 transform, and do
 * common 2D vector maths. In a 3 x 3 transform, entries 0 and 1 hold the x axis, 3 and 4 the y
 * axis, and 6 and 7 the translation.
 */
#pragma once
#include <cmath>
#include <cstddef>
#include <iosfwd>

// R x C floats stored by columns: row i, column j is entry i + R * j.
// 2 x 1 is a 2D vector, 4 x 1 a colour, 3 x 3 a 2D affine transform (x axis, y axis, translation),
// 4 x 4 a render transform.
template <class T, int R, int C>
struct Matrix {
    // Zero-initialised, so a default Matrix is all zeros, not the identity.
    T m[R * C] = {};

    constexpr Matrix() = default;
    // Component constructors exist only for shapes holding exactly that many entries, and they
    // fill them in storage order.
    constexpr Matrix(T x, T y) requires(R * C == 2) : m{x, y} {}
    constexpr Matrix(T x, T y, T z) requires(R * C == 3) : m{x, y, z} {}
    constexpr Matrix(T x, T y, T z, T w) requires(R * C == 4) : m{x, y, z, w} {}

    static constexpr int rows = R;
    static constexpr int cols = C;

    T& operator[](int i) { return m[i]; }
    const T& operator[](int i) const { return m[i]; }
    // Column-major indexing: for a Mat3, (0, 2) is m[6], the x translation.
    T& operator()(int i, int j) { return m[i + R * j]; }
    const T& operator()(int i, int j) const { return m[i + R * j]; }

    T& x() requires(C == 1) { return m[0]; }
    T& y() requires(C == 1 && R >= 2) { return m[1]; }
    T& z() requires(C == 1 && R >= 3) { return m[2]; }
    T& w() requires(C == 1 && R >= 4) { return m[3]; }
    const T& x() const requires(C == 1) { return m[0]; }
    const T& y() const requires(C == 1 && R >= 2) { return m[1]; }
    const T& z() const requires(C == 1 && R >= 3) { return m[2]; }
    const T& w() const requires(C == 1 && R >= 4) { return m[3]; }

    // Only for square shapes: ones are written on the diagonal over the zeroed default.
    static constexpr Matrix identity() requires(R == C)
    {
        Matrix r;
        for (int i = 0; i < R; ++i)
            r(i, i) = T(1);
        return r;
    }

    Matrix& operator+=(const Matrix& o)
    {
        for (int i = 0; i < R * C; ++i)
            m[i] += o.m[i];
        return *this;
    }
    Matrix& operator-=(const Matrix& o)
    {
        for (int i = 0; i < R * C; ++i)
            m[i] -= o.m[i];
        return *this;
    }
    Matrix& operator*=(T s)
    {
        for (int i = 0; i < R * C; ++i)
            m[i] *= s;
        return *this;
    }
    friend Matrix operator+(Matrix a, const Matrix& b) { return a += b; }
    friend Matrix operator-(Matrix a, const Matrix& b) { return a -= b; }
    friend Matrix operator*(Matrix a, T s) { return a *= s; }
    friend Matrix operator*(T s, Matrix a) { return a *= s; }
    // Division multiplies by the reciprocal.
    friend Matrix operator/(Matrix a, T s) { return a *= (T(1) / s); }
    friend Matrix operator-(Matrix a)
    {
        for (int i = 0; i < R * C; ++i)
            a.m[i] = -a.m[i];
        return a;
    }
    // Exact element-wise comparison with no tolerance; a NaN entry makes a matrix unequal even to
    // itself.
    friend bool operator==(const Matrix& a, const Matrix& b)
    {
        for (int i = 0; i < R * C; ++i)
            if (!(a.m[i] == b.m[i]))
                return false;
        return true;
    }
    friend bool operator!=(const Matrix& a, const Matrix& b) { return !(a == b); }

    // The 3 x 3 transform operations.
    Matrix inverse() const requires(R == 3 && C == 3);
    // A negative determinant of the 2 x 2 linear part means one axis is flipped; for example,
    // makeScale(-1, 1) gives -1 * 1 - 0 = -1, mirrored.
    bool isMirrored() const requires(R == 3 && C == 3) { return m[0] * m[4] - m[3] * m[1] < 0; }
    // Negates only the x axis column (entries 0 and 1), and only when the mirroring differs, so
    // repeating a call with the same value changes nothing.
    void setXMirror(bool mirrored) requires(R == 3 && C == 3)
    {
        if (isMirrored() != mirrored) {
            m[0] = -m[0];
            m[1] = -m[1];
        }
    }
    void setRotation(float angle) requires(R == 3 && C == 3);
    Matrix<T, 2, 1> translation() const requires(R == 3 && C == 3) { return {m[6], m[7]}; }
    void setTranslation(const Matrix<T, 2, 1>& t) requires(R == 3 && C == 3)
    {
        m[6] = t.m[0];
        m[7] = t.m[1];
    }

    // The 4 x 4 render transform operations.
    static Matrix fromAffine2D(const Matrix<T, 3, 3>& a) requires(R == 4 && C == 4);
    // Treats p as having w = 1 and drops the fourth output row, so no perspective divide takes
    // place.
    Matrix<T, 3, 1> transformPoint(const Matrix<T, 3, 1>& p) const requires(R == 4 && C == 4)
    {
        return {m[0] * p.m[0] + m[4] * p.m[1] + m[8] * p.m[2] + m[12],
                m[1] * p.m[0] + m[5] * p.m[1] + m[9] * p.m[2] + m[13],
                m[2] * p.m[0] + m[6] * p.m[1] + m[10] * p.m[2] + m[14]};
    }

    // Vector operations.
    Matrix normalized() const requires(C == 1);
};

// out(i, j) = sum over k of a(i, k) b(k, j), summed in order of k from 0: b applies first.
template <class T, int R, int K, int C>
Matrix<T, R, C> operator*(const Matrix<T, R, K>& a, const Matrix<T, K, C>& b)
{
    Matrix<T, R, C> out;
    for (int j = 0; j < C; ++j)
        for (int i = 0; i < R; ++i) {
            T s = T(0);
            for (int k = 0; k < K; ++k)
                s += a(i, k) * b(k, j);
            out(i, j) = s;
        }
    return out;
}

using Vec2 = Matrix<float, 2, 1>;
using Vec3 = Matrix<float, 3, 1>;
using Vec4 = Matrix<float, 4, 1>;
using Mat3 = Matrix<float, 3, 3>;
using Mat4 = Matrix<float, 4, 4>;

template <class T, int R, int C>
Matrix<T, R, C> Matrix<T, R, C>::inverse() const requires(R == 3 && C == 3)
{
    const T* a = m;
    // Determinant by expansion over the column-stored entries; each output entry is a cofactor
    // times 1 / det. For a pure translation by (5, 2), det is 1 and entries 6 and 7 come out as -5
    // and -2.
    T det = a[0] * (a[4] * a[8] - a[7] * a[5]) + a[3] * (a[7] * a[2] - a[8] * a[1]) +
            a[6] * (a[5] * a[1] - a[4] * a[2]);
    T t = T(1) / det;
    Matrix out;
    out.m[0] = (a[4] * a[8] - a[7] * a[5]) * t;
    out.m[1] = -(a[8] * a[1] - a[7] * a[2]) * t;
    out.m[2] = (a[5] * a[1] - a[4] * a[2]) * t;
    out.m[3] = -(a[8] * a[3] - a[5] * a[6]) * t;
    out.m[4] = (a[8] * a[0] - a[2] * a[6]) * t;
    out.m[5] = -(a[5] * a[0] - a[2] * a[3]) * t;
    out.m[6] = (a[7] * a[3] - a[4] * a[6]) * t;
    out.m[7] = -(a[7] * a[0] - a[1] * a[6]) * t;
    out.m[8] = (a[4] * a[0] - a[1] * a[3]) * t;
    return out;
}

template <class T, int R, int C>
void Matrix<T, R, C>::setRotation(float angle) requires(R == 3 && C == 3)
{
    // The mirroring is read first because the rotation below overwrites the whole linear part,
    // dropping any scale; the x axis is then flipped back if it was mirrored. Translation is left
    // as it was.
    bool mirrored = isMirrored();
    T c = std::cos(angle), s = std::sin(angle);
    m[0] = c;
    m[1] = s;
    m[3] = -s;
    m[4] = c;
    if (mirrored) {
        m[0] = -m[0];
        m[1] = -m[1];
    }
}

template <class T, int R, int C>
Matrix<T, R, C> Matrix<T, R, C>::fromAffine2D(const Matrix<T, 3, 3>& a) requires(R == 4 && C == 4)
{
    Matrix out;
    // The 2D linear part goes to the top-left 2 x 2 and the translation to the fourth column.
    // Entry 10 is 1, so z passes through unchanged, and entry 15 is 1; all other entries stay
    // zero.
    out.m[0] = a.m[0];
    out.m[1] = a.m[1];
    out.m[4] = a.m[3];
    out.m[5] = a.m[4];
    out.m[12] = a.m[6];
    out.m[13] = a.m[7];
    out.m[10] = T(1);
    out.m[15] = T(1);
    return out;
}

template <class T, int R, int C>
Matrix<T, R, C> Matrix<T, R, C>::normalized() const requires(C == 1)
{
    // Sum of squares over all rows; a zero vector is returned unchanged instead of being divided
    // by zero length.
    T sq = T(0);
    for (int i = 0; i < R; ++i)
        sq += m[i] * m[i];
    T len = std::sqrt(sq);
    if (len == T(0))
        return *this;
    return *this * (T(1) / len);
}

inline Mat3 makeRotation(float angle)
{
    // The x axis goes to (cos a, sin a) and the y axis to (-sin a, cos a), with the angle in
    // radians as std::cos takes it; no translation.
    Mat3 r = Mat3::identity();
    float c = std::cos(angle), s = std::sin(angle);
    r.m[0] = c;
    r.m[1] = s;
    r.m[3] = -s;
    r.m[4] = c;
    return r;
}

inline Mat3 makeTranslation(const Vec2& v)
{
    Mat3 r = Mat3::identity();
    r.m[6] = v.m[0];
    r.m[7] = v.m[1];
    return r;
}

inline Mat3 makeScale(float sx, float sy)
{
    Mat3 r = Mat3::identity();
    r.m[0] = sx;
    r.m[4] = sy;
    return r;
}

// A point carried by a 2D affine transform, and a direction (no translation).
inline Vec2 transformPoint(const Mat3& a, const Vec2& p)
{
    // The column-major 3 x 3 times (x, y, 1); for example, makeTranslation({5, 2}) takes (1, 1) to
    // (6, 3).
    return {a.m[0] * p.m[0] + a.m[3] * p.m[1] + a.m[6], a.m[1] * p.m[0] + a.m[4] * p.m[1] + a.m[7]};
}
inline Vec2 transformVector(const Mat3& a, const Vec2& v)
{
    // The same as transformPoint without entries 6 and 7, so translation has no effect on
    // directions.
    return {a.m[0] * v.m[0] + a.m[3] * v.m[1], a.m[1] * v.m[0] + a.m[4] * v.m[1]};
}

inline float dot(const Vec2& a, const Vec2& b) { return a.m[0] * b.m[0] + a.m[1] * b.m[1]; }
// The z component of the 3D cross product, positive when turning from a toward b goes the way from
// the x axis to the y axis: cross((1, 0), (0, 1)) is 1.
inline float cross(const Vec2& a, const Vec2& b) { return a.m[0] * b.m[1] - a.m[1] * b.m[0]; }
inline float lengthSq(const Vec2& v) { return v.m[0] * v.m[0] + v.m[1] * v.m[1]; }
inline float length(const Vec2& v) { return std::sqrt(lengthSq(v)); }

inline Vec2 clampLength(const Vec2& v, float maxLen)
{
    float len = length(v);
    // Vectors no longer than maxLen come back as they are; longer ones are scaled to length
    // maxLen, so (3, 4) with maxLen 2.5 becomes (1.5, 2).
    if (maxLen >= len)
        return v;
    return v * (maxLen / len);
}

inline Vec4 lerpVec4(const Vec4& a, const Vec4& b, float t)
{
    Vec4 r;
    for (int i = 0; i < 4; ++i)
        r.m[i] = (1 - t) * a.m[i] + t * b.m[i];
    return r;
}

std::ostream& operator<<(std::ostream& os, const Vec2& v);
std::ostream& operator<<(std::ostream& os, const Vec4& v);
