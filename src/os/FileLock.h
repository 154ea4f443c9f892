#pragma once
#include <string>

namespace os {

// An exclusive advisory lock (flock) on a file, held while the object lives, for work that two
// processes must not do at once over the same folders. The file is made when missing and never
// removed: removing it would let a later process lock a new file while an earlier one still
// holds the old.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    enum class Result {
        Taken,
        // Another process holds it (only from tryLock).
        Busy,
        // The file could not be made or opened; errorText() says why.
        Failed,
    };
    // Takes the lock without waiting.
    Result tryLock(const std::string& path);
    // Takes the lock, waiting for as long as another process holds it.
    Result lock(const std::string& path);
    void unlock();
    bool held() const { return m_fd >= 0; }
    const std::string& errorText() const { return m_error; }

private:
    Result take(const std::string& path, bool wait);

    int m_fd = -1;
    std::string m_error;
};

} // namespace os
