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
    const std::vector<FuzzInput> inputs = fuzzInputs({HV_SHAPE_FUZZ_SEEDS});
    EXPECT_FALSE(inputs.empty());
    for (const FuzzInput& input : inputs) {
        SCOPED_TRACE(input.path.string());
        fuzz::exerciseShape(reinterpret_cast<const uint8_t*>(input.bytes.data()), input.bytes.size());
    }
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
