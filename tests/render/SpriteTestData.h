#pragma once
// Sprite files in the reader's format, made by the tests themselves, and a temporary install
// folder to put them (and templates) in.
#include "core/TemplDir.h"
#include "fs/ByteBuffer.h"
#include "fs/FsTestTree.h"
#include "render/SpriteFile.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

struct Rgba {
    uint8_t r, g, b, a;
};

class SpriteTestData {
public:
    using Opaque = std::function<bool(int x, int y)>;

    // An image with a texture of its own: w x h of one colour where opaque says so, transparent
    // (all zero, mask bit clear) elsewhere; one level unless more are asked for.
    SpriteFileFrame frame(int w, int h, Rgba color, float regX = 0, float regY = 0, Opaque opaque = nullptr,
                          int levels = 1)
    {
        SpriteFileFrame f;
        f.width = w;
        f.height = h;
        f.registrationX = regX;
        f.registrationY = regY;
        f.key = "/test.png";
        f.mask.assign(size_t(spriteFile::maskBytesFor(w, h)), 0);
        int lw = w, lh = h;
        for (int l = 0; l < levels; ++l) {
            std::vector<uint8_t>& px = m_pixels.emplace_back(size_t(lw) * size_t(lh) * 4, 0);
            for (int y = 0; y < lh; ++y)
                for (int x = 0; x < lw; ++x) {
                    bool on = !opaque || opaque(x * w / lw, y * h / lh);
                    if (!on)
                        continue;
                    uint8_t* p = &px[(size_t(y) * size_t(lw) + size_t(x)) * 4];
                    p[0] = color.r;
                    p[1] = color.g;
                    p[2] = color.b;
                    p[3] = color.a;
                }
            f.levels.push_back(SpriteFileLevel{lw, lh, px.data(), int64_t(px.size())});
            lw = lw > 1 ? lw / 2 : 1;
            lh = lh > 1 ? lh / 2 : 1;
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((!opaque || opaque(x, y)) && color.a > 0) {
                    int i = y * w + x;
                    f.mask[size_t(i / 8)] |= uint8_t(1u << (i % 8));
                }
        return f;
    }

    // An image held by a pack's sub-sprite.
    static SpriteFileFrame packed(const std::string& pack, const std::string& key, int w, int h, float regX = 0,
                                  float regY = 0)
    {
        SpriteFileFrame f;
        f.width = w;
        f.height = h;
        f.registrationX = regX;
        f.registrationY = regY;
        f.key = key;
        f.pack = pack;
        return f;
    }

    // An animation of the frames, each lasting the given times (cumulative end times).
    static SpriteFileAnim anim(const std::string& name, std::vector<SpriteFileFrame> frames, std::vector<float> endTimes,
                               bool loop = false)
    {
        SpriteFileAnim a;
        a.name = name;
        a.loop = loop;
        a.frames = std::move(frames);
        a.endTimes = std::move(endTimes);
        return a;
    }

    static std::string encode(const SpriteFileData& d)
    {
        ByteBuffer b;
        writeSpriteFile(b, d);
        return std::string(reinterpret_cast<const char*>(b.data()), size_t(b.size()));
    }

private:
    // The level pixels the frames point into.
    std::deque<std::vector<uint8_t>> m_pixels;
};

// A temporary install folder with the start-up mounts over it.
class RenderTestTree : public FsTestTree {
public:
    // The sprite file of a sprite name ("/a/b.png" is "<install>/data/assets/a/b.png").
    void putSprite(const std::string& name, const std::string& bytes) const { put("proj/bin/data/assets" + name, bytes); }
    void putSprite(const std::string& name, const SpriteFileData& d) const { putSprite(name, SpriteTestData::encode(d)); }
    // A template file below "/objects".
    void putObjects(const std::string& relative, const std::string& xml) const
    {
        put("proj/bin/data/objects/" + relative, xml);
    }
    // A template file of the "swf" folder below "/objects", where the SWF pass writes its own: that
    // pass runs at the process's first opening of a template directory and deletes what it did
    // not write, so it is run first (over this tree, which has no SWF file to write from).
    void putSwfTemplates(const std::string& relative, const std::string& xml) const
    {
        StrongPtr<TemplDir>(new TemplDir)->open("/objects/");
        putObjects("swf/" + relative, xml);
    }
};
