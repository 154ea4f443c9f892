#pragma once
#include <string>

// What a file is, told from its first bytes, for reports on files a loader cannot read: "a JPEG
// image" where a PNG was expected says more than "not a PNG".
struct FileKind {
    // The kind in words, with its article ("a PNG image", "a TrueType font").
    const char* what;
    bool image;
    bool font;
};

// The kind whose signature the bytes begin with, or null when none is known.
const FileKind* fileKindOf(const std::string& bytes);
