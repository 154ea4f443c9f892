#pragma once

#include <cstddef>
#include <cstdint>

// Fixed-size scalar types of the engine.
typedef std::int8_t int8;
typedef std::int16_t int16;
typedef std::int32_t int32;
typedef std::uint8_t uint8;
typedef std::uint16_t uint16;
typedef std::uint32_t uint32;
typedef float float32;

// Engine assertions stay on in every build: a broken invariant in the solver or a pool is never
// worth running on from.
#define phAssert(expr) ((expr) ? static_cast<void>(0) : phAssertFailed(#expr, __FILE__, __LINE__))

[[noreturn]] void phAssertFailed(const char* expression, const char* file, int line);

constexpr float32 ph_epsilon = 1.1920929e-7f;
constexpr float32 ph_maxFloat = 3.4028235e38f;
constexpr float32 ph_pi = 3.14159265359f;

// Collision

constexpr int32 ph_maxManifoldPoints = 2;
constexpr int32 ph_maxPolygonVertices = 8;
// Fat broad-phase boxes: margin on every side, and stretch per unit of displacement.
constexpr float32 ph_aabbExtension = 0.1f;
constexpr float32 ph_aabbMultiplier = 2.0f;
constexpr float32 ph_linearSlop = 0.005f;
constexpr float32 ph_angularSlop = 2.0f / 180.0f * ph_pi;
// Skin radius of every polygon, so that resting polygons touch before they overlap.
constexpr float32 ph_polygonRadius = 2.0f * ph_linearSlop;

// Dynamics

constexpr float32 ph_maxLinearCorrection = 0.2f;
constexpr float32 ph_maxAngularCorrection = 8.0f / 180.0f * ph_pi;
constexpr float32 ph_velocityThreshold = 1.0f;
constexpr float32 ph_contactBaumgarte = 0.2f;
constexpr float32 ph_maxTranslation = 2.0f;
constexpr float32 ph_maxTranslationSquared = ph_maxTranslation * ph_maxTranslation;
constexpr float32 ph_maxRotation = 0.5f * ph_pi;
constexpr float32 ph_maxRotationSquared = ph_maxRotation * ph_maxRotation;

// Sleep

constexpr float32 ph_timeToSleep = 0.5f;
constexpr float32 ph_linearSleepTolerance = 0.01f;
constexpr float32 ph_angularSleepTolerance = 2.0f / 180.0f * ph_pi;

// Memory

// Heap memory of the engine (tree nodes, broad-phase buffers, allocator chunks).
void* phAlloc(int32 size);
void phFree(void* mem);

// Asks for the first bytes of an object that will be read soon, so that a walk over objects that
// lie all over memory fetches the next few while it works on one, instead of waiting for each.
inline void phPrefetch(const void* object, int32 bytes = 1)
{
	const char* p = static_cast<const char*>(object);
	for (int32 offset = 0; offset < bytes; offset += 64)
	{
		__builtin_prefetch(p + offset);
	}
}

// Reports of the engine: refused input that it cannot use (a degenerate polygon outline, for
// example). The engine goes on after a report; the owner of the engine can route the text to its
// own error report. The default prints the text to stderr.
typedef void (*phReportFunction)(const char* message);

// Installs the report function; null restores the default. Returns the previous one.
phReportFunction phSetReportFunction(phReportFunction function);
phReportFunction phGetReportFunction();

// Formats a message printf-style and hands it to the report function.
void phReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
