// Damaged and hostile files: every one is reported and loads empty, or reads as the format says,
// with bounded work.
#include "SwfFixtures.h"

#include "support/ErrorCapture.h"
#include "support/FuzzInputs.h"
#include "swf/SwfExercise.h"

#include <algorithm>
#include <filesystem>
#include <random>

using namespace swftest;

namespace {

// A file with every record kind the reader knows: shapes of three codes with solid, gradient and
// bitmap fills, line styles, new styles and curves; a sprite with matrices, colour transforms,
// names, removes and frames; exports, a background colour and scene data.
std::vector<uint8_t> richFile()
{
    swfw::Tags t;
    swfw::Bytes bg;
    bg.u8(9);
    bg.u8(9);
    bg.u8(9);
    t.tag(9, bg);
    swfw::Shape s = rectShape(-100, -50, 300, 200, rgba(10, 20, 30, 40));
    s.fills.push_back(swfw::FillStyle::linear(swfw::Matrix::affine(0.1, 0, 0, 0.1, 5, 5),
                                              {{0, rgba(255, 0, 0)}, {255, rgba(0, 0, 255)}}));
    swfw::FillStyle bitmap;
    bitmap.type = 0x41;
    bitmap.matrix = swfw::Matrix::translate(3, 3);
    s.fills.push_back(bitmap);
    s.lines.push_back(swfw::LineStyle{40, rgba(1, 1, 1)});
    swfw::ShapeRecord ns;
    ns.newStyles = true;
    ns.fills = {swfw::FillStyle::solid(rgba(5, 5, 5))};
    ns.lines = {swfw::LineStyle{20, rgba(2, 2, 2)}};
    s.records.push_back(ns);
    s.records.push_back(swfw::ShapeRecord::styles(1, 0, 1));
    s.records.push_back(swfw::ShapeRecord::move(0, 0));
    s.records.push_back(swfw::ShapeRecord::curve(50, 0, 0, 50));
    s.records.push_back(swfw::ShapeRecord::line(-50, -50));
    for (int code : {2, 22, 32})
        t.defineShape(code, code, s);
    swfw::Tags inner;
    swfw::Place p = placeAt(1, 32, 40, -40);
    p.name = "part";
    p.hasCxForm = true;
    p.cxform.hasMult = p.cxform.hasAdd = true;
    p.hasRatio = true;
    inner.placeObject2(p);
    inner.placeObject2(placeChar(2, 22));
    inner.showFrame();
    inner.removeObject2(2);
    inner.showFrame();
    inner.end();
    t.defineSprite(40, 2, inner);
    t.exportAssets({{40, "thing"}, {40, "thing_idle"}});
    swfw::Bytes scene;
    scene.encodedU32(1);
    scene.encodedU32(0);
    scene.str("s");
    scene.encodedU32(0);
    t.tag(86, scene);
    return fileOf(t);
}

} // namespace

class SwfDamageTest : public SwfTest {};

TEST_F(SwfDamageTest, EveryTruncationIsReportedOnceOrReadsWhole)
{
    std::vector<uint8_t> file = richFile();
    {
        // Whole, it reads; its lines are told as not drawn.
        ErrorCapture errors;
        StrongPtr<Swf> whole = loadBytes(file);
        ASSERT_EQ(errors.count(), 1u);
        EXPECT_TRUE(errors.contains("lines (3, not drawn")) << errors.messages()[0];
        ASSERT_NE(spriteAt(whole.get(), 40), nullptr);
        EXPECT_EQ(spriteAt(whole.get(), 40)->m_anims.size(), 1u);
    }
    TearDown();
    int reported = 0;
    for (size_t n = 1; n < file.size(); ++n) {
        std::vector<uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(n));
        ErrorCapture errors;
        StrongPtr<Swf> swf = loadBytes(cut, "/cut.swf");
        if (!errors.contains("damaged") && !errors.contains("cannot be read"))
            continue;  // cut on a tag border: what came before reads as it is
        ++reported;
        ASSERT_EQ(errors.count(), 1u) << n;
        EXPECT_TRUE(errors.contains("/cut.swf")) << n;
        EXPECT_TRUE(swf->m_chars.empty()) << n;
        EXPECT_TRUE(swf->m_exports.empty()) << n;
        TearDown();
    }
    EXPECT_GT(reported, int(file.size()) - 20);
}

