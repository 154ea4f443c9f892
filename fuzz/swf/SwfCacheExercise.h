#pragma once
// What the SWF cache fuzzer does with one input (a cache image): the image is put beside a fixed
// SWF file written by our writer (shapes with 0 to 3 fill styles, nested sprites), with the
// same time, and the file is loaded with it. Every shape's triangles, from the cache or not,
// must index its own vertices, with one list per fill style. Needs the mount table of fuzz::setUp or a test tree.
#include "SwfWriter.h"
#include "swf/SwfExercise.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

// The fixed SWF file: shape k (1..4) has k - 1 fill styles; sprites 10 and 11 place them, 11
// inside 10.
inline std::vector<uint8_t> cacheFixtureSwf()
{
    swfw::Tags t;
    for (int k = 1; k <= 4; ++k) {
        swfw::Shape s;
        for (int f = 0; f < k - 1; ++f)
            s.fills.push_back(swfw::FillStyle::solid({uint8_t(50 * f), 0, 0, 255}));
        for (int f = 0; f < std::max(1, k - 1); ++f) {
            if (!s.fills.empty())
                s.records.push_back(swfw::ShapeRecord::styles(0, f + 1));
            s.records.push_back(swfw::ShapeRecord::move(f * 200, 0));
            s.records.push_back(swfw::ShapeRecord::curve(100, -50, 100, 50));
            s.records.push_back(swfw::ShapeRecord::line(0, 150));
            s.records.push_back(swfw::ShapeRecord::line(-200, 0));
            s.records.push_back(swfw::ShapeRecord::line(0, -150));
        }
        s.bounds = {0, 800, -50, 150};
        t.defineShape(32, k, s);
    }
    swfw::Tags inner;
    for (int k = 1; k <= 4; ++k) {
        swfw::Place p;
        p.depth = k;
        p.hasChar = true;
        p.charId = k;
        inner.placeObject2(p);
    }
    inner.showFrame();
    inner.end();
    t.defineSprite(11, 1, inner);
    swfw::Tags outer;
    swfw::Place p;
    p.hasChar = true;
    p.charId = 11;
    outer.placeObject2(p);
    outer.showFrame();
    outer.end();
    t.defineSprite(10, 1, outer);
    t.showFrame();
    t.end();
    return swfw::swfFile(t);
}

// installDir: the install folder of the mount table ("/assets" is installDir/data/assets).
inline void exerciseSwfCache(const std::string& installDir, const uint8_t* data, size_t size)
{
    static const std::vector<uint8_t> swfBytes = cacheFixtureSwf();
    std::filesystem::path swfPath = installDir + "/data/assets/fzc.swf";
    std::filesystem::path cachePath = installDir + "/data/swfCache/fzc.swf";
    std::filesystem::create_directories(swfPath.parent_path());
    std::filesystem::create_directories(cachePath.parent_path());
    if (!std::filesystem::exists(swfPath))
        std::ofstream(swfPath, std::ios::binary).write(reinterpret_cast<const char*>(swfBytes.data()), std::streamsize(swfBytes.size()));
    std::ofstream(cachePath, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::filesystem::last_write_time(cachePath, std::filesystem::last_write_time(swfPath));
    StrongPtr<Swf> swf(new Swf);
    swf->load("/fzc.swf");
    checkSwf(swf->m_chars.size() == 12, "the fixed file loads whole");
    for (const auto& c : swf->m_chars) {
        if (!c || !c->isShape())
            continue;
        auto* shape = static_cast<SwfShape*>(c.get());
        // A shape without a record (the cache holds used shapes only) is tessellated at its
        // first draw.
        if (shape->m_tessellated)
            checkShapeTessellation(*shape);
        Swf::tessellateShape(swf.get(), shape);
        checkShapeTessellation(*shape);
    }
    for (const auto& c : swf->m_chars)
        if (c && c->isSprite())
            checkSwf(std::isfinite(c->m_maxScale), "cached scale");
}

} // namespace fuzz
