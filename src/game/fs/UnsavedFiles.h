#pragma once
#include <string>

// The player's saves that could not be written, told once per cause until it is mended. The
// game saves whenever something changes: a save folder it cannot write (no right to write there,
// a full disk) makes every save fail, one after the other, and is one cause, told once in one
// box; later failures go to the log only, until a write into the save folder succeeds again,
// after which a new failure is told again. A folder standing where a file belongs is that file's
// own cause (no write can mend it): it is told once for the file, until it is written.
namespace fs {

// Tells the player that the file at the (virtual) path could not be saved, in words that say what
// that means; a path ending in "/" stands for files written into that folder. The first failure
// of a cause is shown: a save folder that cannot be written by its name and what that means for
// every save (the words go to the log), a file by the words; later ones are logged, each file
// once while the cause lasts. The box's buttons say what each does (saveChoices).
void tellUnsaved(const std::string& path, const std::string& words);

// The player's words for a save the game holds: the text of the key in the strings file, with
// "$(name)" standing for the value (a path, a level). The platform, which reads the strings file,
// registers the lookup (it answers "" when it has no text for the key); without it, or without
// the text (a strings file that cannot be read has been reported), a few plain words stand in.
using SaveWordsLookup = std::string (*)(const std::string& key, const std::string& name, const std::string& value);
void setSaveWordsLookup(SaveWordsLookup lookup);
std::string saveWords(const std::string& key, const std::string& name, const std::string& value);
// The strings file's text for the key, or "" (no strings file the game can read, or no such key).
std::string stringsText(const std::string& key);

// What a held save is to the player ("the settings", "your ship for level 1-1, Alpha"), from its
// path as heldSavePaths gives it, or "" from one that does not know it. The areas that know the
// player's files (the settings, the progress, the ships) register one at start-up; a file none
// knows is named by its path.
using HeldSaveNaming = std::string (*)(const std::string& heldPath);
void addHeldSaveNaming(HeldSaveNaming naming);
// The words of a save box's buttons: Retry plays on, Cancel ends the game, and with it goes
// everything the game holds at that moment that its last try cannot write, each named once.
std::string saveChoices();

// A file was written whole at the OS path: a save folder it lies in is mended, and so is the
// file.
void noteSaved(const std::string& osFilePath);

} // namespace fs
