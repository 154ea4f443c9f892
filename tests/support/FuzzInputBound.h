#pragma once
// Holds one replayed fuzz input to what a fuzzer's run allows it: while it lives, a watcher ends
// the process, naming the input, once the process has spent more CPU time than the bound since
// it began, or its resident memory has grown by more than the bound. When a limit the exercised
// code keeps (on a size, on work, on depth) goes missing, the test then fails at once instead of
// passing after minutes or after taking the machine's memory. CPU time, not wall time: a busy
// machine slows a replay down but adds nothing to it.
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

    // The limits are the fuzzer's unless given (the bound's own test gives small ones).
    explicit FuzzInputBound(std::string input, double cpuSeconds = kCpuSeconds, size_t growthBytes = kGrowthBytes);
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
