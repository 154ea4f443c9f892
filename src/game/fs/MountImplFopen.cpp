/*
 * Serves a mount from an OS folder. joinInside turns each request's mount-relative path into an OS
 * path below the root, and a path that climbs out fails. Opens choose an fopen mode from the
 * options. For writes they create missing folders and retry transient errors. Whole-file writes go
 * through os::replaceFile. A failed whole-file write below /save/ is logged once per file, tracked
 * in a process-wide set until a write of that file succeeds. Any other failure is reported as an
 * error.
 */
#include "fs/MountImplFopen.h"
#include "fs/UnsavedFiles.h"

#include "fs/FileFopen.h"
#include "fs/Node.h"
#include "fs/OpenOpts.h"
#include "os/Files.h"
#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"

#include <cerrno>
#include <set>
#include <vector>

namespace fs {

namespace {

// Joins root and a relative path, reading "\" as a separator and resolving "." and ".." by text;
// false when ".." would climb above the root.
bool joinInside(const std::string& root, const std::string& relative, std::string& out)
{
    // Parts are collected first so that ".." can undo the part before it. For example, root
    // "/data" and "a/../b\c" give parts b and c, so the result is "/data/b/c", while "../x"
    // returns false.
    std::vector<std::string> parts;
    size_t i = 0;
    // The "<=" lets the loop take the empty part after a trailing separator. Empty parts and "."
    // are dropped, so "a//b/" is the same as "a/b".
    while (i <= relative.size()) {
        size_t end = i;
        while (end < relative.size() && relative[end] != '/' && relative[end] != '\\')
            ++end;
        std::string part = relative.substr(i, end - i);
        if (part == "..") {
            if (parts.empty())
                return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        i = end + 1;
    }
    out = root;
    for (const std::string& part : parts) {
        if (out.empty() || out.back() != '/')
            out += '/';
        out += part;
    }
    // With no parts left (rest "" or "a/.."), the result is the root folder with a trailing "/".
    if (parts.empty() && (out.empty() || out.back() != '/'))
        out += '/';
    return true;
}

// Errors that may clear by themselves, worth a short wait and another try.
bool isTransient(int err)
{
    return err == EINTR || err == EAGAIN || err == EBUSY || err == ETXTBSY || err == EMFILE || err == ENFILE;
}

std::string badFile(const Node* node, const std::string& rest, bool read, bool textMode, bool newFile)
{
    return formatString("Bad File at %s, %d %d %d: ", virtualPath(node, rest), int(read), int(textMode), int(newFile));
}

} // namespace

bool MountImplFopen::osFilePath(const Node* node, const std::string& rest, std::string& out) const
{
    return joinInside(m_root, relativePath(node, rest), out);
}

std::string MountImplFopen::osPath(Node* node, const std::string& rest)
{
    std::string path;
    return osFilePath(node, rest, path) ? path : virtualPath(node, rest);
}

StrongPtr<File> MountImplFopen::open(Node* node, const std::string& rest, const OpenOpts& opts)
{
    // Failed writes are always reported. Failed reads are reported only when the caller asks,
    // because probing for a file that may not exist is normal.
    bool report = !opts.m_read || opts.m_reportErrors;
    std::string path;
    if (!osFilePath(node, rest, path)) {
        if (report)
            reportError(badFile(node, rest, opts.m_read, opts.m_textMode, opts.m_newFile) + "path leaves its mount");
        return StrongPtr<File>();
    }

    // "w+" truncates or creates a new file, "a+" appends, and "r+" updates a file that must
    // already exist. "b" is added for binary so text-mode translation happens only on request.
    std::string mode = opts.m_read ? "r" : opts.m_newFile ? "w+" : opts.m_append ? "a+" : "r+";
    if (!opts.m_textMode)
        mode += "b";

    FILE* stream = os::openFile(path, mode.c_str());
    // Only writes get a second chance. The missing folder is created, then up to 50 more opens run
    // 100 ms apart, about five seconds in all, while errno stays transient.
    if (!stream && !opts.m_read) {
        makeDirs(os::folderOf(path) + "/");
        stream = os::openFile(path, mode.c_str());
        for (int tries = 0; !stream && tries < 50 && isTransient(errno); ++tries) {
            os::sleepMs(100);
            stream = os::openFile(path, mode.c_str());
        }
    }
    if (!stream) {
        if (report)
            reportError(badFile(node, rest, opts.m_read, opts.m_textMode, opts.m_newFile) + "os path " + path);
        return StrongPtr<File>();
    }
    return StrongPtr<File>(new FileFopen(stream));
}

int64_t MountImplFopen::modTime(Node* node, const std::string& rest)
{
    std::string path;
    if (!osFilePath(node, rest, path))
        return 0;
    return os::modTime(path);
}

void MountImplFopen::remove(Node* node, const std::string& rest)
{
    std::string path;
    if (osFilePath(node, rest, path))
        os::removeFile(path);
}

bool MountImplFopen::isFolder(Node* node, const std::string& rest)
{
    std::string path;
    return osFilePath(node, rest, path) && os::isDirectory(path);
}

bool MountImplFopen::rename(Node* node, const std::string& rest, const std::string& newRest)
{
    std::string from, to;
    if (!osFilePath(node, rest, from) || !osFilePath(node, newRest, to))
        return false;
    if (os::renameToFreeName(from, to))
        return true;
    logFormat("fs", "rename failed %s to %s: %s", from, to, os::lastErrorText());
    return false;
}

void MountImplFopen::walk(Node* node, const WalkInfo& info, const std::string& folder)
{
    if (info.skips())
        return;
    std::string path;
    if (!osFilePath(node, folder, path))
        return;
    // Subfolders are walked depth first, with the folder path kept relative to the node and ending
    // in "/", as walk expects.
    for (const os::DirEntry& e : os::listDir(path)) {
        // Hidden names (and our temporary files) are never listed.
        if (e.name[0] == '.')
            continue;
        if (e.isDir)
            walk(node, info.dir(e.name), folder + e.name + "/");
        else
            info.file(e.name);
    }
}

bool MountImplFopen::writeAtomic(Node* node, const std::string& rest, const void* data, int size, bool textMode)
{
    std::string path;
    if (!osFilePath(node, rest, path)) {
        reportError(badFile(node, rest, false, textMode, true) + "path leaves its mount");
        return false;
    }
    // replaceFile puts its temporary file in the target's folder, so that folder must exist first.
    std::string folder = os::folderOf(path);
    if (!os::isDirectory(folder))
        makeDirs(folder + "/");
    std::string error;
    // A negative size is never passed on as a huge size_t. It fails like a failed replacement.
    os::ReplaceResult result = size < 0 ? os::ReplaceResult::Failed : os::replaceFile(path, data, size_t(size), error);
    if (result == os::ReplaceResult::Failed) {
        tellWriteFailure(node, rest, textMode, "os path " + path + ": " + error);
        return false;
    }
    // NotDurable means the content was replaced but could not be made durable. It counts as a
    // failure, so the caller does not treat the save as safe.
    if (result == os::ReplaceResult::NotDurable) {
        tellWriteFailure(node, rest, textMode, error + ", os path " + path);
        return false;
    }
    // Clears any logged failure for the file so that its next failure is told again.
    noteWriteDone(node, rest);
    noteSaved(path);
    return true;
}

namespace {

// The save-folder files whose failed write was logged, until one is written again.
std::set<std::string>& failedSaves()
{
    // Keyed by virtual path. A path is inserted at its first logged failure and erased when
    // noteWriteDone sees a success.
    static std::set<std::string> s;
    return s;
}

bool isSaveFile(const std::string& path)
{
    // Matches only the virtual path's prefix "/save/", so "/saves/x" or "save/x" are not save
    // files.
    return path.rfind("/save/", 0) == 0;
}

} // namespace

void tellWriteFailure(const Node* node, const std::string& rest, bool textMode, const std::string& why)
{
    const std::string path = virtualPath(node, rest);
    const std::string message = badFile(node, rest, false, textMode, true) + why;
    if (!isSaveFile(path)) {
        reportError(message);
        return;
    }
    // insert reports true only when the path was not already there, so repeated failures of one
    // file log a single line.
    if (failedSaves().insert(path).second)
        logFormat("fs", "%s", message);
}

void noteWriteDone(const Node* node, const std::string& rest)
{
    // The emptiness check skips building the virtual path in the usual case where nothing has
    // failed.
    if (!failedSaves().empty())
        failedSaves().erase(virtualPath(node, rest));
}

void MountImplFopen::removeStaleTemporaries()
{
    // Logs only when something was removed.
    if (int removed = os::removeStaleTempsBelow(m_root))
        logFormat("fs", "removed %d stale temporary files below %s", removed, m_root);
}

void makeDirs(const std::string& path)
{
    if (path.empty())
        return;
    // Callers pass a folder path ending in "/". Only a missing parent leads to climbing; any other
    // result, success or failure, is left for the later open to show.
    os::MakeDirResult r = os::makeDir(path);
    if (r != os::MakeDirResult::MissingParent)
        return;
    // Cuts the trailing "/" and then the last name, so "/a/b/c/" gives "/a/b/" for the recursive
    // call. makeDir is then tried once more now that the parents exist.
    std::string parent = path.substr(0, path.size() - 1);
    while (!parent.empty() && parent.back() != '/')
        parent.pop_back();
    makeDirs(parent);
    os::makeDir(path);
}

} // namespace fs
