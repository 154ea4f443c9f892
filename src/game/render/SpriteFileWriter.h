#pragma once
#include <string>
#include <vector>

class ByteBuffer;
class SpriteConfig;
class SubSpriteMap;

// The sprite step of the developer data build: writes the run-time sprite file "/assets" + key
// of every base image below "/assetsSrc" (with its animations) and of every sprite pack built in
// this run, each only when one of its sources is newer. Needs the GL context: the texture levels
// are made by GL and read back.

// "squareTextures" and "maxTextureSize", read at the start of each sprite step.
extern bool spriteSquareTextures;
extern int spriteMaxTextureSize;

void buildSpriteData();
// Writes "/assets" + name from the image prefix + name; with sub-sprites, the file of a pack.
void buildSpriteFile(const std::string& name, const SubSpriteMap* subSprites, const std::string& prefix);
// Appends the frame record of one source image ("/assetsSrc" + key).
void writeFrameRecord(ByteBuffer& buffer, const std::string& imagePath, const SpriteConfig& settings);
// One bit per pixel, row-major, least significant bit first: set where alpha is above 0.
std::vector<uint8_t> buildAlphaMask(const std::string& imagePath);
// The decoded size, that of a missing image when it cannot be decoded (not told here: the frame
// record of the same image tells it).
void readImageSize(const std::string& imagePath, int& width, int& height);
// The path up to and including its last "/" or "\".
std::string dirOf(const std::string& path);
