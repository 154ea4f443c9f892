// The bound a replayed fuzz input is held to stops the process, naming the input and the bound,
// once the input has run past its CPU time or grown past its memory. The limits are passed in
// small, so a case ends in a fraction of a second; each input would stop by itself far past its
// limit, so a bound that does not act fails the case instead of hanging it.
#include "support/FuzzInputBound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Works the CPU until the process has spent that much more CPU time.
void spin(double seconds)
{
    const double end = cpuNow() + seconds;
    volatile unsigned sink = 0;
    while (cpuNow() < end)
        for (unsigned i = 0; i < 10000; ++i)
            sink = sink + i;
}

constexpr size_t kMiB = size_t(1) << 20;

// Takes that much memory, every page of it written, and holds it while the CPU works a while.
void grow(size_t bytes, double seconds)
{
    constexpr size_t kChunk = 4 * kMiB;
    std::vector<std::unique_ptr<char[]>> held;
    volatile char sink = 0;
    for (size_t got = 0; got < bytes; got += kChunk) {
        held.emplace_back(new char[kChunk]);
        std::memset(held.back().get(), int(held.size()), kChunk);
        sink = char(sink + held.back()[kChunk - 1]);
    }
    spin(seconds);
}

TEST(FuzzInputBound, StopsAnInputPastItsTimeOrItsMemory)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* input;
        double cpuSeconds;
        size_t growthBytes;
        std::function<void()> work;
        const char* bound;
    } cases[] = {
        // Twenty times its time.
        {"spinner", 0.25, FuzzInputBound::kGrowthBytes, [] { spin(5); }, "time"},
        // Eight times its memory, held for a while within its time.
        {"hoarder", FuzzInputBound::kCpuSeconds, 32 * kMiB, [] { grow(256 * kMiB, 3); }, "memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_DEATH(
            {
                FuzzInputBound bound(c.input, c.cpuSeconds, c.growthBytes);
                c.work();
            },
            std::string("The fuzz input ") + c.input + " went past its bound of " + c.bound + ": ");
    }
}

} // namespace
