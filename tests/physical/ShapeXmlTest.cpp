#include "PhysicalLevel.h"

#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "physical/CoShapeSource.h"
#include "physical/ShapeCircle.h"
#include "physical/ShapeConvexPoly.h"
#include "physical/ShapeLine.h"
#include "physical/ShapeMulti.h"
#include "physical/ShapePoly.h"
#include "physical/ShapePolyLine.h"
#include "physical/ShapeSpline.h"
#include "physical/ShapeExercise.h"
#include "physical/ShapeXml.h"
#include "support/ErrorCapture.h"
#include "support/FuzzInputs.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
StrongPtr<Shape> parse(const std::string& xml)
{
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    StrongPtr<Shape> shape;
    readShape(shape, doc.RootElement());
    return shape;
}

std::string print(const TiXmlElement& e)
{
    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("");
    e.Accept(&printer);
    return printer.CStr();
}

// Written into a "shape" element and read back.
StrongPtr<Shape> roundTrip(const Shape* shape, std::string* text = nullptr)
{
    TiXmlElement e("shape");
    writeShape(shape, &e);
    if (text)
        *text = print(e);
    return parse(print(e));
}
} // namespace

TEST(ShapeXml, EveryKindRoundTrips)
{
    const char* kinds[] = {
        "<shape><circle><center>1.5, -2</center><radius>12</radius></circle></shape>",
        "<shape><convexPoly><vertices><entry>0, 0</entry><entry>10, 0</entry><entry>0 10</entry></vertices></convexPoly></shape>",
        "<shape><line><v0>1, 2</v0><v1>3, 4</v1></line></shape>",
        "<shape><polyLine><vertices><entry>0, 0</entry><entry>5, 5</entry><entry>9, 0</entry></vertices></polyLine></shape>",
        "<shape><poly><rings><entry><entry>0, 0</entry><entry>20, 0</entry><entry>20, 10</entry><entry>10, 10</entry>"
        "<entry>10, 20</entry><entry>0, 20</entry></entry><entry><entry>2, 2</entry><entry>2, 4</entry><entry>4, 4</entry>"
        "</entry></rings></poly></shape>",
        "<shape><spline><vertices><entry>-50, 0</entry><entry>0, 0</entry><entry>100, -80</entry><entry>200, -80</entry>"
        "<entry>300, 0</entry><entry>350, 0</entry></vertices><handleTypes><entry>2</entry><entry>-1</entry></handleTypes>"
        "<cyclic>true</cyclic></spline></shape>",
        "<shape><multi><entry><circle><center>0, 0</center><radius>3</radius></circle></entry>"
        "<entry><line><v0>0, 0</v0><v1>1, 0</v1></line></entry>"
        "<entry><multi><entry><convexPoly><vertices><entry>0, 0</entry><entry>1, 0</entry><entry>1, 1</entry></vertices></convexPoly></entry></multi></entry>"
        "</multi></shape>",
    };
    int kindNumber[] = {Shape::kCircle, Shape::kConvexPoly, Shape::kLine, Shape::kPolyLine, Shape::kPoly, Shape::kSpline, Shape::kMulti};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        StrongPtr<Shape> read = parse(kinds[i]);
        ASSERT_TRUE(read) << kinds[i];
        EXPECT_EQ(read->kind(), kindNumber[i]);
        std::string written;
        StrongPtr<Shape> again = roundTrip(read.get(), &written);
        ASSERT_TRUE(again) << written;
        EXPECT_TRUE(again->equals(*read)) << written;
        EXPECT_EQ(again->m_area, read->m_area) << written;
    }

    auto spline = parse(kinds[5]);
    auto splineAgain = roundTrip(spline.get());
    auto* s = static_cast<ShapeSpline*>(splineAgain.get());
    EXPECT_EQ(s->m_handleTypes, (std::vector<int>{2, -1}));
    EXPECT_TRUE(s->m_cyclic);

    std::string written;
    roundTrip(parse(kinds[0]).get(), &written);
    EXPECT_EQ(written, "<shape><circle><center>1.500000, -2.000000</center><radius>12.000000</radius></circle></shape>");
    // Handle types are written even when there are none.
    StrongPtr<ShapeSpline> bare(new ShapeSpline);
    roundTrip(bare.get(), &written);
    EXPECT_EQ(written, "<shape><spline><vertices /><handleTypes /><cyclic>false</cyclic></spline></shape>");
}

