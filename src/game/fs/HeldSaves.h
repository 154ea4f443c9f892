#pragma once
#include "base/RefCounted.h"
#include "fs/File.h"
#include "fs/WalkInfo.h"

#include <cstdint>
#include <string>
#include <vector>

// The player's saves that could not be written, kept for the rest of the run. The game saves as
// things change and reads its templates again for every level: a save dropped when its write
// failed would be gone at the next level (the ship as built, a level won), and the next save that
// could be written would write what the disk still held. A held save is what its file reads as
// (its folder lists it, a file the disk lacks included), and it is written again with every later
// write into the save folder that succeeds, every few seconds while the game runs and once more
// when it ends, until one of it does. Only the save folder's files are held: the game's own data
// is not the player's. Held saves last as long as the program.
namespace fs {

class Node;

// Replaces the file whole (writeFileAtomic); when that fails for a file of the save folder, the
// bytes are held. True when the file was written.
bool writeSave(const std::string& path, const std::string& bytes, bool textMode = false);
// Whether the file's latest save is held, not yet written.
bool isHeld(const std::string& path);
// Lets every held save go unwritten: a new mount table serves other folders.
void dropHeldSaves();
// The files whose latest save is held, in order, each by the one path it goes by whatever link
// reached it ("/save/config/config.xml" for "/config/config.xml").
std::vector<std::string> heldSavePaths();
// The path a file or folder goes by among heldSavePaths.
std::string heldPathOf(const std::string& path);

// How often the held saves are tried again while the game runs: a player who frees the folder
// (or the disk) finds the files written within a few seconds, before a quit could come. A try
// runs in a frame and, on a full disk, writes the files until the disk refuses them: every two
// seconds that costs nothing a player sees, where every frame a slow disk would stall the game.
constexpr uint32_t kHeldSaveRetryMs = 2000;
// The frame loop's call, with its clock in milliseconds: while anything is held, every
// kHeldSaveRetryMs each held save is written again with the bytes held then. A try that fails
// keeps it held and shows nothing: the log says once that saves are still held, until one is
// written. Nothing is done, and no file touched, while nothing is held.
void retryHeldSaves(uint32_t nowMs);
// The program ends: every held save is tried once more, and what still cannot be written is
// logged as lost.
void writeHeldSavesAtEnd();

// For the file system's own operations, with the node and rest a path resolved to.
// A file over the held bytes, or null when the file holds its latest save.
StrongPtr<File> openHeld(const Node* node, const std::string& rest);
// When the held bytes were kept (seconds since 1970 UTC), or 0.
int64_t heldSince(const Node* node, const std::string& rest);
// The file was removed: nothing is held for it.
void forgetHeld(const Node* node, const std::string& rest);
// The file was written: nothing is held for it, and the other held saves are written now.
void noteWritten(const Node* node, const std::string& rest);
// The walk of a folder with the held files below it that its mount may lack, each listed once.
WalkInfo withHeldFiles(const Node* node, const std::string& rest, const WalkInfo& info);

} // namespace fs
