#include "fs/HeldSaves.h"

#include "fs/FileMemory.h"
#include "fs/Node.h"
#include "fs/fileSystem.h"
#include "base/GameEnd.h"
#include "base/Log.h"

#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace fs {

namespace {

struct HeldSave {
    std::string bytes;
    bool textMode = false;
    int64_t since = 0;
};

// By the path of the node the file lies under, as the node was made ("/save/objects/..."): one
// file has one such path, whatever link a caller reached it through.
std::map<std::string, HeldSave>& heldSaves()
{
    static std::map<std::string, HeldSave> held;
    return held;
}

// Set while the held saves are being written: each write that succeeds would start it again.
bool s_writingHeld = false;
// The retry clock: started by the first frame that finds something held, stopped when nothing is.
bool s_retryClockRunning = false;
uint32_t s_lastRetry = 0;
// Whether the log says saves are still held since the last one was written.
bool s_toldStillHeld = false;

std::string keyOf(const Node* node, const std::string& rest)
{
    std::string key = "/" + node->path();
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && (rest[i] == '/' || rest[i] == '\\'))
            ++i;
        size_t end = i;
        while (end < rest.size() && rest[end] != '/' && rest[end] != '\\')
            ++end;
        if (end > i)
            key += "/" + rest.substr(i, end - i);
        i = end;
    }
    return key;
}

std::string keyOf(const std::string& path)
{
    Node::Resolved r = rootNode()->resolve(path, false);
    return keyOf(r.node.get(), r.rest);
}

bool isSaveKey(const std::string& key)
{
    return key.rfind("/save/", 0) == 0;
}

// What a walk of one folder has listed: the held files and subfolders given before its mount
// lists its own, so that none is listed twice.
struct HeldFolder {
    std::string key;
    WalkInfo info;
    std::set<std::string> files;
    std::map<std::string, WalkInfo> folders;
};

WalkInfo walkWithHeld(const std::string& folderKey, const WalkInfo& info)
{
    if (info.skips())
        return info;
    const std::string prefix = folderKey + "/";
    auto& held = heldSaves();
    auto first = held.lower_bound(prefix);
    if (first == held.end() || first->first.compare(0, prefix.size(), prefix) != 0)
        return info;
    auto folder = std::make_shared<HeldFolder>();
    folder->key = folderKey;
    folder->info = info;
    std::vector<std::string> below;
    for (auto it = first; it != held.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        below.push_back(it->first.substr(prefix.size()));
    for (const std::string& rest : below) {
        const size_t slash = rest.find('/');
        if (slash == std::string::npos) {
            if (folder->files.insert(rest).second)
                info.file(rest);
        } else {
            const std::string name = rest.substr(0, slash);
            if (!folder->folders.count(name))
                folder->folders.emplace(name, walkWithHeld(prefix + name, info.dir(name)));
        }
    }
    return WalkInfo(
        [folder](const std::string& name) {
            if (!folder->files.count(name))
                folder->info.file(name);
        },
        [folder](const std::string& name) {
            auto it = folder->folders.find(name);
            if (it != folder->folders.end())
                return it->second;
            WalkInfo sub = walkWithHeld(folder->key + "/" + name, folder->info.dir(name));
            folder->folders.emplace(name, sub);
            return sub;
        });
}

// One try of every held save, each with the bytes held when its turn comes, through the mount
// that serves its file now; one that fails stays held. How many were written.
int writeHeld()
{
    auto& held = heldSaves();
    std::vector<std::string> keys;
    for (const auto& entry : held)
        keys.push_back(entry.first);
    s_writingHeld = true;
    int written = 0;
    for (const std::string& key : keys) {
        auto it = held.find(key);
        if (it == held.end())
            continue;
        // A copy: the write that succeeds drops what is held.
        const HeldSave save = it->second;
        if (writeFileAtomic(key, save.bytes, save.textMode)) {
            logFormat("fs", "held save written: %s", key);
            ++written;
        }
    }
    s_writingHeld = false;
    return written;
}

// However the game ends, what is held gets its last try first.
const bool s_gameEndRegistered = [] {
    atGameEnd(&writeHeldSavesAtEnd);
    return true;
}();

} // namespace

