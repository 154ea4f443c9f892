#pragma once
#include <string>

// What a file is, told from its first bytes, for reports on files a loader cannot read: "a JPEG
// image" where a PNG was expected says more than "not a PNG".
struct FileKind {
    // The kind in words, with its article ("a PNG image", "a TrueType font").
    const char* what;
    bool image;
    bool font;
    bool sound;
};

// The kind whose signature the bytes begin with, or null when none is known. MPEG audio (MP3) has
// no signature of its own beyond an ID3 tag; the sound loader tells it from its frames.
const FileKind* fileKindOf(const std::string& bytes);
