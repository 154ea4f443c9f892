#pragma once
#include <string>

// What the XML library's parser would make of a text, found without building anything.
namespace fs {

// How deep elements may nest in any file the game reads: far above what the game's own files
// need (about ten levels), far below what the parser, which recurses once per level, and the
// template reader can take on the stack. The parser also walks up to the document once per
// element it reads, so below this bound its time stays linear in the length of the text.
constexpr int kMaxXmlDepth = 256;
// How many attributes one element may hold: the game's own elements hold at most three. The parser
// looks each new attribute up among those before it, so that an element's time grows with the
// square of its attributes (40,000 in one element took it 12 seconds).
constexpr int kMaxXmlAttributes = 256;

struct XmlScan {
    // The line (from 1) of the first element that lies deeper than kMaxXmlDepth; 0 when none.
    int tooDeepLine = 0;
    // The line of the first element that holds more than kMaxXmlAttributes attributes; 0 when none.
    int crowdedLine = 0;
    // The place where the parser leaves the top level after some markup but before any element
    // (it reads no further when it meets something there that is no markup); line 0 when it does
    // not, or when it meets that first of all.
    int strayLine = 0;
    int strayColumn = 0;
    // The line of the document type declaration whose internal subset ends that way; 0 when the
    // stray text does not follow one.
    int subsetLine = 0;
    // What that subset declares: element, attribute and other declarations only; entities; or
    // entities whose text names other entities of the subset (an expansion that can grow without
    // bound).
    enum class Subset { None, Declarations, Entities, EntityExpansion };
    Subset subset = Subset::None;
};

// Follows the parser over a zero-terminated text whose line ends are line feeds (as the loader
// hands it over), with the parser's own pieces for everything but the nesting of elements, so
// it meets every element the parser would make. Stops where the parser would stop, at the first
// element deeper than the bound, and at the first attribute past the bound of its element.
XmlScan scanXml(const char* text);

// "UTF-16" or "UTF-32" when the bytes of a file are text in that encoding (by its byte-order
// mark, or by the zero bytes around the first character), which the parser cannot read; else
// empty.
std::string wideEncodingOf(const std::string& bytes);

} // namespace fs
