// The SWF library over a temporary install folder: loading by name, export names and
// animations, and the cache file beside each SWF file.
#include "SwfFixtures.h"

#include "base/Log.h"
#include "fs/FsTestTree.h"
#include "support/ErrorCapture.h"
#include "support/FuzzInputs.h"

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace swftest;

namespace {

class LineCapture : public LogImpl {
public:
    void log(const char* category, const char* text) override
    {
        if (std::string(category) == "swfcache")
            lines.push_back(text);
    }
    std::vector<std::string> lines;
};

int32_t wordAt(const std::string& b, size_t pos)
{
    int32_t v = 0;
    std::memcpy(&v, b.data() + pos, 4);
    return v;
}

void putWord(std::string& b, size_t pos, int32_t v) { std::memcpy(&b[pos], &v, 4); }

} // namespace

class SwfLibraryTest : public SwfTest {
protected:
    FsTestTree tree;

    std::string assetPath(const std::string& name) const { return tree.install() + "data/assets" + name; }
    std::string cachePath(const std::string& name) const { return tree.install() + "data/swfCache" + name; }
    void putSwf(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        tree.put("proj/bin/data/assets" + name, std::string(bytes.begin(), bytes.end()));
    }
    void putCache(const std::string& name, const std::string& bytes) const { tree.put("proj/bin/data/swfCache" + name, bytes); }
    // Sets the cache's time relative to its SWF file's.
    void ageCache(const std::string& name, int seconds) const
    {
        auto t = std::filesystem::last_write_time(assetPath(name));
        std::filesystem::last_write_time(cachePath(name), t + std::chrono::seconds(seconds));
    }
    // A fresh load of the file, past the library's map (which keeps the first load for good).
    StrongPtr<Swf> load(const std::string& name) const
    {
        StrongPtr<Swf> swf(new Swf);
        swf->load(name);
        return swf;
    }
    // One square shape (id 1), and a sprite (id 2) placing it, exported as "sq".
    std::vector<uint8_t> squareFile(bool withSprite) const
    {
        if (withSprite)
            return squareSpriteFile({"sq"});
        swfw::Tags t;
        t.defineShape(32, 1, rectShape(0, 0, 100, 100));
        return fileOf(t);
    }
    // Loads, tessellates every shape at scale 1, marks them used, writes the cache.
    void writeCacheOf(const std::string& name) const
    {
        StrongPtr<Swf> swf = load(name);
        for (auto& c : swf->m_chars)
            if (c && c->isShape()) {
                c->m_maxScale = 1;
                Swf::tessellateShape(swf.get(), static_cast<SwfShape*>(c.get()));
                static_cast<SwfShape*>(c.get())->m_tessellated = true;
                c->m_used = true;
            }
        swf->writeCache();
    }
};

TEST_F(SwfLibraryTest, CacheOfOneShapeIsExactAndReadsBack)
{
    putSwf("/one.swf", squareFile(false));
    StrongPtr<Swf> first = load("/one.swf");
    EXPECT_TRUE(first->m_cacheStale);
    writeCacheOf("/one.swf");
    std::string bytes = readOs(cachePath("/one.swf"));
    ASSERT_EQ(bytes.size(), 92u);
    EXPECT_EQ(wordAt(bytes, 0), 3);
    EXPECT_EQ(wordAt(bytes, 4), 0);
    EXPECT_EQ(wordAt(bytes, 8), 80);
    EXPECT_EQ(wordAt(bytes, 12), 4);    // V
    EXPECT_EQ(wordAt(bytes, 48), 1);    // L
    EXPECT_EQ(wordAt(bytes, 52), 6);    // indices of style 1
    EXPECT_EQ(wordAt(bytes, 80), 1);    // nB
    EXPECT_EQ(wordAt(bytes, 84), 1);    // id
    EXPECT_EQ(wordAt(bytes, 88), 12);   // record offset
    ageCache("/one.swf", 0);
    StrongPtr<Swf> again = load("/one.swf");
    EXPECT_FALSE(again->m_cacheStale);
    SwfShape* shape = shapeAt(again.get(), 1);
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(shape->m_tessellated);
    ASSERT_EQ(shape->m_vertices.size(), 4u);
    ASSERT_EQ(shape->m_indexLists.size(), 1u);
    EXPECT_EQ(shape->m_indexLists[0].size(), 6u);
    // Written twice from the same file, the cache is byte for byte the same.
    writeCacheOf("/one.swf");
    EXPECT_EQ(readOs(cachePath("/one.swf")), bytes);
}

