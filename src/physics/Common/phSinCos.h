#pragma once

#include "Common/phMath.h"

#include <bit>
#include <cstdint>

// Sine and cosine equal bit for bit to what the C library's sinf and cosf give (as phMat22::Set
// computes a rotation), inline, for the rotations of the position iterations.
//
// The library's single-precision sine and cosine (glibc's) evaluate a polynomial in double precision,
// after reducing the angle by multiples of pi/2 unless it is below pi/4; for angles below 120 in size
// that takes a few multiplications and additions, which are copied here. The library picks one of two
// builds of that path when the program starts: on processors with FMA and AVX2 each multiplication
// and addition is a fused multiply-add rounded once, otherwise the two are rounded apart; the builds
// differ in the last bit for a few angles. phLibrarySinCosForm finds out which one the library runs
// by asking it for angles on which they differ, and the copy is used in that form. Angles outside the
// copied path (120 or more in size, infinities and NaN), and every angle when the library's form is
// neither, go to the library.

enum phSinCosForm
{
	// Not a form this copies: every angle goes to the library.
	e_sinCosLibrary,
	// Multiplications and additions rounded apart.
	e_sinCosSeparate,
	// Fused multiply-adds.
	e_sinCosFused,
};

// The form of the library's sinf and cosf in this process, found on the first call.
phSinCosForm phLibrarySinCosForm();

// The library's sine and cosine of an angle.
__attribute__((noinline)) void phSinCosByLibrary(float32 angle, float32& sin, float32& cos);

// The copy below in the form the library runs in this process (where it runs neither, the library
// itself), one call per angle: for the checks against the library.
void phSinCosCopied(float32 angle, float32& sin, float32& cos);

// The copy is built for x86-64 processors, whose library it copies.
#if defined(__x86_64__)
#define PH_SINCOS_COPY 1
#else
#define PH_SINCOS_COPY 0
#endif

#if PH_SINCOS_COPY
namespace phSinCosDetail
{
// The library's constants: 2/pi scaled by 2^24, pi/2, and the polynomials' coefficients.
constexpr double ph_halfPiInverse = 0x1.45f306dc9c883p+23;
constexpr double ph_halfPi = 0x1.921fb54442d18p+0;
constexpr double ph_cos0 = 0x1p0;
constexpr double ph_cos1 = -0x1.ffffffd0c621cp-2;
constexpr double ph_cos2 = 0x1.55553e1068f19p-5;
constexpr double ph_cos3 = -0x1.6c087e89a359dp-10;
constexpr double ph_cos4 = 0x1.99343027bf8c3p-16;
constexpr double ph_sin1 = -0x1.555545995a603p-3;
constexpr double ph_sin2 = 0x1.1107605230bc4p-7;
constexpr double ph_sin3 = -0x1.994eb3774cf24p-13;

// The top 12 bits of a float's magnitude (its exponent and first three mantissa bits), by which the
// library chooses its path.
constexpr int32 phTop12(uint32 bits)
{
	return static_cast<int32>((bits >> 20) & 0x7ffu);
}
// Below 2^-12 the sine is the angle and the cosine 1; below pi/4 (in these bits: 0.75) the angle is
// not reduced; below 120 the fast path reduces it.
constexpr int32 ph_top12Tiny = phTop12(0x39800000u);
constexpr int32 ph_top12QuarterPi = phTop12(0x3f490fdbu);
constexpr int32 ph_top12Fast = phTop12(0x42f00000u);

// a * b + c, rounded once when fused.
template <bool Fused>
__attribute__((always_inline)) inline double phMulAdd(double a, double b, double c)
{
	if constexpr (Fused)
	{
		return __builtin_fma(a, b, c);
	}
	else
	{
		return a * b + c;
	}
}

// The library's polynomials for sine and cosine on [-pi/4, pi/4], of x and x2 = x * x.
template <bool Fused>
__attribute__((always_inline)) inline void phPolynomials(double x, double x2, double& sin, double& cos)
{
	const double x4 = x2 * x2;
	const double x3 = x2 * x;
	const double c2 = phMulAdd<Fused>(x2, ph_cos4, ph_cos3);
	const double s1 = phMulAdd<Fused>(x2, ph_sin3, ph_sin2);
	const double c1 = phMulAdd<Fused>(x2, ph_cos1, ph_cos0);
	const double x5 = x3 * x2;
	const double x6 = x4 * x2;
	const double s = phMulAdd<Fused>(x3, ph_sin1, x);
	const double c = phMulAdd<Fused>(x4, ph_cos2, c1);
	sin = phMulAdd<Fused>(x5, s1, s);
	cos = phMulAdd<Fused>(x6, c2, c);
}
}
#endif

// The sine and cosine of an angle, bit for bit the library's in the given form. The fused form must
// be inlined into a function built for FMA (__attribute__((target("fma")))).
template <phSinCosForm Form>
__attribute__((always_inline)) inline void phSinCos(float32 angle, float32& sin, float32& cos)
{
#if PH_SINCOS_COPY
	if constexpr (Form != e_sinCosLibrary)
	{
		using namespace phSinCosDetail;
		constexpr bool fused = Form == e_sinCosFused;
		const int32 top12 = phTop12(std::bit_cast<uint32>(angle));
		const double x = angle;
		double s, c;
		if (__builtin_expect(top12 < ph_top12QuarterPi, 1))
		{
			if (top12 < ph_top12Tiny)
			{
				sin = angle;
				cos = 1.0f;
				return;
			}
			phPolynomials<fused>(x, x * x, s, c);
			sin = static_cast<float32>(s);
			cos = static_cast<float32>(c);
			return;
		}
		if (__builtin_expect(top12 < ph_top12Fast, 1))
		{
			// The nearest whole number n of quadrants (2/pi scaled by 2^24, truncated, and rounded by
			// its top bits), and the angle less n pi/2. The sine's polynomial is odd and the cosine's
			// even, so the library's signs for the quadrant (the sine's in quadrants 1 and 2, the
			// cosine's in 2 and 3) come out the same when applied after them, and odd quadrants swap
			// the two.
			const int32 n = (static_cast<int32>(x * ph_halfPiInverse) + 0x800000) >> 24;
			const double nd = n;
			double r;
			if constexpr (fused)
			{
				r = __builtin_fma(-nd, ph_halfPi, x);
			}
			else
			{
				r = x - nd * ph_halfPi;
			}
			phPolynomials<fused>(r, r * r, s, c);
			const float32 signedS = (n + 1) & 2 ? -static_cast<float32>(s) : static_cast<float32>(s);
			const float32 signedC = n & 2 ? -static_cast<float32>(c) : static_cast<float32>(c);
			sin = n & 1 ? signedC : signedS;
			cos = n & 1 ? signedS : signedC;
			return;
		}
	}
#endif
	phSinCosByLibrary(angle, sin, cos);
}

// The rotation of an angle (phMat22::Set), with the sine and cosine of the given form.
template <phSinCosForm Form>
__attribute__((always_inline)) inline void phSetRotation(phMat22& R, float32 angle)
{
	float32 s, c;
	phSinCos<Form>(angle, s, c);
	R.col1.x = c;
	R.col2.x = -s;
	R.col1.y = s;
	R.col2.y = c;
}
