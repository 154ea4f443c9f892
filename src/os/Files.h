#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Files and folders of the operating system, for the virtual file system. Paths are OS paths.
namespace os {

// The value of an environment variable, or nothing when it is not set.
std::optional<std::string> getEnv(const char* name);

// The full path of the running executable (empty when it cannot be read).
std::string executablePath();

// The user's application-data folder: $XDG_DATA_HOME, or ~/.local/share when it is unset or
// empty. No trailing separator.
std::string userDataDir();

enum class MakeDirResult { Made, Exists, MissingParent, Failed };
// One mkdir with the usual permissions.
MakeDirResult makeDir(const std::string& path);

bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);

// Last-write time in seconds since 1970 UTC; 0 when the path is not a readable regular file.
int64_t modTime(const std::string& path);

// Unlinks a file; folders are never removed. False when nothing was removed.
bool removeFile(const std::string& path);

// Renames a folder (or a file) to a name where nothing is yet; false, with errno, when nothing
// was renamed.
bool renameToFreeName(const std::string& from, const std::string& to);

struct DirEntry {
    std::string name;
    bool isDir = false;
};
// The entries of a folder, sorted by name in byte order, without "." and "..". Only folders
// and regular files are listed (symbolic links are followed). Empty when it cannot be listed.
std::vector<DirEntry> listDir(const std::string& path);

// fopen that refuses folders, which fopen would open for reading on POSIX.
FILE* openFile(const std::string& path, const char* mode);

// A new, empty, uniquely named file made with mkstemp in the given folder, named "." + stem +
// ".hvtmp-" + six random letters or digits: hidden from directory walks and recognisable as ours.
// It stays locked (flock) while any descriptor of it is open, so a temporary whose lock can be
// taken was left by a writer that is gone. Returns the open descriptor (-1 on failure) and fills
// the path.
int makeTempFile(const std::string& folder, const std::string& stem, std::string& pathOut);

// Whether an entry name is one of makeTempFile's temporaries for the file named target (a bare
// name): exactly "." + target + ".hvtmp-" and six letters or digits.
bool isTempNameOf(const std::string& entry, const std::string& target);

// Removes the temporaries of the file at path that their writers left behind (killed mid-write):
// regular files whose name isTempNameOf the path's name and whose lock is free. Temporaries still
// being written, by this process or another, are kept. Returns how many were removed.
int removeStaleTemps(const std::string& path);
// The same for every file of a folder tree: hidden folders, symbolic links, other file systems
// and folders more than 16 levels down are not entered.
int removeStaleTempsBelow(const std::string& folder);

// A temporary file for replacing target later: made with makeTempFile in the target's folder, with
// the permissions a plain create of the target would give, open "w+b". Null on failure.
FILE* makeTempStream(const std::string& target, std::string& pathOut);

// Gives a new file made by makeTempFile the permissions a plain create of the target would have
// given it: the existing target's, else 0666 less the umask.
bool setCreateMode(int fd, const std::string& target);

// Flushes a stream and asks the OS to put it on the disk.
bool syncStream(FILE* f);

// Flushes a stream and cuts its file to size bytes; false, with errno, when that failed.
bool truncateStream(FILE* f, int64_t size);

// Puts a folder's entries (a rename into it) on the disk; false, with errno, when that failed.
bool syncFolder(const std::string& folder);

enum class ReplaceResult {
    Done,
    // The target holds the new content, but its folder could not be put on the disk: a crash
    // may still bring the old content back.
    NotDurable,
    // Nothing changed.
    Failed,
};

// Replaces a file in one step: removes the target's stale temporaries, writes the bytes to a new
// temporary file in the same folder, puts it on the disk and renames it over the target, so the
// target holds either its old or its new content, never a mix. On failure the temporary file is
// removed, the target is untouched and the error text is returned in errorOut. The folder must
// exist.
ReplaceResult replaceFile(const std::string& path, const void* data, size_t size, std::string& errorOut);

// Renames a finished temporary file over its target and makes the rename durable. When the rename
// fails the temporary file is left where it is.
ReplaceResult commitTempFile(const std::string& tempPath, const std::string& path, std::string& errorOut);

// The folder part of a path, up to and without its last "/"; "" when there is none.
std::string folderOf(const std::string& path);

// What strerror says about errno.
std::string lastErrorText();

// Runs a printer on a stream that collects its output in memory; false when the stream failed.
bool printToString(const std::function<void(FILE*)>& print, std::string& out);

void sleepMs(int ms);

} // namespace os