TEST_F(SwfDamageTest, BadHeadersAndLengths)
{
    std::vector<uint8_t> file = richFile();
    std::vector<uint8_t> compressed = file;
    compressed[0] = 'C';
    // The first tag's length made to run past the end (long form: code 9, length 63, UI32).
    std::vector<uint8_t> longLength(file.begin(), file.begin() + 21);
    std::vector<uint8_t> tail = {uint8_t(9 << 6 | 63), uint8_t(9 >> 2), 0xff, 0xff, 0, 0, 1, 2, 3};
    longLength.insert(longLength.end(), tail.begin(), tail.end());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* report;
    } cases[] = {
        {"empty", {}, "cannot be read: it is empty (0 bytes)."},
        {"bad signature", compressed, "FWS"},
        {"shorter than its header", std::vector<uint8_t>(file.begin(), file.begin() + 10), "header is cut short"},
        {"length past the end", longLength, "damaged at byte 21: a SetBackgroundColor tag there"},
    };
    for (const Case& c : cases) {
        ErrorCapture errors;
        StrongPtr<Swf> swf = loadBytes(c.bytes, "/bad.swf");
        ASSERT_EQ(errors.count(), 1u) << c.what;
        EXPECT_TRUE(errors.contains(c.report)) << c.what << ": " << errors.messages()[0];
        EXPECT_TRUE(swf->m_chars.empty()) << c.what;
        EXPECT_TRUE(swf->m_exports.empty()) << c.what;
    }
}


namespace {

// Sprite id, nested `levels` deep: each sprite's only tag is the next sprite.
swfw::Tags nested(int levels, int id)
{
    swfw::Tags inner;
    if (levels > 1)
        inner = nested(levels - 1, id + 1);
    inner.showFrame();
    swfw::Tags t;
    t.defineSprite(id, 1, inner);
    return t;
}

} // namespace

TEST_F(SwfDamageTest, NestingDeeperThan64IsDamage)
{
    for (int levels : {64, 65}) {
        ErrorCapture errors;
        StrongPtr<Swf> swf = loadBytes(fileOf(nested(levels, 1)));
        ASSERT_EQ(errors.count(), 1u);
        EXPECT_TRUE(errors.contains(levels == 64 ? "exports no sprite" : "nested more than 64 deep"));
        EXPECT_EQ(swf->m_chars.size(), levels == 64 ? 65u : 0u);
    }
}

TEST_F(SwfDamageTest, SpritesWithoutEndStayInTheirData)
{
    // n sprites in a row, none with an End tag: each level ends with its own data, so the
    // outer stream goes on after each and every sprite is read once.
    swfw::Tags t;
    for (int i = 1; i <= 40; ++i) {
        swfw::Tags inner;
        inner.showFrame();
        inner.placeObject2(placeChar(1, 1000));
        t.defineSprite(i, 2, inner);
    }
    t.defineShape(32, 1000, rectShape(0, 0, 10, 10));
    StrongPtr<Swf> swf = loadBytes(fileOf(t));
    for (int i = 1; i <= 40; ++i) {
        ASSERT_NE(spriteAt(swf.get(), i), nullptr);
        // the shape is defined after the sprites: their placements go
        EXPECT_TRUE(spriteAt(swf.get(), i)->frame(1).empty());
    }
}

