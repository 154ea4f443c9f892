#pragma once
#include "base/RefCounted.h"
#include "fs/File.h"
#include "fs/MountImpl.h"
#include "fs/Node.h"
#include "fs/OpenOpts.h"
#include "fs/WalkInfo.h"
#include "os/LargeBlock.h"

#include <cstdint>
#include <string>
#include <vector>

// The virtual file system: every file the program reads or writes is named by a virtual path.
namespace fs {

// Builds the start-up mount table over the install folder and the user's save folder.
void init();
// The same table over given folders (tests build it over temporary trees). Any earlier table is
// dropped first.
void initMounts(const std::string& installFolder, const std::string& saveFolder);

// "CORVATH_DIR", else the executable's folder; always ends in a separator.
std::string installDir();
// The parent of the install folder, with its trailing separator.
std::string projRootDir();
// The parent folder of an install folder, with its trailing separator.
std::string parentFolder(const std::string& folder);
// The user's application-data folder + "/halvoreen/save".
std::string saveDir();

// Seconds since 1970 UTC; 0 when there is no such file or the path is under no mount.
int64_t modTime(const std::string& path);
// The path that a message to the player names a file by: the operating-system path where an OS
// folder holds the file (the one to open, repair or delete), else the virtual path. A copy that the
// developer data build made of a source file is named by its source while the two are the same,
// and a file missing among such copies by its place among the sources: the source is the file a
// developer mends.
std::string osPath(const std::string& path);
// Tells osPath that the file at copy was copied from the file at source.
void noteCopyOf(const std::string& copy, const std::string& source);
// Tells osPath that the files in folder are copies of those in sourceFolder: a file missing from
// folder is named by its place in sourceFolder.
void noteCopiesIn(const std::string& folder, const std::string& sourceFolder);
void remove(const std::string& path);

// Whether a file that the mount lists (a regular file in a folder mount) exists at the path but
// cannot be opened for reading, as when the user has no right to read it. Reports nothing.
bool existsButCannotBeRead(const std::string& path);

// Whether a folder stands at the path.
bool isFolder(const std::string& path);

// Moves a damaged file out of the way, so that nothing is written over it and it is not read
// again: it is copied to the first free name of path + ".unreadable", ".unreadable2", ... and then
// removed. The kept name goes to keptOut. False when the copy could not be made; the file then
// stays where it is. A folder standing where a file belongs is renamed to that name instead.
// Failures are logged, not shown: the caller tells the player what became of the file.
bool setAside(const std::string& path, std::string& keptOut);

// Reads the source whole and writes it over the destination with writeFileAtomic, so copying a
// file onto itself (two paths of one OS file) leaves it as it was. False when nothing was copied;
// every failure has been reported.
bool copyFile(const std::string& destination, const std::string& source);

// The one way to replace a whole file: the bytes go to a temporary file in the same folder, which
// is put on the disk and renamed over the old file, so a crash or a full disk never leaves a torn
// or empty file. Missing folders are made, and the temporaries an earlier writer of the file left
// when it was killed are removed. A failure is reported and the result is false: the old file
// stays, except when only putting the rename on the disk failed.
bool writeFileAtomic(const std::string& path, const void* data, int size, bool textMode = false);
bool writeFileAtomic(const std::string& path, const std::string& bytes, bool textMode = false);

// Opens with the options and reads the file whole; false when it cannot be opened or read.
bool readFile(const OpenOpts& opts, std::string& out);
// The same into a block of its own, for large files: no string is filled before the read, and
// the fresh memory comes in large pages where the system has them.
bool readFile(const OpenOpts& opts, os::LargeBlock& out);

// Attaches a mount to the path's node (made as needed) and has it remove the temporary files that
// writers killed mid-write left behind.
void mount(const std::string& path, StrongPtr<MountImpl> mount);
// Makes the alias path reach the target path's node; later nodes and mounts below either path
// are seen below both.
void link(const std::string& alias, const std::string& target);

// Lists a virtual folder: what its mount holds, then the child nodes as subfolders.
void walk(const std::string& folder, const WalkInfo& info);

// One file found by glob: its folder relative to the globbed one ("/" or "/a/b/") and its name.
struct GlobRet {
    std::string m_dir;
    std::string m_name;
};
// Appends every file of the folder tree whose name ends in one of the extensions (".wav.mp3" has
// the pieces ".wav" and ".mp3"; an empty text keeps every file), in walk order.
void glob(const std::string& folder, const std::string& extensions, std::vector<GlobRet>* out);

} // namespace fs
