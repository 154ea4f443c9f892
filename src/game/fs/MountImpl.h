#pragma once
#include "base/RefCounted.h"
#include "fs/File.h"
#include "fs/WalkInfo.h"

#include <cstdint>
#include <string>

namespace fs {

class Node;
class OpenOpts;

// The backend serving the virtual paths below one node of the mount tree. Every request comes
// with the node the path resolved to (the mount's own node or one below it) and the rest.
class MountImpl : public RefCounted {
public:
    virtual StrongPtr<File> open(Node* node, const std::string& rest, const OpenOpts& opts) = 0;
    virtual bool queryPath(Node* node, const std::string& rest) { return false; }
    // The path a message names the file by: the operating-system path where the mount has one,
    // else the virtual path.
    virtual std::string osPath(Node* node, const std::string& rest);
    // Seconds since 1970 UTC; 0 when there is no such file.
    virtual int64_t modTime(Node* node, const std::string& rest) { return 0; }
    virtual void remove(Node* node, const std::string& rest) {}
    // Whether a folder stands at the path (not a file). The default serves no folders.
    virtual bool isFolder(Node* node, const std::string& rest) { return false; }
    // Renames what is at rest to newRest (both below the node) when nothing is there yet; false
    // when nothing was renamed. The default cannot rename.
    virtual bool rename(Node* node, const std::string& rest, const std::string& newRest) { return false; }
    // folder is relative to the node: "/" for the node itself, "/a/" below it.
    virtual void walk(Node* node, const WalkInfo& info, const std::string& folder) {}
    // Replaces the file with the bytes in one step: afterwards it holds either its old or its new
    // content. False, reported, when it failed or could not be made durable. A kind that cannot
    // replace a file whole keeps the default, which refuses (writing in place could tear it).
    virtual bool writeAtomic(Node* node, const std::string& rest, const void* data, int size, bool textMode);
    // Removes the temporary files that writers killed mid-write left in what the mount serves;
    // called when the mount is attached. The default has none.
    virtual void removeStaleTemporaries() {}

    // The node's path relative to the mount's node, then "/" and the rest.
    std::string relativePath(const Node* node, const std::string& rest) const;

    // Set by fs::mount.
    WeakPtr<Node> m_node;
};

} // namespace fs