TEST_F(SwfDamageTest, CyclesAndSharedSpritesCostLinearWalks)
{
    swfw::Tags t;
    t.defineShape(32, 1, rectShape(0, 0, 10, 10));
    // A self-placing sprite, and two sprites placing each other (defined before use by a
    // forward placement that a second definition makes valid).
    swfw::Tags self;
    self.placeObject2(placeChar(1, 1));
    self.showFrame();
    t.defineSprite(2, 1, self);
    swfw::Tags selfAgain;
    swfw::Place twice = placeChar(1, 2);
    twice.hasMatrix = true;
    twice.matrix = swfw::Matrix::affine(2, 0, 0, 2, 0, 0);
    selfAgain.placeObject2(twice);
    selfAgain.placeObject2(placeChar(2, 1));
    selfAgain.showFrame();
    t.defineSprite(2, 1, selfAgain);
    swfw::Tags a;
    a.placeObject2(placeChar(1, 1));
    a.showFrame();
    t.defineSprite(3, 1, a);
    swfw::Tags b;
    b.placeObject2(placeChar(1, 3));
    b.showFrame();
    t.defineSprite(4, 1, b);
    swfw::Tags a2;
    swfw::Place toB = placeChar(1, 4);
    toB.hasMatrix = true;
    toB.matrix = swfw::Matrix::affine(3, 0, 0, 3, 0, 0);
    a2.placeObject2(toB);
    a2.showFrame();
    t.defineSprite(3, 1, a2);
    // A ladder of 30 levels, each placing the next one twice: 2^30 paths, 30 sprites.
    for (int i = 0; i < 30; ++i) {
        swfw::Tags rung;
        int next = i == 0 ? 1 : 100 + i - 1;
        rung.placeObject2(placeChar(1, next));
        rung.placeObject2(placeChar(2, next));
        rung.showFrame();
        t.defineSprite(100 + i, 1, rung);
    }
    StrongPtr<Swf> swf = loadBytes(fileOf(t));
    ASSERT_NE(spriteAt(swf.get(), 129), nullptr);
    fuzz::SwfExerciseResult r = fuzz::exerciseSwf(fileOf(t).data(), fileOf(t).size());
    EXPECT_LT(r.walkSteps, 400);
    long long before = SwfSprite::s_walkSteps;
    for (int id : {2, 3, 129}) {
        SwfSprite* s = spriteAt(swf.get(), id);
        s->m_maxScale = 1;
        s->propagateScale();
        s->m_used = true;
        s->markUsed();
        EXPECT_GT(s->slotCount(), 0);
    }
    EXPECT_LT(SwfSprite::s_walkSteps - before, 300);
    EXPECT_TRUE(std::isfinite(spriteAt(swf.get(), 100)->m_maxScale));
    // The ladder's slot counts double per rung; they are held to a bound, not overflowed.
    EXPECT_GT(spriteAt(swf.get(), 129)->slotCount(), 1 << 20);
}

TEST_F(SwfDamageTest, DeclaredFramesCostNothingUntilUsed)
{
    // Hundreds of sprites declaring 65535 frames each, and a 65535 id: a small file.
    swfw::Tags t;
    for (int i = 1; i <= 300; ++i) {
        swfw::Tags inner;
        inner.showFrame();
        inner.end();
        t.defineSprite(i, 65535, inner);
    }
    t.defineShape(32, 65535, rectShape(0, 0, 10, 10));
    swfw::Tags user;
    user.placeObject2(placeChar(1, 65535));
    user.showFrame();
    user.placeObject2(placeChar(2, 65535));  // frame 1 of a one-frame sprite: dropped
    user.end();
    t.defineSprite(301, 1, user);
    std::vector<uint8_t> file = fileOf(t);
    EXPECT_LT(file.size(), 6000u);
    ErrorCapture errors;
    StrongPtr<Swf> swf = loadBytes(file);
    ASSERT_EQ(errors.count(), 1u);  // nothing exported
    EXPECT_TRUE(errors.contains("exports no sprite"));
    EXPECT_EQ(swf->m_chars.size(), 65536u);
    for (int i = 1; i <= 300; ++i) {
        EXPECT_EQ(spriteAt(swf.get(), i)->frameCount(), 65535);
        EXPECT_TRUE(spriteAt(swf.get(), i)->m_frames.empty());
        EXPECT_EQ(spriteAt(swf.get(), i)->slotCount(), 1);
    }
    SwfSprite* u = spriteAt(swf.get(), 301);
    EXPECT_EQ(u->m_frames.size(), 1u);
    EXPECT_EQ(u->frame(0)[0].m_charId, 65535);
}

