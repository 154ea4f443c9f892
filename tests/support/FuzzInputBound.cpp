/*
 * Records the process's CPU time and resident memory at construction, then a watcher thread
 * compares both with them every 10 ms and aborts with a message naming the input once either bound
 * is passed. The destructor sets the finished flag under the mutex and wakes the watcher, which
 * still takes one last sample before its loop ends, and then joins it.
 */
#include "support/FuzzInputBound.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <utility>

namespace {

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

size_t residentBytes()
{
    size_t pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu %zu", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    // The second field of statm counts resident pages; a failed open or read gives 0, which the
    // watcher takes as no growth.
    return resident * size_t(sysconf(_SC_PAGESIZE));
}

} // namespace

double FuzzInputBound::replayCpuSeconds()
{
    const char* text = std::getenv("HALVOREEN_FUZZ_CPU_SECONDS");
    char* end = nullptr;
    const double seconds = text ? std::strtod(text, &end) : 0;
    // An unset variable, or one that does not start with a number, gives kCpuSeconds; a set value
    // such as "0" is used as it stands.
    return text && end != text ? seconds : kCpuSeconds;
}

FuzzInputBound::FuzzInputBound(std::string input, double cpuSeconds, size_t growthBytes)
    : m_input(std::move(input)), m_cpuSeconds(cpuSeconds), m_growthBytes(growthBytes), m_cpuStart(processCpuSeconds()),
      m_residentStart(residentBytes())
{
    m_watcher = std::thread([this] { watch(); });
}

FuzzInputBound::~FuzzInputBound()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_wake.notify_one();
    m_watcher.join();
}

void FuzzInputBound::watch()
{
    std::unique_lock lock(m_mutex);
    // Once more as the input ends: an input quicker than the watch's period is held to the bound
    // too.
    for (bool finished = false; !finished;) {
        finished = m_wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_finished; });
        const double cpu = processCpuSeconds() - m_cpuStart;
        const size_t resident = residentBytes();
        // Memory below the starting level counts as no growth, so the unsigned difference cannot
        // wrap.
        const size_t growth = resident > m_residentStart ? resident - m_residentStart : 0;
        if (cpu <= m_cpuSeconds && growth <= m_growthBytes)
            continue;
        std::fprintf(stderr, "The fuzz input %s went past its bound of %s: %.1f s of CPU time (at most %.1f), %zu MB more "
                             "resident memory (at most %zu).\n",
                     m_input.c_str(), cpu > m_cpuSeconds ? "time" : "memory", cpu, m_cpuSeconds, growth >> 20,
                     m_growthBytes >> 20);
        std::fflush(stderr);
        std::abort();
    }
}
