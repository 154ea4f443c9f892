#pragma once
#include <string>

// The developer data build: when the install folder holds "/root/setup.py", changed files of the
// developer's tree are copied into the data folders, the sprite files and packs are written, data
// files that no source produces any more are deleted (only while their source folder holds
// files) and every template is read once. Every run adds the three folder links the game needs
// ("/objects/save" in the user's save folder, "/objects/swf" and "/objectsSrc/swf"). Starts over one
// developer's tree build one after the other (a lock in the build folder): a later one finds the
// data current. Needs the GL context and the image library.
void runDataBuild();
// Copies the source files (ending in one of the extensions) that are newer than their copies.
void syncNewer(const std::string& sourceFolder, const std::string& dataFolder, const std::string& extensions,
               bool remember);
// Deletes the data files that are not build products (".pyc" files stay).
void deleteStale(const std::string& dataFolder);
// Copies a data file that was synced from a source file back over that source (registered as the
// hook of template saves).
void dataBuildCopyBack(const std::string& dataPath);