TEST(ShapeXml, ReaderEdgeCases)
{
    // Kind names: poly, convexPoly, circle, line and multi in any case; polyLine and spline exact.
    EXPECT_EQ(parse("<shape><CIRCLE><radius>2</radius></CIRCLE></shape>")->kind(), Shape::kCircle);
    EXPECT_EQ(parse("<shape><Circle><radius>2</radius></Circle></shape>")->kind(), Shape::kCircle);
    EXPECT_EQ(parse("<shape><POLY/></shape>")->kind(), Shape::kPoly);
    {
        ErrorCapture errors;
        EXPECT_FALSE(parse("<shape><polyline/></shape>"));
        EXPECT_FALSE(parse("<shape><Spline/></shape>"));
        EXPECT_EQ(errors.count(), 2u);
    }
    EXPECT_FALSE(parse("<shape/>"));

    auto circle = parse("<shape><circle><center>0, 0</center><radius>12</radius></circle></shape>");
    EXPECT_EQ(circle->m_area, 12.0f * 12.0f * 3.1415925f);
    // Blanks alone separate numbers too; a missing number is 0.
    auto c2Shape = parse("<shape><circle><center>  3   4 9</center></circle></shape>");
    auto* c2 = static_cast<ShapeCircle*>(c2Shape.get());
    EXPECT_EQ(c2->m_center, Vec2(3, 4));
    EXPECT_EQ(c2->m_radius, 0.0f);
    auto c3 = parse("<shape><circle><center>7</center></circle></shape>");
    EXPECT_EQ(static_cast<ShapeCircle*>(c3.get())->m_center, Vec2(7, 0));
    auto sp = parse("<shape><spline><cyclic>True</cyclic></spline></shape>");
    EXPECT_FALSE(static_cast<ShapeSpline*>(sp.get())->m_cyclic);

    // A list entry without a shape is skipped with a report; the list has no empty places.
    ErrorCapture errors;
    auto multi = parse("<shape><multi><entry/><entry><circle><radius>1</radius></circle></entry><entry><bogus/></entry></multi></shape>");
    ASSERT_TRUE(multi);
    EXPECT_EQ(static_cast<ShapeMulti*>(multi.get())->m_children.size(), 1u);
    EXPECT_EQ(errors.count(), 2u);
    EXPECT_NO_FATAL_FAILURE(multi->closestPoint({5, 5}, 0));

    // Writing no shape leaves the element empty, which reads back as no shape.
    StrongPtr<Shape> none = roundTrip(nullptr);
    EXPECT_FALSE(none);
}

// The fuzzer's seeds (and any input that once crashed it) go through the fuzzer's own exercise.
TEST(ShapeXml, FuzzSeeds)
{
    ErrorCapture quiet;
    int replayed = 0;
    replayFuzzInputs({HV_SHAPE_FUZZ_SEEDS}, [&](const FuzzInput& input) {
        fuzz::exerciseShape(input.data(), input.bytes.size());
        ++replayed;
    });
    EXPECT_GT(replayed, 0);
}

namespace {
std::string entries(const std::vector<Vec2>& points)
{
    std::string out;
    for (const Vec2& p : points)
        out += "<entry>" + std::to_string(p.m[0]) + ", " + std::to_string(p.m[1]) + "</entry>";
    return out;
}

// A comb of teeth hanging from a bar, positively wound: 4 * teeth + 2 points.
std::vector<Vec2> comb(int teeth)
{
    std::vector<Vec2> ring;
    for (int i = 0; i < teeth; ++i) {
        float x = 40.0f * float(i);
        ring.insert(ring.end(), {Vec2(x, 0), Vec2(x + 20, 0), Vec2(x + 20, -100), Vec2(x + 40, -100)});
    }
    ring.insert(ring.end(), {Vec2(40.0f * float(teeth), -200), Vec2(0, -200)});
    std::reverse(ring.begin(), ring.end());
    return ring;
}

std::string polyXml(const std::vector<std::vector<Vec2>>& rings)
{
    std::string xml = "<shape><poly><rings>";
    for (const auto& ring : rings)
        xml += "<entry>" + entries(ring) + "</entry>";
    return xml + "</rings></poly></shape>";
}

// A spline of 40 arches spanning the coordinate bound, back and forth: 2,047 curve points each,
// the most a segment takes, and far more than a shape may hold in all.
std::string manyArches()
{
    const float r = ShapeSpline::kMaxCoordinate;
    std::vector<Vec2> controls;
    for (int i = 0; i < 20; ++i)
        for (Vec2 anchor : {Vec2(-r, r), Vec2(r, r)})
            controls.insert(controls.end(), {Vec2(anchor.m[0], -r), anchor, Vec2(anchor.m[0], -r)});
    return "<spline><vertices>" + entries(controls) + "</vertices></spline>";
}

size_t pieceCount(const Shape& shape)
{
    if (shape.kind() == Shape::kMulti) {
        size_t n = 0;
        for (const auto& child : static_cast<const ShapeMulti&>(shape).m_children)
            n += pieceCount(*child);
        return n;
    }
    if (shape.kind() == Shape::kSpline)
        return static_cast<const ShapeSpline&>(shape).m_convexPieces.size();
    if (shape.kind() == Shape::kPoly)
        return static_cast<const ShapePoly&>(shape).m_convexPieces.size();
    return 0;
}
} // namespace

