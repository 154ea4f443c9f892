#pragma once
#include "base/RefCounted.h"
#include "render/PackSaveInfo.h"

#include <map>
#include <string>
#include <vector>

// The sprite pack step of the data build: the pack list names the pack of each source image
// (keys are paths below "/assetsSrc" beginning with "/"); each out-of-date pack is laid out on
// the smallest square side (a multiple of 16, at most "maxTextureSize") and written as
// "/spritePack/<pack>/pack.png".

// Key -> pack name ("" when not packed). Ordered, so that a build never depends on hashing.
using SpritePackTable = std::map<std::string, std::string>;

// "/assetsSrc/spritePackWindows.csv".
std::string spritePackCsvPath();
// Read on the first call of a run; the same table afterwards.
SpritePackTable& readSpritePackCsv();
// Enters every existing ".png" of "/assetsSrc" (unpacked unless listed) and drops listed images
// that do not exist.
void gatherSpriteSources();
// Builds every pack named in the table.
void buildSpritePacks();
// Builds one pack when the pack list or one of its images is newer than its pack image.
void packSprites(const std::string& pack, const std::vector<std::string>& keys);

// The packs built in this run, in build order; buildSpriteData writes their sprite files and
// empties it.
std::vector<StrongPtr<PackSaveInfo>>& builtSpritePacks();

// Forgets the pack table so that the next read starts over (a new source tree).
void resetSpritePackTable();
