#pragma once
// Small SWF files written by our writer, and loading them without the file system.
#include "SwfWriter.h"
#include "swf/Swf.h"
#include "swf/SwfReader.h"
#include "swf/SwfShape.h"
#include "swf/SwfSprite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace swftest {

// A file's bytes read straight from the disk, past the game's file system.
inline std::string readOs(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline swfw::Color rgba(int r, int g, int b, int a = 255)
{
    return swfw::Color{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}

// A rectangle outline with the fill on its right-hand side (fill 1) or left (fill 0), as one path.
inline swfw::Shape rectShape(int x0, int y0, int x1, int y1, swfw::Color c = rgba(255, 0, 0), bool fill1 = true)
{
    swfw::Shape s;
    s.bounds = {x0, x1, y0, y1};
    s.fills.push_back(swfw::FillStyle::solid(c));
    s.records.push_back(swfw::ShapeRecord::styles(fill1 ? 0 : 1, fill1 ? 1 : 0));
    s.records.push_back(swfw::ShapeRecord::move(x0, y0));
    s.records.push_back(swfw::ShapeRecord::line(x1 - x0, 0));
    s.records.push_back(swfw::ShapeRecord::line(0, y1 - y0));
    s.records.push_back(swfw::ShapeRecord::line(x0 - x1, 0));
    s.records.push_back(swfw::ShapeRecord::line(0, y0 - y1));
    return s;
}

inline swfw::Place placeChar(int depth, int id)
{
    swfw::Place p;
    p.depth = depth;
    p.hasChar = true;
    p.charId = id;
    return p;
}

inline swfw::Place placeAt(int depth, int id, int x, int y)
{
    swfw::Place p = placeChar(depth, id);
    p.hasMatrix = true;
    p.matrix = swfw::Matrix::translate(x, y);
    return p;
}

inline std::vector<uint8_t> fileOf(swfw::Tags tags, bool end = true)
{
    if (end)
        tags.end();
    return swfw::swfFile(tags);
}

// One square shape (id 1) and a sprite (id 2) placing it, exported under each name.
inline std::vector<uint8_t> squareSpriteFile(const std::vector<std::string>& names)
{
    swfw::Tags t;
    t.defineShape(32, 1, rectShape(0, 0, 100, 100));
    swfw::Tags inner;
    inner.placeObject2(placeChar(1, 1));
    inner.showFrame();
    inner.end();
    t.defineSprite(2, 1, inner);
    std::vector<std::pair<int, std::string>> exports;
    for (const std::string& name : names)
        exports.emplace_back(2, name);
    t.exportAssets(exports);
    return fileOf(t);
}

inline StrongPtr<Swf> loadBytes(const std::vector<uint8_t>& bytes, const std::string& name = "/test.swf")
{
    StrongPtr<Swf> swf(new Swf);
    swf->m_name = name;
    swf->loadImage(bytes.data(), bytes.size());
    return swf;
}

inline SwfShape* shapeAt(Swf* swf, int id)
{
    SwfChar* c = swf->charAt(id);
    return c && c->isShape() ? static_cast<SwfShape*>(c) : nullptr;
}

inline SwfSprite* spriteAt(Swf* swf, int id)
{
    SwfChar* c = swf->charAt(id);
    return c && c->isSprite() ? static_cast<SwfSprite*>(c) : nullptr;
}

// Exported sprites enter the process-wide sprite map; every test leaves it empty again.
class SwfTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (auto& [path, sprite] : swfSpriteMap())
            sprite->m_anims.clear();
        swfSpriteMap().clear();
    }
};

} // namespace swftest
