/*
 * Provides POSIX file helpers: environment and paths, folder listing and whole-file replacement. A
 * replacement is written to a hidden temporary beside its target, made by mkstemp and held under a
 * non-blocking flock from creation until its descriptor closes after the rename. The sweeps
 * (removeStaleTemps for one target, removeStaleTempsBelow for a tree) remove only temporaries
 * whose lock they can take, so a temporary whose writer is still at work is left alone.
 * replaceFile runs the whole order: sweep, make, set mode, write, fsync, rename, fsync the folder.
 * Failures leave errno set for lastErrorText.
 */
#include "os/Files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace os {

std::optional<std::string> getEnv(const char* name)
{
    const char* v = std::getenv(name);
    if (!v)
        return std::nullopt;
    return std::string(v);
}

std::string executablePath()
{
    std::string buf(1024, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return std::string();
        // readlink neither adds a terminator nor reports truncation, so a result that fills the
        // buffer may be cut: the buffer is doubled and read again (1024, then 2048, and so on).
        if (size_t(n) < buf.size()) {
            buf.resize(size_t(n));
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

std::string userDataDir()
{
    // A set, non-empty XDG_DATA_HOME is taken as it is; otherwise the home comes from HOME, then
    // the password database. With no home found the answer is "/.local/share".
    auto xdg = getEnv("XDG_DATA_HOME");
    if (xdg && !xdg->empty())
        return *xdg;
    std::string home;
    if (auto h = getEnv("HOME"); h && !h->empty()) {
        home = *h;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    // Trailing slashes go except a lone "/": "/home/u//" becomes "/home/u", while "/" stays and
    // gives "//.local/share".
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home + "/.local/share";
}

MakeDirResult makeDir(const std::string& path)
{
    if (mkdir(path.c_str(), 0777) == 0)
        return MakeDirResult::Made;
    // ENOENT tells the caller a parent folder is missing and can be made first.
    if (errno == EEXIST)
        return MakeDirResult::Exists;
    if (errno == ENOENT)
        return MakeDirResult::MissingParent;
    return MakeDirResult::Failed;
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int64_t modTime(const std::string& path)
{
    struct stat st;
    // Missing files, folders and other kinds all give 0, which cannot be told from a file dated at
    // the epoch.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return int64_t(st.st_mtime);
}

bool removeFile(const std::string& path)
{
    return unlink(path.c_str()) == 0;
}

bool renameToFreeName(const std::string& from, const std::string& to)
{
    struct stat st;
    // rename would silently replace an existing target, so any name already in use, a dangling
    // symbolic link included (lstat does not follow it), is refused with EEXIST.
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::vector<DirEntry> listDir(const std::string& path)
{
    std::vector<DirEntry> out;
    DIR* d = opendir(path.c_str());
    if (!d)
        return out;
    std::string base = path;
    if (!base.empty() && base.back() != '/')
        base += '/';
    while (const dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        // stat follows links, so a link to a folder is listed as a folder; broken links and
        // entries that are neither folders nor regular files are skipped.
        if (stat((base + name).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            out.push_back({name, true});
        else if (S_ISREG(st.st_mode))
            out.push_back({name, false});
    }
    closedir(d);
    // Byte order, so that what a walk finds first never depends on the file system.
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
}

FILE* openFile(const std::string& path, const char* mode)
{
    FILE* f = std::fopen(path.c_str(), mode);
    if (!f)
        return nullptr;
    struct stat st;
    // Opening a folder for reading can succeed, so the descriptor is checked and a folder is
    // refused with EISDIR.
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(f);
        errno = EISDIR;
        return nullptr;
    }
    return f;
}

namespace {
const char kTempMarker[] = ".hvtmp-";
constexpr size_t kTempRandom = 6;
// Sweeps stay on the folder's own file system and this many levels below it.
constexpr int kMaxSweepDepth = 16;

bool isTempLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
} // namespace

int makeTempFile(const std::string& folder, const std::string& stem, std::string& pathOut)
{
    // Folder "saves" and stem "game.dat" give "saves/.game.dat.hvtmp-XXXXXX"; an empty folder
    // means the current one.
    std::string tmpl = (folder.empty() ? std::string(".") : folder) + "/." + stem + kTempMarker + "XXXXXX";
    for (int tries = 0; tries < 100; ++tries) {
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        int fd = mkstemp(buf.data());
        // A mkstemp failure is returned at once with its errno; only a lost race is retried.
        if (fd < 0)
            return -1;
        // A sweep may have taken the new file for a stale one between mkstemp and the lock; a
        // file that is no longer in the folder is given up for another.
        struct stat st;
        // st_nlink of 0 means a sweep unlinked the file before this lock was taken.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) {
            pathOut.assign(buf.data());
            return fd;
        }
        close(fd);
    }
    // All 100 tries lost their file to a sweep.
    errno = EEXIST;
    return -1;
}

bool isTempNameOf(const std::string& entry, const std::string& target)
{
    const size_t marker = sizeof kTempMarker - 1;
    // The length must match exactly: target "a.dat" (5 characters) needs 1 + 5 + 7 + 6 = 19, as in
    // ".a.dat.hvtmp-Q3x9Zk", whose last six must be letters or digits.
    if (target.empty() || entry.size() != 1 + target.size() + marker + kTempRandom || entry[0] != '.' ||
        entry.compare(1, target.size(), target) != 0 || entry.compare(1 + target.size(), marker, kTempMarker) != 0)
        return false;
    return std::all_of(entry.end() - kTempRandom, entry.end(), isTempLetter);
}

namespace {

// Removes one temporary when no one holds its lock.
bool removeIfStale(const std::string& path)
{
    // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps a FIFO with a temporary's name from blocking
    // the open; fstat then rejects anything not regular.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool stale = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Unlinked while the lock is held, so no writer can take it up in between.
    bool removed = stale && unlink(path.c_str()) == 0;
    close(fd);
    return removed;
}

// The names in a folder and whether each is a real folder (symbolic links are not).
std::vector<DirEntry> rawEntries(const std::string& folder)
{
    std::vector<DirEntry> out;
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d)
        return out;
    while (const dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        // Some file systems report DT_UNKNOWN; lstat is used then, so a link to a folder never
        // counts as a folder.
        bool isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            isDir = lstat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        out.push_back({name, isDir});
    }
    closedir(d);
    return out;
}

std::string baseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int removeStaleTemps(const std::string& path)
{
    // Only the target's own folder is swept, and only for temporaries named after this target.
    std::string folder = folderOf(path);
    std::string name = baseName(path);
    int removed = 0;
    for (const DirEntry& e : rawEntries(folder))
        if (!e.isDir && isTempNameOf(e.name, name))
            removed += removeIfStale((folder.empty() ? std::string(".") : folder) + "/" + e.name) ? 1 : 0;
    return removed;
}

namespace {

int removeStaleTempsIn(const std::string& folder, dev_t device, int depth)
{
    // The top folder may be reached through a link; nothing below it is.
    struct stat st;
    int got = depth == 0 ? stat(folder.c_str(), &st) : lstat(folder.c_str(), &st);
    // Beyond 16 levels, or on another device (a mounted file system), the sweep stops and counts
    // nothing.
    if (depth > kMaxSweepDepth || got != 0 || !S_ISDIR(st.st_mode) || st.st_dev != device)
        return 0;
    std::vector<DirEntry> entries = rawEntries(folder);
    std::string base = folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    int removed = 0;
    for (const DirEntry& e : entries) {
        if (e.isDir) {
            // Hidden folders are not entered.
            if (e.name[0] != '.')
                removed += removeStaleTempsIn(base + e.name, device, depth + 1);
            continue;
        }
        // Only a name whose target is named in it: "." + target + marker + letters.
        size_t marker = e.name.rfind(kTempMarker);
        if (e.name[0] == '.' && marker != std::string::npos && marker > 1 &&
            isTempNameOf(e.name, e.name.substr(1, marker - 1)))
            removed += removeIfStale(base + e.name) ? 1 : 0;
    }
    return removed;
}

} // namespace

int removeStaleTempsBelow(const std::string& folder)
{
    struct stat st;
    // An empty folder gives 0 here, unlike the other helpers that read it as ".".
    if (folder.empty() || stat(folder.c_str(), &st) != 0)
        return 0;
    return removeStaleTempsIn(folder, st.st_dev, 0);
}

bool syncStream(FILE* f)
{
    if (std::fflush(f) != 0)
        return false;
    return fsync(fileno(f)) == 0;
}

bool truncateStream(FILE* f, int64_t size)
{
    // Buffered writes are flushed first so they cannot land past the new end after truncation.
    if (std::fflush(f) != 0)
        return false;
    if (size < 0) {
        errno = EINVAL;
        return false;
    }
    for (;;) {
        if (ftruncate(fileno(f), off_t(size)) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

namespace {

bool writeAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A zero-byte write for a non-empty request would loop forever, so it is reported as a
        // full disk.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

// The mode a plain create would give: the old file's, or 0666 less the umask.
mode_t modeFor(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    // The umask can only be read by setting it, so it is set to 0 and put back at once.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool setCreateMode(int fd, const std::string& target)
{
    // mkstemp makes files readable by their owner alone, so the temporary is given the mode the
    // target has or would have.
    return fchmod(fd, modeFor(target)) == 0;
}

bool syncFolder(const std::string& folder)
{
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    // errno is kept across close so that lastErrorText reports the fsync's failure.
    int err = errno;
    close(fd);
    errno = err;
    return ok;
}

ReplaceResult commitTempFile(const std::string& tempPath, const std::string& path, std::string& errorOut)
{
    // rename swaps the target atomically; after it, the new content is in place even if the folder
    // sync below fails.
    if (std::rename(tempPath.c_str(), path.c_str()) != 0) {
        errorOut = lastErrorText();
        return ReplaceResult::Failed;
    }
    // Without the folder's fsync the rename may not survive a crash; NotDurable means replaced but
    // not known to be on disk.
    if (!syncFolder(folderOf(path))) {
        errorOut = "folder not synced: " + lastErrorText();
        return ReplaceResult::NotDurable;
    }
    return ReplaceResult::Done;
}

ReplaceResult replaceFile(const std::string& path, const void* data, size_t size, std::string& errorOut)
{
    removeStaleTemps(path);
    std::string temp;
    int fd = makeTempFile(folderOf(path), baseName(path), temp);
    if (fd < 0) {
        errorOut = lastErrorText();
        return ReplaceResult::Failed;
    }
    bool ok = setCreateMode(fd, path) && writeAll(fd, data, size) && fsync(fd) == 0;
    if (!ok) {
        errorOut = lastErrorText();
        // Unlinked before close, while this process still holds the lock.
        unlink(temp.c_str());
        close(fd);
        return ReplaceResult::Failed;
    }
    // Renamed while still open, so its lock keeps sweeps away until it has its final name.
    ReplaceResult result = commitTempFile(temp, path, errorOut);
    // After NotDurable the temporary already carries the target's name, so only a failed rename
    // leaves one to remove.
    if (result == ReplaceResult::Failed)
        unlink(temp.c_str());
    // A close error only downgrades Done; an earlier failure keeps its own message.
    if (close(fd) != 0 && result == ReplaceResult::Done) {
        errorOut = lastErrorText();
        result = ReplaceResult::NotDurable;
    }
    return result;
}

FILE* makeTempStream(const std::string& target, std::string& pathOut)
{
    int fd = makeTempFile(folderOf(target), baseName(target), pathOut);
    if (fd < 0)
        return nullptr;
    // On success the stream owns the descriptor, and with it the lock, until fclose.
    FILE* f = setCreateMode(fd, target) ? fdopen(fd, "w+b") : nullptr;
    if (!f) {
        close(fd);
        unlink(pathOut.c_str());
        return nullptr;
    }
    return f;
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    // "a/b" gives "a", "/a" gives "/", and "a" gives "", which callers read as the current folder.
    if (slash == std::string::npos)
        return std::string();
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string lastErrorText()
{
    return std::strerror(errno);
}

bool printToString(const std::function<void(FILE*)>& print, std::string& out)
{
    char* buffer = nullptr;
    size_t size = 0;
    // The stream grows its buffer as print writes; buffer and size are only final after fclose.
    FILE* f = open_memstream(&buffer, &size);
    if (!f)
        return false;
    print(f);
    bool ok = std::ferror(f) == 0;
    // fclose runs even after a write error, so the buffer is freed; out may then hold partial text
    // while false is returned.
    ok = std::fclose(f) == 0 && ok;
    if (buffer)
        out.assign(buffer, size);
    std::free(buffer);
    return ok;
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace os
