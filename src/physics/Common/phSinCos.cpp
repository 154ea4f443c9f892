/*
 * Picks once per process which rounding form of the inline sine and cosine copy matches the C
 * library. It does this by comparing each form with the library on fixed probe angles.
 * phSinCosCopied then sends each call to that form, or to the library itself. Off x86-64 the form
 * is always the library.
 */
#include "Common/phSinCos.h"

void phSinCosByLibrary(float32 angle, float32& sin, float32& cos)
{
	// Goes through phMat22::Set, so the reference values equal those of a rotation built the usual
	// way.
	const phMat22 R(angle);
	cos = R.col1.x;
	sin = R.col1.y;
}

#if PH_SINCOS_COPY
namespace
{
__attribute__((target("fma"))) void phSinCosFused(float32 angle, float32& sin, float32& cos)
{
	phSinCos<e_sinCosFused>(angle, sin, cos);
}

void phSinCosSeparate(float32 angle, float32& sin, float32& cos)
{
	phSinCos<e_sinCosSeparate>(angle, sin, cos);
}

// Whether a copy gives the library's results bit for bit on angles of every path, among them some on
// which the two forms differ.
bool phMatchesLibrary(void (*copy)(float32, float32&, float32&))
{
	const float32 probes[] = {
		0x1.1475b8p+4f, -0x1.019c5p+6f, 0x1.52e6cp+6f, 0x1.9eb0a8p+6f, 0x1.d0f4aap+5f, -0x1.78edb2p+4f,
		0x1.0e1c8p+6f, 0x1.46b80ep+6f, 0.3f, -1.0f, 2.5f, -100.0f, 0x1p-13f, -0.7f, 0.8f, 119.9f,
	};
	for (const float32 angle : probes)
	{
		float32 sin, cos, librarySin, libraryCos;
		copy(angle, sin, cos);
		phSinCosByLibrary(angle, librarySin, libraryCos);
		// Bit patterns are compared, so a last-bit difference rules the form out.
		if (std::bit_cast<uint32>(sin) != std::bit_cast<uint32>(librarySin) ||
			std::bit_cast<uint32>(cos) != std::bit_cast<uint32>(libraryCos))
		{
			return false;
		}
	}
	return true;
}

phSinCosForm phFindLibrarySinCosForm()
{
	// The fused copy runs only where the processor has FMA.
	if (__builtin_cpu_supports("fma") && phMatchesLibrary(phSinCosFused))
	{
		return e_sinCosFused;
	}
	if (phMatchesLibrary(phSinCosSeparate))
	{
		return e_sinCosSeparate;
	}
	return e_sinCosLibrary;
}
}

phSinCosForm phLibrarySinCosForm()
{
	// A function-local static, so the probes run on the first call only, and C++ makes that first
	// initialisation thread-safe.
	static const phSinCosForm form = phFindLibrarySinCosForm();
	return form;
}

void phSinCosCopied(float32 angle, float32& sin, float32& cos)
{
	switch (phLibrarySinCosForm())
	{
	case e_sinCosFused:
		phSinCosFused(angle, sin, cos);
		return;
	case e_sinCosSeparate:
		phSinCosSeparate(angle, sin, cos);
		return;
	default:
		phSinCosByLibrary(angle, sin, cos);
		return;
	}
}
#else
phSinCosForm phLibrarySinCosForm()
{
	return e_sinCosLibrary;
}

void phSinCosCopied(float32 angle, float32& sin, float32& cos)
{
	phSinCosByLibrary(angle, sin, cos);
}
#endif