bool writeSave(const std::string& path, const std::string& bytes, bool textMode)
{
    if (writeFileAtomic(path, bytes, textMode))
        return true;
    const std::string key = keyOf(path);
    if (isSaveKey(key)) {
        heldSaves()[key] = HeldSave{bytes, textMode, int64_t(std::time(nullptr))};
        logFormat("fs", "save held until it can be written: %s", key);
    }
    return false;
}

bool isHeld(const std::string& path)
{
    return !heldSaves().empty() && heldSaves().count(keyOf(path)) != 0;
}

void dropHeldSaves()
{
    if (!heldSaves().empty())
        logFormat("fs", "%d saves never written", int(heldSaves().size()));
    heldSaves().clear();
    s_retryClockRunning = false;
    s_toldStillHeld = false;
}

std::vector<std::string> heldSavePaths()
{
    std::vector<std::string> paths;
    for (const auto& entry : heldSaves())
        paths.push_back(entry.first);
    return paths;
}

std::string heldPathOf(const std::string& path)
{
    return keyOf(path);
}

StrongPtr<File> openHeld(const Node* node, const std::string& rest)
{
    if (heldSaves().empty())
        return StrongPtr<File>();
    auto it = heldSaves().find(keyOf(node, rest));
    return it == heldSaves().end() ? StrongPtr<File>() : StrongPtr<File>(new FileMemory(it->second.bytes));
}

int64_t heldSince(const Node* node, const std::string& rest)
{
    if (heldSaves().empty())
        return 0;
    auto it = heldSaves().find(keyOf(node, rest));
    return it == heldSaves().end() ? 0 : it->second.since;
}

void forgetHeld(const Node* node, const std::string& rest)
{
    if (!heldSaves().empty())
        heldSaves().erase(keyOf(node, rest));
}

void noteWritten(const Node* node, const std::string& rest)
{
    auto& held = heldSaves();
    if (held.empty())
        return;
    const std::string key = keyOf(node, rest);
    held.erase(key);
    if (s_writingHeld || !isSaveKey(key) || held.empty())
        return;
    // The save folder takes writes again: what it could not take is written now.
    if (writeHeld() > 0)
        s_toldStillHeld = false;
}

void retryHeldSaves(uint32_t nowMs)
{
    if (heldSaves().empty()) {
        s_retryClockRunning = false;
        s_toldStillHeld = false;
        return;
    }
    if (!s_retryClockRunning) {
        s_retryClockRunning = true;
        s_lastRetry = nowMs;
        return;
    }
    if (uint32_t(nowMs - s_lastRetry) < kHeldSaveRetryMs)
        return;
    s_lastRetry = nowMs;
    const int written = writeHeld();
    if (written > 0 || heldSaves().empty()) {
        s_toldStillHeld = false;
    } else if (!s_toldStillHeld) {
        s_toldStillHeld = true;
        logFormat("fs", "%d saves still held: tried again every %d ms", int(heldSaves().size()),
                  int(kHeldSaveRetryMs));
    }
}

void writeHeldSavesAtEnd()
{
    if (heldSaves().empty())
        return;
    writeHeld();
    if (heldSaves().empty())
        return;
    std::string lost;
    for (const auto& entry : heldSaves())
        lost += (lost.empty() ? "" : ", ") + entry.first;
    logFormat("fs", "%d saves never written, lost as the game ends: %s", int(heldSaves().size()), lost);
}

WalkInfo withHeldFiles(const Node* node, const std::string& rest, const WalkInfo& info)
{
    if (heldSaves().empty())
        return info;
    return walkWithHeld(keyOf(node, rest), info);
}

} // namespace fs