// A few bytes of data may ask for millions of pieces: the whole shape, its lists and theirs, has
// one bound of work and memory, and a shape past it is refused with a report. Each of these took
// seconds to minutes and up to a gigabyte before.
TEST(ShapeXml, AShapePastItsBoundIsRefused)
{
    const std::string arches = manyArches();
    std::string copies = "<shape><multi>";
    for (int i = 0; i < 64; ++i)
        copies += "<entry>" + arches + "</entry>";
    copies += "</multi></shape>";
    std::vector<Vec2> big;
    for (int i = 0; i < 70000; ++i)
        big.emplace_back(float(i % 700) * 10, float(i / 700) * 10);
    // A hole (wound negatively) whose points lie in the gaps between the comb's teeth: inside the
    // outline's bounds, outside the outline, so each one walks the whole outline.
    std::vector<Vec2> teeth = comb(3000), gaps;
    for (int i = 0; i < 3000; ++i)
        gaps.insert(gaps.end(), {Vec2(40.0f * float(i) + 25, -40), Vec2(40.0f * float(i) + 35, -40)});
    for (int i = 2999; i >= 0; --i)
        gaps.insert(gaps.end(), {Vec2(40.0f * float(i) + 35, -90), Vec2(40.0f * float(i) + 25, -90)});

    struct Case {
        const char* what;
        std::string xml;
    } cases[] = {
        {"a list of 64 copies of a spline of 40 arches", copies},
        {"the spline alone: a curve of 65,000 points", "<shape>" + arches + "</shape>"},
        {"a polygon of 70,000 points", polyXml({big})},
        {"holes that take 12,000 x 12,000 steps to place", polyXml({teeth, gaps})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ErrorCapture errors;
        EXPECT_FALSE(parse(c.xml));
        ASSERT_EQ(errors.count(), 1u);
        EXPECT_NE(errors.messages()[0].find("is larger than a shape may be"), std::string::npos) << errors.messages()[0];
    }
}

// Within the bound a shape is made as it always was, whatever its size.
TEST(ShapeXml, AShapeWithinItsBoundIsMadeAsBefore)
{
    const std::vector<Vec2> outline = comb(3000);
    ErrorCapture errors;
    StrongPtr<Shape> read = parse(polyXml({outline}));
    ASSERT_TRUE(read);
    StrongPtr<ShapePoly> direct(new ShapePoly);
    direct->assignRings({outline});
    direct->recalc();
    const auto& pieces = static_cast<ShapePoly&>(*read).m_convexPieces;
    ASSERT_EQ(pieces.size(), direct->m_convexPieces.size());
    for (size_t i = 0; i < pieces.size(); ++i)
        ASSERT_EQ(pieces[i]->m_vertices, direct->m_convexPieces[i]->m_vertices) << i;

    // A list of 30 arches a screen wide, each with its every piece.
    std::string arches = "<shape><multi>";
    for (int i = 0; i < 30; ++i)
        arches += "<entry><spline><vertices>" +
                  entries({{0, 0}, {0, 0}, {0, -1000}, {1500, -1000}, {1500, 0}, {1500, 0}}) +
                  "</vertices></spline></entry>";
    StrongPtr<Shape> list = parse(arches + "</multi></shape>");
    ASSERT_TRUE(list);
    EXPECT_EQ(pieceCount(*list), 30 * pieceCount(*static_cast<ShapeMulti&>(*list).m_children[0]));
    EXPECT_GT(pieceCount(*list), 30u * 20);
    EXPECT_EQ(errors.count(), 0u);
}

class ShapeSourceTest : public ::testing::Test {
protected:
    PhysicalLevel level;
};

TEST_F(ShapeSourceTest, TemplatesShareShapesAndInherit)
{
    level.putTemplates("templs/shapes/shapes.xml", R"(<gos>
  <go name="disc">
    <placement/>
    <shapeSource><shape><circle><center>0, 0</center><radius>10</radius></circle></shape></shapeSource>
  </go>
  <go name="heavyDisc" templs="/templs/shapes/disc"><shapeSource><density>4</density></shapeSource></go>
  <go name="hollow" templs="/templs/shapes/disc"><shapeSource><shape/></shapeSource></go>
</gos>)");
    level.load(R"(<gos>
  <go name="a" templs="/templs/shapes/disc"/>
  <go name="b" templs="/templs/shapes/disc"/>
  <go name="heavy" templs="/templs/shapes/heavyDisc"/>
  <go name="hollow" templs="/templs/shapes/hollow"/>
</gos>)");
    auto source = [&](const char* name) { return level.go(name)->getComponentOrWarn<CoShapeSource>("shapeSource"); };
    ASSERT_TRUE(source("a") && source("b") && source("heavy") && source("hollow"));
    EXPECT_EQ(source("a")->shape(), source("b")->shape());
    EXPECT_EQ(source("heavy")->shape(), source("a")->shape());
    EXPECT_EQ(source("a")->density(), 1.0f);
    EXPECT_EQ(source("heavy")->density(), 4.0f);
    EXPECT_EQ(source("hollow")->shape(), nullptr);

    // Written back, the template keeps its shape element.
    GoTempl* disc = level.env->findTempl("/templs/shapes/disc");
    ASSERT_TRUE(disc);
    TiXmlElement e("shapeSource");
    disc->m_coTempls["shapeSource"]->write(&e);
    EXPECT_EQ(print(e), "<shapeSource><shape><circle><center>0.000000, 0.000000</center><radius>10.000000</radius></circle></shape></shapeSource>");
}

TEST_F(ShapeSourceTest, WorldQueriesGoThroughThePlacement)
{
    level.load(R"(<gos>
  <go name="moved">
    <placement><transform><translate>100, 50</translate></transform></placement>
    <shapeSource><shape><circle><center>0, 0</center><radius>10</radius></circle></shape></shapeSource>
  </go>
  <go name="mirrored">
    <placement><transform><xmirror/></transform></placement>
    <shapeSource><shape><convexPoly><vertices><entry>0, 0</entry><entry>10, 0</entry><entry>10, 10</entry></vertices></convexPoly></shape></shapeSource>
  </go>
</gos>)");
    auto* moved = level.go("moved")->getComponentOrWarn<CoShapeSource>("shapeSource");
    EXPECT_TRUE(moved->containsPoint({103, 54}));
    EXPECT_TRUE(moved->containsPoint({110, 50}));
    EXPECT_FALSE(moved->containsPoint({111, 50}));
    EXPECT_EQ(moved->closestPoint({130, 50}, 0), Vec2(110, 50));
    EXPECT_EQ(moved->worldBounds(), Rect(90, 40, 110, 60));

    // The triangle lies at negative x once mirrored.
    auto* mirrored = level.go("mirrored")->getComponentOrWarn<CoShapeSource>("shapeSource");
    EXPECT_TRUE(mirrored->containsPoint({-8, 2}));
    EXPECT_FALSE(mirrored->containsPoint({8, 2}));
    EXPECT_EQ(mirrored->closestPoint({20, 5}, 0), Vec2(0, 0));
}

// The report names the file and line; every level load reads its files again, and the shape is
// told once while its file stays as it is.
TEST_F(ShapeSourceTest, AShapePastItsBoundIsToldOnceByItsFile)
{
    level.putTemplates("templs/huge/huge.xml", "<gos>\n  <go name=\"huge\">\n    <placement/>\n    <shapeSource>\n      <shape>" +
                                                   manyArches() + "</shape>\n    </shapeSource>\n  </go>\n</gos>");
    ErrorCapture errors;
    for (int load = 0; load < 2; ++load) {
        level.load(R"(<gos><go name="huge" templs="/templs/huge/huge"/></gos>)");
        ASSERT_TRUE(level.go("huge"));
        auto* source = level.go("huge")->getComponentOrWarn<CoShapeSource>("shapeSource");
        ASSERT_TRUE(source);
        EXPECT_EQ(source->shape(), nullptr);
    }
    ASSERT_EQ(errors.count(), 1u);
    const std::string file = level.install() + "data/objects/templs/huge/huge.xml";
    EXPECT_EQ(errors.messages()[0].rfind("The shape at line 5 of " + file + " is larger than a shape may be", 0), 0u)
        << errors.messages()[0];
}

// A number a shape cannot mean (a radius of 1e38, a point beyond the world's bounds, a radius
// below 0), like a word where a number belongs, refuses the whole shape as a word refuses any
// value: the template keeps the shape it inherits, and the file's one report quotes the number.
TEST_F(ShapeSourceTest, NumbersAShapeCannotMeanRefuseTheShape)
{
    const struct {
        const char* name;
        const char* shape;
        const char* told;
    } cases[] = {
        {"huge", "<circle><center>0, 0</center><radius>1e38</radius></circle>", "\"1e38\" lies beyond the world's bounds"},
        {"inverted", "<circle><center>0, 0</center><radius>-5</radius></circle>", "\"-5\" is a radius below 0"},
        {"word", "<circle><center>0, 0</center><radius>big</radius></circle>", "\"big\" is not a number"},
        {"words", "<convexPoly><vertices><entry>0, 0</entry><entry>ten more, 2</entry><entry>0, 10</entry></vertices>"
                  "</convexPoly>",
         "\"ten more\" is not a number"},
        {"far", "<convexPoly><vertices><entry>0, 0</entry><entry>10, 2e6</entry><entry>0, 10</entry></vertices></convexPoly>",
         "\"2e6\" lies beyond the world's bounds"},
        {"farInAList", "<multi><entry><circle><center>-1e7, 0</center><radius>1</radius></circle></entry></multi>",
         "\"-1e7\" lies beyond the world's bounds"},
    };
    std::string templates = "<gos>\n  <go name=\"disc\"><placement/><shapeSource><shape><circle><center>0, 0</center>"
                            "<radius>10</radius></circle></shape></shapeSource></go>\n";
    std::string objects = "<gos><go name=\"disc\" templs=\"/templs/odd/disc\"/><go name=\"edge\" templs=\"/templs/odd/edge\"/>";
    for (const auto& c : cases) {
        templates += std::string("  <go name=\"") + c.name + "\" templs=\"/templs/odd/disc\"><shapeSource><shape>" +
                     c.shape + "</shape></shapeSource></go>\n";
        objects += std::string("<go name=\"") + c.name + "\" templs=\"/templs/odd/" + c.name + "\"/>";
    }
    // At the bounds.
    templates += "  <go name=\"edge\" templs=\"/templs/odd/disc\"><shapeSource><shape><circle><center>1000000, -1e6</center>"
                 "<radius>1000000</radius></circle></shape></shapeSource></go>\n</gos>";
    level.putTemplates("templs/odd/odd.xml", templates);
    ErrorCapture errors;
    level.load(objects + "</gos>");
    auto shapeOf = [&](const char* name) {
        CoShapeSource* source = level.go(name) ? level.go(name)->getComponentOrWarn<CoShapeSource>("shapeSource") : nullptr;
        return source ? source->shape() : nullptr;
    };
    ASSERT_TRUE(shapeOf("disc"));
    for (const auto& c : cases)
        EXPECT_EQ(shapeOf(c.name), shapeOf("disc")) << c.name;
    ASSERT_TRUE(shapeOf("edge") && shapeOf("edge")->kind() == Shape::kCircle);
    EXPECT_EQ(static_cast<ShapeCircle*>(shapeOf("edge"))->m_radius, 1e6f);
    ASSERT_EQ(errors.count(), 1u) << ::testing::PrintToString(errors.messages());
    // The templates and properties are the log's, in the report's context.
    for (const auto& c : cases)
        EXPECT_NE(errors.texts()[0].find(std::string("template ") + c.name + ", shapeSource.shape: " + c.told),
                  std::string::npos)
            << errors.texts()[0];
}