TEST_F(SwfLibraryTest, CacheTimesVersionsAndScales)
{
    putSwf("/s.swf", squareFile(true));
    StrongPtr<Swf> swf = load("/s.swf");
    spriteAt(swf.get(), 2)->m_maxScale = 2.5f;
    swf->writeCache();
    std::string good = readOs(cachePath("/s.swf"));
    struct Case {
        const char* what;
        std::string bytes;
        int age;
        bool used;
    } cases[] = {
        {"same time", good, 0, true},
        {"newer cache", good, 5, true},
        {"older cache", good, -5, false},
        {"version 2", [&] { std::string b = good; putWord(b, 0, 2); return b; }(), 0, false},
        {"empty", "", 0, false},
    };
    for (const Case& c : cases) {
        putCache("/s.swf", c.bytes);
        ageCache("/s.swf", c.age);
        StrongPtr<Swf> l = load("/s.swf");
        EXPECT_EQ(!l->m_cacheStale, c.used) << c.what;
        EXPECT_EQ(spriteAt(l.get(), 2)->m_maxScale, c.used ? 2.5f : 0.05f) << c.what;
    }
    std::filesystem::remove(cachePath("/s.swf"));
    EXPECT_TRUE(load("/s.swf")->m_cacheStale);

    // A used cache without the sprite in its scale table: 0.05.
    std::string noSprites = good;
    putWord(noSprites, 4, 0);
    putSwf("/t.swf", squareFile(true));
    putCache("/t.swf", noSprites);
    ageCache("/t.swf", 0);
    StrongPtr<Swf> l = load("/t.swf");
    EXPECT_EQ(spriteAt(l.get(), 2)->m_maxScale, 0.05f);
    l->writeCache();
    EXPECT_EQ(wordAt(readOs(cachePath("/t.swf")), 0), 3);
}

TEST_F(SwfLibraryTest, CacheLogTotalsAcrossFiles)
{
    StrongPtr<LineCapture> capture(new LineCapture);
    StrongPtr<LogImpl> previous = logImpl();
    setLogImpl(capture);
    putSwf("/a.swf", squareFile(false));
    putSwf("/b.swf", squareFile(false));
    for (auto [name, count] : {std::pair<const char*, int>{"/a.swf", 100}, {"/b.swf", 50}}) {
        StrongPtr<Swf> swf = load(name);
        SwfShape* shape = shapeAt(swf.get(), 1);
        shape->m_vertices.assign(size_t(count), Vec2(1, 1));
        shape->m_indexLists.assign(1, {});
        shape->m_used = true;
        swf->writeCache();
    }
    setLogImpl(previous);
    // Lines held from before the sink came are delivered first; the last two are these files'.
    ASSERT_GE(capture->lines.size(), 2u);
    const auto& lines = capture->lines;
    EXPECT_EQ(std::stoi(lines[lines.size() - 1]) - std::stoi(lines[lines.size() - 2]), 50);
    EXPECT_GE(std::stoi(lines[lines.size() - 2]), 100);
}

TEST_F(SwfLibraryTest, DamagedCachesAreNotUsed)
{
    putSwf("/d.swf", squareFile(true));
    writeCacheOf("/d.swf");
    std::string good = readOs(cachePath("/d.swf"));
    // Layout: version 0, nA 4, (id, scale) 8, offsetB 16, record at 20: V 20, vertices 24..55,
    // L 56, n 60, indices 64..87; nB 88, entry 92 (id), 96 (offset).
    auto patched = [&](size_t pos, int32_t v) {
        std::string b = good;
        putWord(b, pos, v);
        return b;
    };
    auto nanVertex = [&] {
        std::string b = good;
        float nan = std::nanf("");
        std::memcpy(&b[24], &nan, 4);
        return b;
    };
    ASSERT_EQ(good.size(), 100u);
    ASSERT_EQ(wordAt(good, 16), 88);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated", good.substr(0, 70)},
        {"sprite count past the end", patched(4, 100000)},
        {"offsetB past the end", patched(16, 4000)},
        {"offsetB negative", patched(16, -8)},
        {"shape count past the end", patched(88, 3)},
        {"record offset past the end", patched(96, 99)},
        {"vertex count past the end", patched(20, 1000000)},
        {"vertex count negative", patched(20, -1)},
        {"vertex not finite", nanVertex()},
        {"list count past the end", patched(56, 1 << 30)},
        {"index count not whole triangles", patched(60, 5)},
        {"index past the vertices", patched(64, 4)},
        {"index negative", patched(64, -1)},
    };
    for (const Case& c : cases) {
        putCache("/d.swf", c.bytes);
        ageCache("/d.swf", 0);
        StrongPtr<Swf> swf = load("/d.swf");
        EXPECT_TRUE(swf->m_cacheStale) << c.what;
        EXPECT_FALSE(shapeAt(swf.get(), 1)->m_tessellated) << c.what;
        EXPECT_EQ(spriteAt(swf.get(), 2)->m_maxScale, 0.05f) << c.what;
    }
    // A record for a different number of fill styles: the cache is taken, that shape is not,
    // and the file is marked for writing again.
    putCache("/d.swf", patched(56, 2));
    ageCache("/d.swf", 0);
    StrongPtr<Swf> swf = load("/d.swf");
    EXPECT_TRUE(swf->m_cacheStale);
    EXPECT_FALSE(shapeAt(swf.get(), 1)->m_tessellated);
}

