/*
 * Takes and releases the exclusive flock behind FileLock. Both public ways to lock go through
 * take, which first lets go of any lock this object holds, then opens the file (making it if
 * missing) and keeps its descriptor as the sign that the lock is held.
 */
#include "os/FileLock.h"

#include "os/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace os {

FileLock::~FileLock()
{
    unlock();
}

FileLock::Result FileLock::tryLock(const std::string& path)
{
    return take(path, false);
}

FileLock::Result FileLock::lock(const std::string& path)
{
    return take(path, true);
}

FileLock::Result FileLock::take(const std::string& path, bool wait)
{
    unlock();
    m_error.clear();
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        m_error = lastErrorText();
        return Result::Failed;
    }
    for (;;) {
        if (flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0)
            break;
        if (errno == EINTR)
            continue;
        // EWOULDBLOCK comes only from the non-waiting call, so lock never answers Busy; Busy
        // leaves errorText empty.
        const Result result = errno == EWOULDBLOCK ? Result::Busy : Result::Failed;
        if (result == Result::Failed)
            m_error = lastErrorText();
        close(fd);
        return result;
    }
    m_fd = fd;
    return Result::Taken;
}

void FileLock::unlock()
{
    if (m_fd < 0)
        return;
    // Closing the only descriptor releases the lock.
    close(m_fd);
    m_fd = -1;
}

} // namespace os