TEST_F(SwfDamageTest, PlacementsPastTheTableAreRemoved)
{
    swfw::Tags t;
    t.defineShape(32, 1, rectShape(0, 0, 10, 10));
    swfw::Tags inner;
    inner.placeObject2(placeChar(1, 1));
    inner.placeObject2(placeChar(2, 65535));
    inner.showFrame();
    inner.end();
    t.defineSprite(2, 1, inner);
    StrongPtr<Swf> swf = loadBytes(fileOf(t));
    ASSERT_EQ(spriteAt(swf.get(), 2)->frame(0).size(), 1u);
    EXPECT_EQ(spriteAt(swf.get(), 2)->frame(0)[0].m_charId, 1);
}

TEST_F(SwfDamageTest, FarPensClampToTheIntRange)
{
    swfw::Shape s;
    s.fills.push_back(swfw::FillStyle::solid(rgba(1, 1, 1)));
    s.records.push_back(swfw::ShapeRecord::styles(0, 1));
    s.records.push_back(swfw::ShapeRecord::move((1 << 30) - 1, -(1 << 30)));
    for (int i = 0; i < 20000; ++i)
        s.records.push_back(swfw::ShapeRecord::line(65535, -65535));
    swfw::Tags t;
    t.defineShape(32, 1, s);
    StrongPtr<Swf> swf = loadBytes(fileOf(t));
    SwfShape* shape = shapeAt(swf.get(), 1);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->m_paths.size(), 1u);
    EXPECT_EQ(shape->m_paths[0].m_points.back(), (SwfPoint{INT_MAX, INT_MIN}));
}

// Every seed and every input that ever broke the fuzzer, through the fuzzer's own exercise.
TEST_F(SwfDamageTest, FuzzInputsReplay)
{
    ErrorCapture errors;
    int n = 0;
    const std::filesystem::path seeds = HV_SOURCE_DIR "/fuzz/swf/seeds/swf";
    replayFuzzInputs({seeds.string(), HV_SOURCE_DIR "/tests/swf/data/swf"}, [&](const FuzzInput& input) {
        size_t reportsBefore = errors.count();
        fuzz::SwfExerciseResult r = fuzz::exerciseSwf(input.data(), input.bytes.size());
        if (input.path.parent_path() == seeds) {
            // the writer's seeds are sound files: at most told as drawn in part
            for (size_t i = reportsBefore; i < errors.count(); ++i)
                EXPECT_EQ(errors.messages()[i].find(" damaged "), std::string::npos) << errors.messages()[i];
            EXPECT_LE(errors.count(), reportsBefore + 1);
            EXPECT_GT(r.chars, 0u);
        }
        ++n;
    });
    EXPECT_GT(n, 0);
}

// The game's own SWF files, whole and in damaged copies (cut short, bytes changed, a letter of an
// export name made "_"), through the fuzzer's exercise: the files themselves are told nothing,
// and each copy is told at most once, naming the file, whatever is wrong with it.
TEST_F(SwfDamageTest, DamagedCopiesOfTheGamesOwnFilesAreToldOnce)
{
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(HV_SOURCE_DIR "/assets"))
        if (e.path().extension() == ".swf")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    std::mt19937 random(20261215);
    int copies = 0, told = 0, renamed = 0;
    for (const auto& path : files) {
        std::string whole = readOs(path.string());
        const std::vector<uint8_t> bytes(whole.begin(), whole.end());
        std::vector<std::vector<uint8_t>> damaged;
        for (size_t cut : {bytes.size() / 3, bytes.size() / 2, bytes.size() - 1})
            damaged.emplace_back(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        for (int i = 0; i < 4; ++i) {
            std::vector<uint8_t> changed = bytes;
            changed[random() % changed.size()] ^= uint8_t(1 + random() % 255);
            damaged.push_back(changed);
        }
        {
            StrongPtr<Swf> swf = loadBytes(bytes);
            int n = 0;
            for (const auto& [name, id] : swf->m_exports) {
                size_t at = whole.find(name + std::string(1, '\0'));
                if (name.size() < 3 || at == std::string::npos)
                    continue;
                if (n++ == 3)
                    break;
                std::vector<uint8_t> underscored = bytes;
                underscored[at + name.size() / 2] = '_';
                damaged.push_back(underscored);
            }
            TearDown();
        }
        {
            ErrorCapture errors;
            fuzz::exerciseSwf(bytes.data(), bytes.size());
            EXPECT_EQ(errors.count(), 0u) << path << ": " << testing::PrintToString(errors.messages());
        }
        for (const auto& copy : damaged) {
            ErrorCapture errors;
            fuzz::exerciseSwf(copy.data(), copy.size());
            ++copies;
            EXPECT_LE(errors.count(), 1u) << path << ", copy " << copies << ": " << testing::PrintToString(errors.messages());
            if (errors.count() == 0)
                continue;
            ++told;
            EXPECT_TRUE(errors.contains("/fuzz.swf")) << errors.messages()[0];
            renamed += errors.contains("exports animations of sprites that no SWF file read so far exports") ? 1 : 0;
        }
    }
    // Most copies are told; several of them for an animation that lacks its sprite.
    EXPECT_GT(told, copies / 2);
    EXPECT_GE(renamed, 3);
}

