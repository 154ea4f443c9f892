/*
 * Backs the engine's assertions, heap calls and reports. A failed phAssert ends the process, and
 * phAlloc and phFree wrap malloc and free. phReport formats text and passes it to a swappable
 * function held in an atomic.
 */
#include "Common/phSettings.h"

#include <atomic>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void phAssertFailed(const char* expression, const char* file, int line)
{
#if defined(__GLIBC__)
	// The C runtime's own assertion report, whatever NDEBUG says.
	__assert_fail(expression, file, static_cast<unsigned>(line), "physics");
#else
	// Flushes so that the text is written before abort ends the process.
	std::fprintf(stderr, "%s:%d: physics assertion failed: %s\n", file, line, expression);
	std::fflush(stderr);
	std::abort();
#endif
}

void* phAlloc(int32 size)
{
	phAssert(size >= 0);
	// A negative size is caught here, before the cast to size_t would turn it huge.
	return std::malloc(static_cast<std::size_t>(size));
}

void phFree(void* mem)
{
	std::free(mem);
}

namespace
{
void phDefaultReport(const char* message)
{
	std::fprintf(stderr, "physics: %s\n", message);
	std::fflush(stderr);
}

// Atomic because the contact workers may report while the owner swaps the function.
std::atomic<phReportFunction> s_reportFunction{&phDefaultReport};
}

phReportFunction phSetReportFunction(phReportFunction function)
{
	// Null becomes the default, so the stored function is never null and phReport calls it
	// unchecked.
	return s_reportFunction.exchange(function != nullptr ? function : &phDefaultReport);
}

phReportFunction phGetReportFunction()
{
	return s_reportFunction.load();
}

void phReport(const char* format, ...)
{
	char message[512];
	va_list args;
	va_start(args, format);
	// Text longer than 511 characters is cut off.
	std::vsnprintf(message, sizeof(message), format, args);
	va_end(args);
	s_reportFunction.load()(message);
}