TEST_F(SwfLibraryTest, FindNamesAndAnimations)
{
    swfw::Tags t;
    t.defineShape(32, 1, rectShape(0, 0, 10, 10));
    for (int id = 2; id <= 8; ++id) {
        swfw::Tags inner;
        inner.placeObject2(placeChar(1, 1));
        swfw::Place marker = placeChar(2, 1);
        marker.name = "_bounds";
        inner.placeObject2(marker);
        swfw::Place named = placeChar(3, 1);
        named.name = "bounds";
        inner.placeObject2(named);
        inner.showFrame();
        inner.end();
        t.defineSprite(id, 1, inner);
    }
    t.exportAssets({{2, "a/b"}, {3, "/c/d"}, {4, "hero"}, {5, "hero_run"}, {6, "big_box/lid"}, {7, "x"}, {8, "nobody_walk"}});
    putSwf("/ui/lib.swf", fileOf(t));
    swfw::Tags later;
    later.defineShape(32, 1, rectShape(0, 0, 10, 10));
    swfw::Tags inner;
    inner.placeObject2(placeChar(1, 1));
    inner.showFrame();
    inner.end();
    later.defineSprite(2, 1, inner);
    later.exportAssets({{2, "x_idle"}});
    putSwf("/later.swf", fileOf(later));

    ErrorCapture errors;
    StrongPtr<Swf> lib = Swf::find("/ui/lib.swf");
    EXPECT_EQ(Swf::find("/ui/lib.swf"), lib);
    EXPECT_NE(Swf::find("/UI/lib.swf"), lib);  // names are case-sensitive: a second entry
    EXPECT_TRUE(Swf::find("/UI/lib.swf")->m_chars.empty());
    // big_box/lid and nobody_walk have no owner: one report, naming the file where it lies.
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_TRUE(errors.contains("SWF file " + assetPath("/ui/lib.swf") +
                                " exports animations of sprites that no SWF file read so far exports: big_box/lid "
                                "(animation \"box/lid\" of \"big\"), nobody_walk (animation \"walk\" of \"nobody\")."))
        << errors.messages()[0];
    SwfSprite* ab = findSwfSprite("/a/b");
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->m_shortName, "b");
    ASSERT_NE(findSwfSprite("/c/d"), nullptr);
    SwfSprite* hero = findSwfSprite("/hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->m_anims.at("run").get(), findSwfSprite("/hero_run"));
    EXPECT_TRUE(findSwfSprite("/hero_run")->m_anims.empty());
    // Marker placements are gone, others stay.
    ASSERT_EQ(hero->frame(0).size(), 2u);
    EXPECT_EQ(hero->frame(0)[1].m_name, "bounds");

    Swf::find("/later.swf");
    EXPECT_EQ(findSwfSprite("/x")->m_anims.at("idle").get(), findSwfSprite("/x_idle"));
    EXPECT_EQ(errors.count(), 1u);

    // A missing file loads empty without a word; an empty one is told, by its path.
    StrongPtr<Swf> missing = Swf::find("/missing.swf");
    EXPECT_TRUE(missing->m_chars.empty());
    EXPECT_FALSE(missing->m_unreadable);
    EXPECT_EQ(errors.count(), 1u);
    putSwf("/empty.swf", {});
    StrongPtr<Swf> empty = Swf::find("/empty.swf");
    EXPECT_TRUE(empty->m_chars.empty());
    EXPECT_TRUE(empty->m_unreadable);
    ASSERT_EQ(errors.count(), 2u);
    EXPECT_EQ(errors.messages()[1], "SWF file " + assetPath("/empty.swf") + " cannot be read: it is empty (0 bytes).");
}

#include "swf/SwfCacheExercise.h"

// The cache fuzzer's exercise over a sound cache of its fixture, over the committed seeds, and
// over every input that ever broke it.
TEST_F(SwfLibraryTest, CacheFuzzInputsReplay)
{
    std::string install = tree.install();
    std::vector<uint8_t> swfBytes = fuzz::cacheFixtureSwf();
    putSwf("/fzc.swf", swfBytes);
    writeCacheOf("/fzc.swf");
    std::string good = readOs(cachePath("/fzc.swf"));
    fuzz::exerciseSwfCache(install, reinterpret_cast<const uint8_t*>(good.data()), good.size());
    StrongPtr<Swf> swf = load("/fzc.swf");
    EXPECT_FALSE(swf->m_cacheStale);
    int n = 0;
    replayFuzzInputs({HV_SOURCE_DIR "/fuzz/swf/seeds/swfcache", HV_SOURCE_DIR "/tests/swf/data/swfcache"},
                     [&](const FuzzInput& input) {
                         fuzz::exerciseSwfCache(install, input.data(), input.bytes.size());
                         ++n;
                     });
    EXPECT_GT(n, 0);
    // The seed is the sound cache of the fixture.
    EXPECT_EQ(readOs(HV_SOURCE_DIR "/fuzz/swf/seeds/swfcache/fixture.cache"), good);
}
