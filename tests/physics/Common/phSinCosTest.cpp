#include "Common/phSinCos.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The angles whose sine or cosine the copy gets wrong, as text (at most a few).
std::string Mismatches(const std::vector<float32>& angles)
{
	std::string text;
	int count = 0;
	for (const float32 angle : angles)
	{
		float32 sin, cos;
		phSinCosCopied(angle, sin, cos);
		// As the engine computes a rotation, through the library.
		const phMat22 R(angle);
		if (std::bit_cast<uint32>(sin) != std::bit_cast<uint32>(R.col1.y) ||
			std::bit_cast<uint32>(cos) != std::bit_cast<uint32>(R.col1.x))
		{
			if (++count <= 5)
			{
				char line[160];
				std::snprintf(line, sizeof(line), "%a: copy %a %a, library %a %a\n", angle, sin, cos, R.col1.y, R.col1.x);
				text += line;
			}
		}
	}
	if (count > 5)
	{
		text += std::to_string(count) + " in all\n";
	}
	return text;
}

// The library (glibc on x86-64) runs one of the two forms the copy knows; a copy that matches
// neither is never used, and leaves the position iterations to call the library.
TEST(phSinCos, TheLibrarysFormIsFound)
{
#if PH_SINCOS_COPY
	EXPECT_NE(phLibrarySinCosForm(), e_sinCosLibrary);
#else
	EXPECT_EQ(phLibrarySinCosForm(), e_sinCosLibrary);
#endif
}

TEST(phSinCos, EqualsTheLibraryOnEveryPath)
{
	// Every path and its edges: tiny angles (the sine is the angle), the unreduced ones below pi/4,
	// the reduced ones below 120 in every quadrant, angles near multiples of pi/2 (where the two forms
	// of the library differ), and those the library keeps for itself.
	std::vector<float32> angles = {
		0.0f, -0.0f, 0x1p-149f, 0x1p-126f, 0x1p-13f, 0x1.fffffep-13f, 0x1p-12f, 0x1.000002p-12f, 0.3f, 0.7499999f,
		0.75f, 0.7853982f, 0.8f, 1.5707964f, 3.1415927f, 4.712389f, 6.2831855f, 100.0f, 119.99999f, 120.0f, 1000.0f,
		1e30f, std::numeric_limits<float32>::infinity(), std::numeric_limits<float32>::quiet_NaN(),
		0x1.1475b8p+4f, 0x1.019c5p+6f, 0x1.52e6cp+6f, 0x1.9eb0a8p+6f, 0x1.d0f4aap+5f, 0x1.78edb2p+4f, 0x1.0e1c8p+6f,
		0x1.ab6152p+5f, 0x1.46b80ep+6f,
	};
	// And a sweep of the floats below 120 in size, a prime stride of bit patterns apart.
	for (uint32 bits = 0; bits < std::bit_cast<uint32>(120.0f); bits += 4099)
	{
		angles.push_back(std::bit_cast<float32>(bits));
	}
	const size_t count = angles.size();
	for (size_t i = 0; i < count; ++i)
	{
		angles.push_back(-angles[i]);
	}
	EXPECT_EQ(Mismatches(angles), "");
}
}
