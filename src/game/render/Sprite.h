#pragma once
#include "base/RefCounted.h"
#include "render/SubSprite.h"
#include "render/Texture.h"

#include <map>
#include <string>
#include <vector>

class ByteBuffer;
class SpriteAnimMap;
struct SpriteFileData;
struct SpriteFileFrame;

// One image: a rectangle of a texture with a registration point, both in texture pixels (x to
// the right, y downward from texture row 0). A sprite file gives one Sprite for its default
// image (named, with the file's animations and, for a pack, its sub-sprites) and one more per
// animation frame. Sprites are made on their first lookup and live for the whole run.
class Sprite : public RefCounted {
public:
    // The sprite of a name ("/ships/hull.png", the file "/assets" + name); the first request
    // reads the file and remembers the result, so a missing or damaged file is read once and
    // gives null from then on.
    static Sprite* find(const std::string& name);
    // Reads and builds the sprite file of a name; null when it is missing (silently) or damaged,
    // or names a pack or sub-sprite that is missing (reported).
    static StrongPtr<Sprite> load(const std::string& name);
    // Builds the sprite of a name from a sprite file read into the buffer (its pixels are used
    // in place); null when the file is damaged or needs a missing pack or sub-sprite (reported).
    static StrongPtr<Sprite> fromBuffer(ByteBuffer& buffer, const std::string& name);
    // The image of one frame record of the file of that name (the record as readSpriteFile read
    // and checked it): its own texture, or its sub-sprite's rectangle of a pack's texture. Null
    // (reported) when the pack or the sub-sprite is missing.
    static StrongPtr<Sprite> readFrame(const SpriteFileFrame& frame, const std::string& fileName);
    // After the GL context was rebuilt: every loaded image gets a freshly made texture; the
    // Sprite objects themselves stay.
    static void reloadAll();

    float width() const { return m_right - m_left; }
    float height() const { return m_bottom - m_top; }

    std::string m_name;
    StrongPtr<Texture> m_texture;
    float m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    float m_registrationX = 0, m_registrationY = 0;
    // The animations of the file the image came from (kept alive by the global list).
    SpriteAnimMap* m_animations = nullptr;
    // Set on the default image of a sprite pack.
    StrongPtr<SubSpriteMap> m_subSprites;
};

// The sprite table (null entries for names that failed) and the animation tables of every
// loaded file, which own the animations and their frames.
std::map<std::string, StrongPtr<Sprite>>& spriteTable();
std::vector<StrongPtr<SpriteAnimMap>>& spriteAnimMaps();
