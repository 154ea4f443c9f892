/*
 * Tests CollisionBits, which gives each name a bit in a process-wide registry in order of first
 * use. It also covers how a value read from XML, made of entry and remove lists and a merge flag,
 * is applied to an inherited word, and how such a value is written back. The read helper parses
 * XML text and fills a fresh value from the root element; the tests then apply it or write it.
 * Because the registry is shared by the whole binary, bit numbers depend on the order in which the
 * tests first use names.
 */
#include "core/BitCollection.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace {
// The document lives only for this call; only the CollisionBits value read from its root element
// is returned.
CollisionBits read(const char* xml)
{
    TiXmlDocument doc;
    doc.Parse(xml);
    CollisionBits value;
    CollisionBits::readXml(value, doc.RootElement());
    return value;
}
} // namespace

// The registry is process-wide: this binary's first names are the ones below.
TEST(BitCollection, NamesGetBitsInOrderOfFirstUse)
{
    // "a" is the first name this binary registers, so it gets bit 0; looking it up again returns
    // the same index rather than a new one.
    EXPECT_EQ(CollisionBits::bitIndex("a"), 0);
    EXPECT_EQ(CollisionBits::bitIndex("b"), 1);
    EXPECT_EQ(CollisionBits::bitIndex("a"), 0);
    EXPECT_EQ(CollisionBits::bitMask("b"), 2u);
    // A name that starts with "*" means all 32 bits, whatever follows the star.
    EXPECT_EQ(CollisionBits::bitMask("*"), 0xFFFFFFFFu);
    EXPECT_EQ(CollisionBits::bitMask("*anything"), 0xFFFFFFFFu);
    EXPECT_EQ(CollisionBits::bitName(1), "b");

    ErrorCapture errors;
    // An index with no registered name gives an empty string and reports exactly one error.
    EXPECT_EQ(CollisionBits::bitName(99), "");
    EXPECT_EQ(errors.count(), 1u);

    // 0b101 sets bits 0 and 2; clearing "*" clears every bit, then setting "b" (bit 1) gives 2.
    unsigned word = 0b101;
    CollisionBits::setBit(word, "*", false);
    EXPECT_EQ(word, 0u);
    CollisionBits::setBit(word, "b", true);
    EXPECT_EQ(word, 2u);
}

TEST(BitCollection, MergingValuesEditTheInheritedWord)
{
    unsigned ground = CollisionBits::bitMask("groundPhysical"), ship = CollisionBits::bitMask("shipPhysical"),
             crew = CollisionBits::bitMask("crewLogical"), sensor = CollisionBits::bitMask("shipSensor");
    // With no merge attribute the value replaces the word it is applied to, so applying to 0 gives
    // just the two entries' bits.
    unsigned inherited = CollisionBits::apply(read("<w><entry>groundPhysical</entry><entry>shipPhysical</entry></w>"), 0);
    EXPECT_EQ(inherited, ground | ship);

    // Only "true" or "True" turns merging on, so "yes" replaces the word. For example, the first
    // case starts from ground|ship, removes ship and adds crew, giving ground|crew. A star entry
    // with a removal gives every bit but that one, and empty entry and remove elements add no
    // bits.
    struct Case {
        const char* xml;
        unsigned word;
    } cases[] = {
        {"<w merge=\"true\"><remove>shipPhysical</remove><entry>crewLogical</entry></w>", ground | crew},
        {"<w merge=\"True\"><entry>crewLogical</entry></w>", ground | ship | crew},
        {"<w merge=\"yes\"><entry>crewLogical</entry></w>", crew},
        {"<w><remove>shipPhysical</remove><entry>crewLogical</entry></w>", crew},
        {"<w><entry>*</entry><remove>shipSensor</remove></w>", ~sensor},
        {"<w><entry/><remove></remove></w>", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollisionBits::apply(read(c.xml), inherited), c.word) << c.xml;
}

TEST(BitCollection, WritesEntriesThenRemovesByName)
{
    // Filled by hand: writing emits every entry before any remove, and the merge flag does not
    // appear in the output.
    CollisionBits value;
    value.m_merge = true;
    value.m_add = CollisionBits::bitMask("a") | CollisionBits::bitMask("groundPhysical");
    value.m_remove = CollisionBits::bitMask("b");
    TiXmlElement e("w");
    CollisionBits::writeXml(value, &e);
    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("");
    e.Accept(&printer);
    EXPECT_STREQ(printer.CStr(), "<w><entry>a</entry><entry>groundPhysical</entry><remove>b</remove></w>");
    // Reading the written text back must restore the same add mask.
    EXPECT_EQ(read(printer.CStr()).m_add, value.m_add);
}

// A merge attribute is not written back, and an empty value prints as "<w />"; the bits still
// survive the round trip.
TEST(BitCollection, EveryFormRoundTripsThroughXml)
{
    // Each value is written and read back to the same bits; "*" stays "*" whatever names exist.
    struct Case {
        const char* xml;
        const char* written;
    } cases[] = {
        {"<w><entry>groundPhysical</entry><entry>shipPhysical</entry></w>",
         "<w><entry>groundPhysical</entry><entry>shipPhysical</entry></w>"},
        {"<w merge=\"true\"><remove>shipSensor</remove></w>", "<w><remove>shipSensor</remove></w>"},
        {"<w><entry>*</entry><remove>shipSensor</remove></w>", "<w><entry>*</entry><remove>shipSensor</remove></w>"},
        {"<w><entry>*</entry><remove>*</remove></w>", "<w><entry>*</entry><remove>*</remove></w>"},
        {"<w/>", "<w />"},
    };
    // Each case is written with no indent or line breaks so the printed text can be compared as
    // one string.
    for (const Case& c : cases) {
        CollisionBits value = read(c.xml);
        TiXmlElement e("w");
        CollisionBits::writeXml(value, &e);
        TiXmlPrinter printer;
        printer.SetIndent("");
        printer.SetLineBreak("");
        e.Accept(&printer);
        EXPECT_STREQ(printer.CStr(), c.written) << c.xml;
        CollisionBits back = read(printer.CStr());
        EXPECT_EQ(back.m_add, value.m_add) << c.xml;
        EXPECT_EQ(back.m_remove, value.m_remove) << c.xml;
    }
}
