#pragma once
#include "fs/MountImpl.h"

namespace fs {

// A mount onto an OS folder. The OS path of a request is the root folder, "/" and the request's
// mount-relative path; "\" separates there too, and a ".." that would climb above the root folder
// makes the request fail instead of leaving the mount.
class MountImplFopen : public MountImpl {
public:
    explicit MountImplFopen(std::string root) : m_root(std::move(root)) {}

    StrongPtr<File> open(Node* node, const std::string& rest, const OpenOpts& opts) override;
    int64_t modTime(Node* node, const std::string& rest) override;
    void remove(Node* node, const std::string& rest) override;
    bool isFolder(Node* node, const std::string& rest) override;
    bool rename(Node* node, const std::string& rest, const std::string& newRest) override;
    void walk(Node* node, const WalkInfo& info, const std::string& folder) override;
    // Temporary file in the target's folder, put on the disk, renamed over the target.
    bool writeAtomic(Node* node, const std::string& rest, const void* data, int size, bool textMode) override;
    // Every stale temporary below the root folder (hidden folders and links are not entered).
    void removeStaleTemporaries() override;
    std::string osPath(Node* node, const std::string& rest) override;

    // The OS path of a request; false when it would leave the root folder.
    bool osFilePath(const Node* node, const std::string& rest, std::string& out) const;

    // Exactly as given.
    std::string m_root;
};

// Tells that a whole-file write failed, with the message of the file system's reports ("Bad File
// at %s, 0 %d 1: " and why). A file of the save folder is the player's: every writer there tells
// the player in words of its own what a failed save means, so the failure is logged once (not as
// an error) until a write of that file succeeds again. Any other file's failure is reported.
void tellWriteFailure(const Node* node, const std::string& rest, bool textMode, const std::string& why);
// A whole-file write succeeded: a later failure of the file is told again.
void noteWriteDone(const Node* node, const std::string& rest);

// Creates an OS folder and its missing parents; failures show later as failed opens.
void makeDirs(const std::string& path);

} // namespace fs
