#pragma once
// Holds one replayed fuzz input to what a fuzzer's run allows it: while it lives, a watcher ends
// the process, naming the input, once the process has spent more CPU time than the bound since
// it began, or its resident memory has grown by more than the bound (looked at every 10 ms, and
// once more as the input ends). When a limit the exercised code keeps (on a size, on work, on
// depth) goes missing, the test then fails at once instead of passing after minutes or after
// taking the machine's memory. CPU time, not wall time: a busy machine slows a replay down but
// adds nothing to it.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

class FuzzInputBound {
public:
    // Every input of every harness replays in well under a second and a few megabytes, under the
    // sanitizers too; the bounds leave a wide margin over that.
    static constexpr double kCpuSeconds = 10;
    static constexpr size_t kGrowthBytes = size_t(512) << 20;

    // The CPU time a replay is held to: kCpuSeconds, or the environment's
    // HALVOREEN_FUZZ_CPU_SECONDS when it is set (the replays' check in CTest gives them none, to see
    // each replay stopped by its bound).
    static double replayCpuSeconds();

    // The limits are the replays' unless given (the bound's own test gives small ones).
    explicit FuzzInputBound(std::string input, double cpuSeconds = replayCpuSeconds(),
                            size_t growthBytes = kGrowthBytes);
    ~FuzzInputBound();
    FuzzInputBound(const FuzzInputBound&) = delete;
    FuzzInputBound& operator=(const FuzzInputBound&) = delete;

private:
    void watch();

    std::string m_input;
    double m_cpuSeconds;
    size_t m_growthBytes;
    double m_cpuStart = 0;
    size_t m_residentStart = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_finished = false;
    std::thread m_watcher;
};
