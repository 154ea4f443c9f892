#pragma once
#include "fs/MountImpl.h"
#include "fs/MountImplPackNode.h"

#include <cstdio>
#include <string>

namespace fs {

// A mount over a pack: one OS file holding a folder tree. Byte 0 holds the 32-bit little-endian
// table offset, member data follows from byte 4, and the table of contents (nested folder
// records) starts at the table offset.
//
// The pack file on disk is never changed in place: the first change after opening or after a
// table write copies the header and member data to a temporary file beside the pack, members are
// appended to that copy, and writeToc writes the table into it and renames it over the pack. A
// crash or a full disk therefore leaves the last complete pack, and changes not followed by
// writeToc are dropped with the mount. Once the bytes of replaced and removed members outweigh
// the live ones (and no member is open for reading), the live members are moved to the front of
// the working copy itself and the file is cut after the table, so a pack saved over and over
// stays within about twice its live size and a save never has more than one working copy.
class MountImplPack : public MountImpl {
public:
    // Opens the pack, or creates an empty one when the file does not exist: the header 0 alone,
    // which opens again as an empty pack until its first table is written. A damaged pack is
    // reported once and reads as empty; it is never written.
    explicit MountImplPack(std::string path);
    ~MountImplPack() override;

    StrongPtr<File> open(Node* node, const std::string& rest, const OpenOpts& opts) override;
    int64_t modTime(Node* node, const std::string& rest) override;
    void remove(Node* node, const std::string& rest) override;
    void walk(Node* node, const WalkInfo& info, const std::string& folder) override;
    bool writeAtomic(Node* node, const std::string& rest, const void* data, int size, bool textMode) override;
    // The pack's own temporaries (working copies, members) left by a writer that was killed.
    void removeStaleTemporaries() override;

    // Members may be added only while the pack is not frozen; it is frozen from construction.
    void setFrozen(bool frozen);
    // Writes the header and the table of contents and puts the pack in place. False, reported,
    // when it failed; the old pack file then stays.
    bool writeToc();
    // Appends a finished member's bytes to the working copy. Called by FilePackWrite.
    bool addFile(const std::string& memberPath, const std::string& bytes);

    struct Found {
        bool m_found = false;
        MountImplPackNode* m_dir = nullptr;
        PackEntry* m_entry = nullptr;
    };
    // Looks a folder or a member up by its "/"-separated path within the pack; with create,
    // missing folders and the member are made (a new member at the end of the data, size 0).
    Found find(const std::string& path, bool folder, bool create);

    // Bytes of the pack at an absolute offset, through the one stream all members share.
    int readAt(int64_t offset, void* buffer, int length);

    bool isDamaged() const { return m_damaged; }
    // The bytes of member data that the table refers to.
    int64_t liveBytes() const;

    // Kept by FilePack: members are not moved while one is open.
    int m_openReaders = 0;

    std::string m_path;
    int m_dataEnd = 4;
    StrongPtr<MountImplPackNode> m_rootDir;
    bool m_frozen = true;

private:
    bool load();
    // Loads the pack file, or leaves an empty, damaged pack that is never written.
    void loadOrMarkDamaged();
    bool ensureWorkingCopy();
    // Writes the header and member data to the working copy and reads from it from then on:
    // every byte, or only the live members, moved together to the front.
    bool newWorkingCopy(bool compact);
    // Moves the live members of the working copy to its front, in place.
    bool compactWorkingCopy();
    // Gives up a working copy that can no longer be trusted and goes back to the pack file.
    void dropWorkingCopy();
    bool shouldCompact() const;
    void reportPackError(bool read, bool newFile, const std::string& what) const;

    // The pack file, or the working copy while there is one.
    FILE* m_file = nullptr;
    std::string m_workPath;
    // Where m_file stands; -1 when unknown.
    int64_t m_streamPos = -1;
    bool m_damaged = false;
};

// The pack the data build finishes (table written, frozen) after its last step; empty at start.
extern StrongPtr<MountImplPack> g_pack;

} // namespace fs
