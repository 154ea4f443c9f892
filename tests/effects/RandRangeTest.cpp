/*
 * Tests reading and writing RandRange values through TinyXML, and drawing from them. The parse
 * helper starts from a range of 7 to 7, and no expected bound is 7, so each form must set both
 * bounds itself. Draws go through at(n), with n from 0 to 32767. get() takes its n from os::rand,
 * so seeding the same value twice makes get() match at() of the first number drawn.
 */
#include "effects/RandRange.h"

#include "os/Random.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

namespace {

std::string written(const RandRange<float>& r)
{
    TiXmlElement e("lifetime");
    writeRandRangeValue(r, &e);
    TiXmlPrinter printer;
    // Stream printing leaves out newlines and indentation, so the result compares as one plain
    // string.
    printer.SetStreamPrinting();
    e.Accept(&printer);
    return printer.CStr();
}

RandRange<float> parsed(const std::string& xml)
{
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    // A bound the parser does not set would show as 7 here.
    RandRange<float> r{7, 7};
    parseRandRangeValue(r, doc.RootElement());
    return r;
}

TEST(RandRangeTest, TemplateFormsReadAndWriteBack)
{
    const struct {
        const char* xml;
        float min, max, androidScale;
        const char* back;
    } cases[] = {
        {"<lifetime><min>1</min><max>3</max></lifetime>", 1, 3, 1,
         "<lifetime><min>1.000000</min><max>3.000000</max></lifetime>"},
        {"<lifetime>2<androidScale>0.5</androidScale></lifetime>", 2, 2, 0.5f,
         "<lifetime>2.000000<androidScale>0.500000</androidScale></lifetime>"},
        {"<lifetime><min>2</min><max>2</max></lifetime>", 2, 2, 1, "<lifetime>2.000000</lifetime>"},
        // A lower bound alone is the whole range.
        {"<lifetime><min>4</min></lifetime>", 4, 4, 1, "<lifetime>4.000000</lifetime>"},
        {"<lifetime />", 0, 0, 1, "<lifetime>0.000000</lifetime>"},
    };
    for (const auto& c : cases) {
        RandRange<float> r = parsed(c.xml);
        EXPECT_EQ(r.min, c.min) << c.xml;
        EXPECT_EQ(r.max, c.max) << c.xml;
        EXPECT_EQ(r.androidScale, c.androidScale) << c.xml;
        // Equal bounds write back as the bare value with no min or max children: a range of 2 to 2
        // writes "2.000000".
        EXPECT_EQ(written(r), c.back) << c.xml;
    }
}

TEST(RandRangeTest, ColourRangesBlendAllComponentsWithOneDraw)
{
    TiXmlDocument doc;
    doc.Parse("<color><min>1, 0, 0, 1</min><max>0, 0, 1, 0</max></color>");
    RandRange<Vec4> c;
    parseRandRangeValue(c, doc.RootElement());
    EXPECT_EQ(c.at(0), Vec4(1, 0, 0, 1));
    // at(0) is the lower bound and at(32767) the upper one. 16384 falls about halfway, and one
    // draw sets every component, so red plus blue is exactly 1.
    EXPECT_EQ(c.at(32767), Vec4(0, 0, 1, 0));
    Vec4 half = c.at(16384);
    EXPECT_NEAR(half.m[0], 0.5f, 1e-4);
    EXPECT_NEAR(half.m[2], 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(half.m[0] + half.m[2], 1.0f);
    EXPECT_EQ(c.middle(), Vec4(0.5f, 0, 0.5f, 0.5f));

    TiXmlElement e("color");
    writeRandRangeValue(c, &e);
    ASSERT_NE(e.FirstChildElement("max"), nullptr);
    EXPECT_STREQ(e.FirstChildElement("max")->GetText(), "0.000000, 0.000000, 1.000000, 0.000000");
}

TEST(RandRangeTest, DrawsSpanTheBoundsAndUseTheGameGenerator)
{
    RandRange<float> r{2, 5};
    EXPECT_EQ(r.at(0), 2.0f);
    EXPECT_EQ(r.at(32767), 5.0f);
    os::srand(99);
    const int first = os::rand();
    os::srand(99);
    // Reseeding with 99 makes get() draw the same number that first holds.
    EXPECT_EQ(r.get(), r.at(first));
}

} // namespace