TEST_F(SwfDamageTest, ASpriteRedefinedFromInsideItselfIsReadToItsEnd)
{
    // A shape tag inside sprite 7 takes the sprite's own id while the sprite is being read: the
    // sprite stays alive until its tags are done, and the file goes on after it.
    swfw::Tags inner;
    inner.defineShape(32, 7, rectShape(0, 0, 10, 10));
    inner.placeObject2(placeChar(1, 7));
    inner.showFrame();
    inner.end();
    swfw::Tags t;
    t.defineSprite(7, 1, inner);
    t.defineShape(32, 8, rectShape(0, 0, 5, 5));
    ErrorCapture errors;
    std::vector<uint8_t> bytes = fileOf(t);
    StrongPtr<Swf> swf = loadBytes(bytes);
    ASSERT_GT(swf->m_chars.size(), 8u);
    EXPECT_NE(swf->m_chars[8].get(), nullptr);
    fuzz::exerciseSwf(bytes.data(), bytes.size()); // walks every character that is left
}

namespace {

// A file whose exported sprite "art" holds the given tags, after a solid shape 1 it places.
std::vector<uint8_t> exportedArt(const swfw::Tags& top, const swfw::Tags& inner)
{
    swfw::Tags t = top;
    t.defineShape(32, 1, rectShape(0, 0, 100, 100));
    swfw::Tags sprite = inner;
    sprite.placeObject2(placeChar(1, 1));
    sprite.showFrame();
    sprite.end();
    t.defineSprite(10, 1, sprite);
    t.exportAssets({{10, "art"}});
    return fileOf(t);
}

swfw::Tags shapeTags(int code, const swfw::Shape& s)
{
    swfw::Tags t;
    t.defineShape(code, 2, s);
    return t;
}

swfw::Shape styled(swfw::FillStyle fill, bool withLine = false)
{
    swfw::Shape s = rectShape(0, 0, 50, 50);
    s.fills = {fill};
    if (withLine) {
        s.lines.push_back(swfw::LineStyle{40, rgba(0, 0, 0)});
        s.records[0] = swfw::ShapeRecord::styles(0, 1, 1);
    }
    return s;
}

// A DefineShape3 tag (id 2) of a rectangle w twips wide and 100 high, filled on its right, as a
// writer that puts each side in one edge record writes it: an edge record holds 17 bits, so a
// side of 65,536 twips or more keeps only its low 17 bits.
swfw::Tags wideRectTags(int w)
{
    swfw::Bytes b;
    b.u16(2);
    swfw::writeRect(b, {0, w, 0, 100});
    swfw::writeFillStyles(b, {swfw::FillStyle::solid(rgba(9, 9, 9))}, 32);
    swfw::writeLineStyles(b, {}, 32);
    b.ub(1, 4);  // fill bits
    b.ub(0, 4);  // line bits
    b.ub(0b000101, 6);  // style change: fill 1, move
    b.ub(2, 5);
    b.sb(0, 2);
    b.sb(0, 2);
    b.ub(1, 1);  // fill 1 = style 1
    auto axisEdge = [&b](bool vertical, int d) {
        b.ub(0b11, 2);
        b.ub(15, 4);  // 17 bits
        b.ub(0, 1);
        b.ub(vertical, 1);
        b.sb(d, 17);
    };
    axisEdge(false, w);
    axisEdge(true, 100);
    axisEdge(false, -w);
    axisEdge(true, -100);
    b.ub(0, 6);
    b.flush();
    swfw::Tags t;
    t.tag(32, b);
    return t;
}

} // namespace

