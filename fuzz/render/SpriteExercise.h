#pragma once
// What the sprite-file fuzzer does with one input; the regression tests replay saved inputs
// through it. Runs without GL: texture uploads are off, textures keep their masks and sizes.
#include "fs/ByteBuffer.h"
#include "fs/fileSystem.h"
#include "render/CoSpriteSource.h"
#include "render/Sprite.h"
#include "render/SpriteAnimMap.h"
#include "render/SpriteFile.h"
#include "render/Texture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

inline void checkSprite(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "sprite exercise: %s\n", what);
        std::abort();
    }
}

// The pack the inputs may refer to: "/spritePack/fz/pack.png", a 16 x 16 image with the
// sub-sprites "a" (0, 0, 8, 8) and "b" (4, 4, 16, 16), in the install folder below installDir.
inline void putSpritePack(const std::string& installDir)
{
    static std::vector<uint8_t> pixels(16 * 16 * 4, 255);
    SpriteFileData d;
    d.hasSubSprites = true;
    d.subSprites = {{"a", 0, 0, 8, 8}, {"b", 4, 4, 16, 16}};
    d.image.width = d.image.height = 16;
    d.image.mask.assign(32, 0x5a);
    d.image.levels.push_back(SpriteFileLevel{16, 16, pixels.data(), int64_t(pixels.size())});
    ByteBuffer b;
    writeSpriteFile(b, d);
    std::filesystem::path p = installDir + "/data/assets/spritePack/fz/pack.png";
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

inline void checkImage(const Sprite* image)
{
    checkSprite(image && image->m_texture, "image without texture");
    const Texture& t = *image->m_texture;
    checkSprite(image->m_left <= image->m_right && image->m_top <= image->m_bottom, "inverted rectangle");
    // Hit tests read the mask over the image rectangle: a few texels across it, corners included.
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            float x = image->m_left + (image->m_right - image->m_left) * float(i) / 4;
            float y = image->m_top + (image->m_bottom - image->m_top) * float(j) / 4;
            float m = t.maskAt(int(x), int(y));
            checkSprite(m == 0 || m == 1, "mask value");
        }
}

inline void exerciseSpriteFile(const uint8_t* data, size_t size)
{
    setTextureUploads(false);
    static int serial = 0;
    size_t mapsBefore = spriteAnimMaps().size();

    StrongPtr<ByteBuffer> buffer(new ByteBuffer);
    buffer->assign(data, int(std::min<size_t>(size, 1 << 26)));
    SpriteFileData parsed;
    std::string error;
    bool readable = readSpriteFile(*buffer, parsed, glMaxTextureSize(), &error);
    checkSprite(readable == error.empty(), "a failed read names its fault");
    buffer->m_position = 0;
    StrongPtr<Sprite> sprite = Sprite::fromBuffer(*buffer, "/fuzz/" + std::to_string(serial++) + ".png");
    checkSprite(readable || !sprite, "a damaged file gave a sprite");

    if (sprite) {
        checkImage(sprite.get());
        checkSprite(sprite->m_animations && sprite->m_animations->m_owner == sprite.get(), "animation table");
        for (const auto& [name, anim] : sprite->m_animations->m_anims) {
            checkSprite(!anim->m_frames.empty(), "animation without frames");
            checkSprite(anim->m_endTimes.size() == anim->m_frames.size(), "end times");
            checkSprite(anim->m_reversedFrames.size() == anim->m_frames.size(), "reversed frames");
            checkSprite(anim->m_reversedEndTimes.size() == anim->m_frames.size(), "reversed end times");
            for (const StrongPtr<Sprite>& f : anim->m_frames)
                checkImage(f.get());
        }
        // Play every animation with each set of flags through a source of its own.
        const float steps[] = {0.016f, 0.05f, 0.5f, 3.0f, 0.0f, 100.0f};
        for (const auto& [name, anim] : sprite->m_animations->m_anims)
            for (int flags = 0; flags < 8; ++flags) {
                StrongPtr<CoSpriteSource> source(new CoSpriteSource);
                source->setSprite(sprite.get());
                StrongPtr<AnimPlayParams> first(new AnimPlayParams(name));
                first->reverse = flags & 1;
                first->loopOverride = flags & 2;
                first->loop = flags & 4;
                first->speed = flags == 5 ? -1.0f : 1.0f + float(flags);
                StrongPtr<AnimPlayParams> second(new AnimPlayParams(name));
                second->interrupt = false;
                source->play(first.get());
                source->play(second.get());
                for (float dt : steps) {
                    source->think(dt);
                    checkSprite(source->currentImage() != nullptr, "the source lost its image");
                }
            }
    }

    // Forget this input's sprite and anything it looked up, so that memory stays flat.
    spriteAnimMaps().resize(mapsBefore);
    auto& table = spriteTable();
    for (auto it = table.begin(); it != table.end();)
        it = it->first == "/spritePack/fz/pack.png" ? std::next(it) : table.erase(it);
}

} // namespace fuzz
