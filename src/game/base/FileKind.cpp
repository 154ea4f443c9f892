#include "base/FileKind.h"

namespace {

struct Signature {
    const char* start;
    size_t size;
    FileKind kind;
};

const Signature kSignatures[] = {
    {"\x89PNG\r\n\x1a\n", 8, {"a PNG image", true, false}},
    {"\xff\xd8\xff", 3, {"a JPEG image", true, false}},
    {"GIF8", 4, {"a GIF image", true, false}},
    {"BM", 2, {"a BMP image", true, false}},
    {"\x00\x00\x01\x00", 4, {"an icon (ICO)", true, false}},
    {"RIFF", 4, {"a RIFF file (WAVE, WebP or another kind)", false, false}},
    {"\x00\x01\x00\x00", 4, {"a TrueType font", false, true}},
    {"true", 4, {"a TrueType font", false, true}},
    {"OTTO", 4, {"an OpenType font", false, true}},
    {"ttcf", 4, {"a TrueType font collection", false, true}},
    {"wOFF", 4, {"a WOFF font", false, true}},
    {"wOF2", 4, {"a WOFF2 font", false, true}},
    {"STARTFONT", 9, {"a BDF bitmap font", false, true}},
    {"\x01" "fcp", 4, {"a PCF bitmap font", false, true}},
    {"%!PS-AdobeFont", 14, {"a PostScript Type 1 font", false, true}},
};

} // namespace

const FileKind* fileKindOf(const std::string& bytes)
{
    for (const Signature& s : kSignatures)
        if (bytes.compare(0, s.size, s.start, s.size) == 0)
            return &s.kind;
    return nullptr;
}