// A shape of any width fills when its edges fit their records; one whose fill outline does not
// close (an edge too long for its record, cut short) is told with its file, before anything is
// drawn, and the fill is missing where it is open.
TEST_F(SwfDamageTest, FillsThatDoNotCloseAreToldWithTheFile)
{
    // A side of 65,536 or 196,608 twips cut to 17 bits reads as -65,536 both ways, and the outline
    // stays open (other widths wrap to a closed rectangle of another size).
    for (int w : {65535, 65536, 196608}) {
        swfw::Shape split;
        split.fills.push_back(swfw::FillStyle::solid(rgba(1, 2, 3)));
        split.records.push_back(swfw::ShapeRecord::styles(0, 1));
        split.records.push_back(swfw::ShapeRecord::move(0, 0));
        for (int x = 0; x < w; x += 50000)
            split.records.push_back(swfw::ShapeRecord::line(std::min(50000, w - x), 0));
        split.records.push_back(swfw::ShapeRecord::line(0, 100));
        for (int x = w; x > 0; x -= 50000)
            split.records.push_back(swfw::ShapeRecord::line(-std::min(50000, x), 0));
        split.records.push_back(swfw::ShapeRecord::line(0, -100));
        split.bounds = {0, w, 0, 100};
        swfw::Tags splitTags;
        splitTags.defineShape(32, 2, split);
        for (bool cut : {false, true}) {
            if (cut && w < 65536)
                continue;
            ErrorCapture errors;
            StrongPtr<Swf> swf = loadBytes(exportedArt(cut ? wideRectTags(w) : splitTags, {}), "/wide.swf");
            SwfShape* shape = shapeAt(swf.get(), 2);
            ASSERT_NE(shape, nullptr);
            shape->m_maxScale = 1;
            Swf::tessellateShape(swf.get(), shape);
            EXPECT_EQ(shape->m_tessFailed, cut) << w;
            EXPECT_EQ(shape->fillsClose(), !cut) << w;
            if (!cut) {
                EXPECT_EQ(errors.count(), 0u) << w;
                EXPECT_EQ(shape->m_indexLists[0].size(), 6u) << w;
                continue;
            }
            ASSERT_EQ(errors.count(), 1u) << w;
            EXPECT_TRUE(errors.contains("/assets/wide.swf is shown only in part: shapes whose fills do not close, as "
                                        "where an edge longer than 65,535 twips, the most one edge record holds, was "
                                        "written as one (1, filled only where they close)."))
                << errors.messages()[0];
            TearDown();
        }
    }
}

