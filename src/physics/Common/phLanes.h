#pragma once

#include "Common/phSettings.h"

#include <bit>

#if defined(__SSE__)
#include <immintrin.h>
#endif

// Four float32 lanes worked side by side. Each operation rounds in every lane exactly as the same
// scalar operation does, so a loop that does in lanes what scalar code does to one item at a time
// gets the same results bit for bit, for four independent items at the cost of one.
typedef float32 phLanes __attribute__((vector_size(4 * sizeof(float32))));

// The result of a lane comparison: all bits set in the lanes where it holds.
typedef int32 phLaneMask __attribute__((vector_size(4 * sizeof(int32))));

constexpr int32 ph_laneCount = 4;

inline phLanes phSplat(float32 x)
{
	return phLanes{ x, x, x, x };
}

// a in the lanes where the mask holds, b in the others.
inline phLanes phSelect(phLaneMask mask, phLanes a, phLanes b)
{
	const phLaneMask bits = (std::bit_cast<phLaneMask>(a) & mask) | (std::bit_cast<phLaneMask>(b) & ~mask);
	return std::bit_cast<phLanes>(bits);
}

// Lane by lane what phMin, phMax and phClamp give for one float.
inline phLanes phMin(phLanes a, phLanes b)
{
	return phSelect(a < b, a, b);
}

inline phLanes phMax(phLanes a, phLanes b)
{
	return phSelect(a > b, a, b);
}

inline phLanes phClamp(phLanes a, phLanes low, phLanes high)
{
	return phMax(low, phMin(a, high));
}

// Whether the mask holds in every lane.
inline bool phAllLanes(phLaneMask mask)
{
#if defined(__SSE__)
	return _mm_movemask_ps(std::bit_cast<__m128>(mask)) == 0xF;
#else
	return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
#endif
}

inline phLanes phLoadLanes(const float32* p)
{
	phLanes v;
	__builtin_memcpy(&v, p, sizeof(v));
	return v;
}

inline void phStoreLanes(float32* p, phLanes v)
{
	__builtin_memcpy(p, &v, sizeof(v));
}
