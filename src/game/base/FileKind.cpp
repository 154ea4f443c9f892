/*
 * Identifies a file's kind by matching its leading bytes against a table of signatures, scanned in
 * table order, where the first match wins. Each Signature pairs a start sequence with an optional
 * four-byte form at offset 8. fileKindOf returns a pointer to the FileKind stored in the table,
 * which lives for the whole program.
 */
#include "base/FileKind.h"

namespace {

// A kind is known by the bytes at the file's start and, for container formats that share their
// first bytes (RIFF, IFF), by the form named at byte 8.
struct Signature {
    // Read as exactly size bytes, so zero bytes inside the literal count as part of the signature.
    const char* start;
    size_t size;
    // Four bytes expected at offset 8, or null when the start alone decides the kind.
    const char* form;
    FileKind kind;
};

// Order matters: the RIFF entries that name a form come before the RIFF entry without one, so a
// WAVE file matches its own entry and only an unlisted form falls to the general one.
const Signature kSignatures[] = {
    {"\x89PNG\r\n\x1a\n", 8, nullptr, {"a PNG image", true, false, false}},
    {"\xff\xd8\xff", 3, nullptr, {"a JPEG image", true, false, false}},
    {"GIF8", 4, nullptr, {"a GIF image", true, false, false}},
    {"BM", 2, nullptr, {"a BMP image", true, false, false}},
    {"\x00\x00\x01\x00", 4, nullptr, {"an icon (ICO)", true, false, false}},
    {"RIFF", 4, "WAVE", {"a WAVE sound", false, false, true}},
    {"RIFF", 4, "WEBP", {"a WebP image", true, false, false}},
    {"RIFF", 4, "AVI ", {"an AVI video", false, false, false}},
    {"RIFF", 4, nullptr, {"a RIFF file (WAVE, WebP or another kind)", false, false, false}},
    {"RF64", 4, nullptr, {"an RF64 sound (a WAVE file of the 64-bit kind)", false, false, true}},
    {"riff\x2e\x91\xcf\x11", 8, nullptr, {"a Wave64 sound", false, false, true}},
    {"FORM", 4, "AIFF", {"an AIFF sound", false, false, true}},
    {"FORM", 4, "AIFC", {"an AIFF-C sound", false, false, true}},
    {"OggS", 4, nullptr, {"an Ogg file", false, false, true}},
    {"fLaC", 4, nullptr, {"a FLAC sound", false, false, true}},
    {"Creative Voice File\x1a", 20, nullptr, {"a Creative Voice (VOC) sound", false, false, true}},
    {"ID3", 3, nullptr, {"an MP3 sound", false, false, true}},
    {"MThd", 4, nullptr, {"a MIDI file", false, false, true}},
    {".snd", 4, nullptr, {"an AU sound", false, false, true}},
    {"wvpk", 4, nullptr, {"a WavPack sound", false, false, true}},
    {"MAC ", 4, nullptr, {"a Monkey's Audio sound", false, false, true}},
    {"#!AMR", 5, nullptr, {"an AMR sound", false, false, true}},
    {"IMPM", 4, nullptr, {"an Impulse Tracker module", false, false, true}},
    {"Extended Module: ", 17, nullptr, {"an XM module", false, false, true}},
    {"\x00\x01\x00\x00", 4, nullptr, {"a TrueType font", false, true, false}},
    {"true", 4, nullptr, {"a TrueType font", false, true, false}},
    {"OTTO", 4, nullptr, {"an OpenType font", false, true, false}},
    {"ttcf", 4, nullptr, {"a TrueType font collection", false, true, false}},
    {"wOFF", 4, nullptr, {"a WOFF font", false, true, false}},
    {"wOF2", 4, nullptr, {"a WOFF2 font", false, true, false}},
    {"STARTFONT", 9, nullptr, {"a BDF bitmap font", false, true, false}},
    {"\x01" "fcp", 4, nullptr, {"a PCF bitmap font", false, true, false}},
    {"%!PS-AdobeFont", 14, nullptr, {"a PostScript Type 1 font", false, true, false}},
};

} // namespace

const FileKind* fileKindOf(const std::string& bytes)
{
    // A string shorter than a signature compares unequal to it, so short input (an empty string
    // included) never matches; a form entry also needs 12 bytes. For example, 10 bytes starting
    // with RIFF skip the WAVE, WebP and AVI entries and match the general RIFF one.
    for (const Signature& s : kSignatures)
        if (bytes.compare(0, s.size, s.start, s.size) == 0 && (!s.form || (bytes.size() >= 12 && bytes.compare(8, 4, s.form, 4) == 0)))
            return &s.kind;
    return nullptr;
}