// Each file that reads but is not drawn as it stands is told once, naming the file and what is
// left out; a file the reader cannot take at all says why.
TEST_F(SwfDamageTest, WhatIsNotDrawnIsToldOncePerFile)
{
    std::vector<uint8_t> clean = exportedArt({}, {});
    auto withSignature = [&](const char* sig) {
        std::vector<uint8_t> f = clean;
        std::copy(sig, sig + 3, f.begin());
        return f;
    };
    swfw::Bytes shape4;
    shape4.u16(3);
    swfw::writeRect(shape4, {0, 10, 0, 10});
    swfw::Tags shape4Tag;
    shape4Tag.tag(83, shape4);
    swfw::Bytes morph;
    morph.u16(4);
    swfw::Tags morphTag;
    morphTag.tag(46, morph);
    swfw::FillStyle radial = swfw::FillStyle::linear(swfw::Matrix::translate(0, 0), {{0, rgba(1, 2, 3)}});
    radial.type = 0x12;
    swfw::FillStyle bitmap;
    bitmap.type = 0x41;
    swfw::Shape lineOnly = styled(swfw::FillStyle::solid(rgba(9, 9, 9)), true);
    lineOnly.records[0] = swfw::ShapeRecord::styles(0, 0, 1);
    swfw::Tags clip;
    swfw::Place mask = placeChar(2, 1);
    mask.clipDepth = 5;
    clip.placeObject2(mask);
    swfw::Tags oldPlace;
    swfw::Bytes po;
    po.u16(1);
    po.u16(3);
    swfw::writeMatrix(po, swfw::Matrix::translate(0, 0));
    oldPlace.tag(4, po);
    swfw::Tags po3;
    swfw::Bytes po3Body;
    po3Body.u8(0x02);  // HasCharacter
    po3Body.u8(0);
    po3Body.u16(3);
    po3Body.u16(1);
    po3.tag(70, po3Body);
    swfw::Tags script;
    swfw::Bytes action;
    action.u8(0x07);  // stop
    action.u8(0);
    script.tag(12, action);
    swfw::Tags unexported;
    unexported.defineShape(32, 1, rectShape(0, 0, 100, 100));
    swfw::Tags onlyPlaced;
    onlyPlaced.placeObject2(placeChar(1, 1));
    onlyPlaced.showFrame();
    onlyPlaced.end();
    unexported.defineSprite(10, 1, onlyPlaced);
    swfw::Tags twoClips;
    twoClips.placeObject2(mask);
    swfw::Place mask2 = mask;
    mask2.depth = 3;
    twoClips.placeObject2(mask2);
    // Animations whose sprites no file exports, exports in folders "." and "..", and all at once
    // with lines, an open fill and a clip layer.
    auto exporting = [](std::vector<std::pair<int, std::string>> names, swfw::Tags top = {}, swfw::Tags inner = {}) {
        swfw::Tags t = top;
        t.defineShape(32, 1, rectShape(0, 0, 100, 100));
        inner.placeObject2(placeChar(1, 1));
        inner.showFrame();
        inner.end();
        for (const auto& [id, name] : names)
            t.defineSprite(id, 1, inner);
        t.exportAssets(names);
        return fileOf(t);
    };
    swfw::Tags wideAndLines = wideRectTags(65536);
    wideAndLines.defineShape(32, 3, lineOnly);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* report;  // null: no report
    } cases[] = {
        {"a clean file", clean, nullptr},
        {"zlib-compressed", withSignature("CWS"), "compressed (zlib)"},
        {"LZMA-compressed", withSignature("ZWS"), "compressed (LZMA)"},
        {"not an SWF file", withSignature("GIF"), "does not begin as an SWF file does"},
        {"DefineShape4", exportedArt(shape4Tag, {}), "DefineShape4 shapes (1, not drawn)"},
        {"a morph shape", exportedArt(morphTag, {}), "morph shapes (1, not drawn)"},
        {"a radial gradient", exportedArt(shapeTags(32, styled(radial)), {}), "radial gradients (1, drawn flat"},
        {"a bitmap fill", exportedArt(shapeTags(32, styled(bitmap)), {}), "bitmap fills (1, not drawn)"},
        {"line-only art", exportedArt(shapeTags(32, lineOnly), {}), "lines (1, not drawn, only fills are)"},
        {"a clip layer", exportedArt({}, clip), "clip layers (1, left out"},
        {"two clip layers", exportedArt({}, twoClips), "clip layers (2, left out"},
        {"PlaceObject", exportedArt({}, oldPlace), "PlaceObject placements (1, not read)"},
        {"PlaceObject3", exportedArt({}, po3), "PlaceObject3 placements (1, read as PlaceObject2"},
        {"a script", exportedArt({}, script), "scripts (1, not run)"},
        {"nothing exported", fileOf(unexported), "exports no sprite"},
        {"an empty file", {}, "cannot be read: it is empty (0 bytes)."},
        {"an animation without its sprite", exporting({{10, "hero_walk"}}),
         "/assets/mods/art.swf exports animations of sprites that no SWF file read so far exports: hero_walk "
         "(animation \"walk\" of \"hero\"). A \"_\" in an export name makes the sprite an animation of the sprite "
         "named before the first \"_\"; export that sprite, or rename the animation without \"_\"."},
        {"a folder \"..\"", exporting({{10, "a/../b"}}),
         "exports sprites in a folder \".\" or \"..\", which would put their templates outside the game's folders, so "
         "they make none: a/../b."},
        {"all at once", exporting({{10, "x/./y"}, {11, "hero_walk"}, {12, "b_1"}, {13, "c_2"}}, wideAndLines, clip),
         "/assets/mods/art.swf is shown only in part: clip layers (4, left out, and what they clip is drawn whole); "
         "lines (1, not drawn, only fills are); shapes whose fills do not close, as where an edge longer than 65,535 "
         "twips, the most one edge record holds, was written as one (1, filled only where they close). It exports "
         "animations of sprites that no SWF file read so far exports: b_1 (animation \"1\" of \"b\"), c_2 (animation "
         "\"2\" of \"c\"), hero_walk (animation \"walk\" of \"hero\"). A \"_\" in an export name makes the sprite an "
         "animation of the sprite named before the first \"_\"; export that sprite, or rename the animation without "
         "\"_\". It exports sprites in a folder \".\" or \"..\", which would put their templates "
         "outside the game's folders, so they make none: x/./y."},
    };
    for (const Case& c : cases) {
        ErrorCapture errors;
        StrongPtr<Swf> swf = loadBytes(c.bytes, "/mods/art.swf");
        if (!c.report) {
            EXPECT_EQ(errors.count(), 0u) << c.what;
            continue;
        }
        ASSERT_EQ(errors.count(), 1u) << c.what;
        EXPECT_TRUE(errors.contains("/assets/mods/art.swf")) << c.what << ": " << errors.messages()[0];
        EXPECT_TRUE(errors.contains(c.report)) << c.what << ": " << errors.messages()[0];
        TearDown();
    }
}

