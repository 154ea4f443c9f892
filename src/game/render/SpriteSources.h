#pragma once
#include "base/RefCounted.h"
#include "render/DirSpriteFiles.h"

#include <string>
#include <vector>

// How a folder of sprite sources is laid out: "x.png" is the base image of sprite x and
// "x.png.xml" its settings; "x_run_3.png" is frame 3 of its animation "run", "x_run.xml" the
// animation's settings and "x_run_3.xml" the frame's; "all.xml" holds the folder's settings.

struct SpriteFileName {
    std::string m_sprite;
    std::string m_anim;
    // -1 without a frame number.
    int m_frame = -1;
    std::string m_extension;
};

// Splits a file name: the sprite, animation and frame come from the text before the first ".",
// split at "_"; the extension is the last "."-separated piece.
SpriteFileName parseSpriteFileName(const std::string& name);

// The names of the folder's plain files, in walk order; subfolders are not entered.
std::vector<std::string> listDirFiles(const std::string& folder);
// Lists the sprites of one folder (given with its trailing "/").
StrongPtr<DirSpriteFiles> scanSpriteDir(const std::string& folder);
// The folder's listing, made on its first request and kept for the rest of the run.
DirSpriteFiles* spriteDirFiles(const std::string& folder);
// Forgets every folder listing (a new source tree).
void resetSpriteDirCache();