TEST_F(SwfDamageTest, AClipLayerIsLeftOutAndWhatItClipsStays)
{
    swfw::Tags inner;
    swfw::Place mask = placeChar(1, 1);
    mask.clipDepth = 3;
    inner.placeObject2(mask);
    inner.placeObject2(placeChar(2, 1));
    StrongPtr<Swf> swf = loadBytes(exportedArt({}, inner));
    SwfSprite* art = spriteAt(swf.get(), 10);
    ASSERT_NE(art, nullptr);
    ASSERT_EQ(art->frame(0).size(), 2u);
    EXPECT_EQ(art->frame(0)[0].m_depth, 2);
    EXPECT_EQ(art->frame(0)[1].m_depth, 1);
    EXPECT_EQ(art->displayList(0).size(), 2u);
}

// The damage is told at the record that failed: a shape whose outline runs off the end of the
// file is named by its tag's first byte, not by the file's last.
TEST_F(SwfDamageTest, DamageIsToldAtTheRecordThatFailed)
{
    swfw::Bytes body;
    body.u16(1);
    swfw::Shape s = rectShape(0, 0, 100, 100);
    swfw::writeRect(body, s.bounds);
    swfw::writeFillStyles(body, s.fills, 32);
    swfw::writeLineStyles(body, s.lines, 32);
    swfw::writeShapeRecords(body, s, 32);
    body.flush();
    body.data().resize(body.size() - 6);
    swfw::Tags t;
    swfw::Bytes bg;
    bg.u8(1);
    bg.u8(2);
    bg.u8(3);
    t.tag(9, bg);  // bytes 21 to 25
    t.tag(32, body);
    std::vector<uint8_t> file = fileOf(t, false);
    ErrorCapture errors;
    StrongPtr<Swf> swf = loadBytes(file, "/cut.swf");
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_TRUE(errors.contains("damaged at byte 26: a DefineShape3 tag there cannot be read")) << errors.messages()[0];
    EXPECT_TRUE(swf->m_chars.empty());
}
