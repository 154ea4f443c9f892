#pragma once
// A developer's tree in a temporary folder, as the data build sees it: <root>/objects and
// <root>/assets are the sources, <root>/install the install folder (holding "setup.py", so the
// build runs), <root>/code/temp the build folder and <root>/save the user's save folder.
#include "fs/fileSystem.h"

#include <IL/il.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

class DevTree {
public:
    DevTree()
    {
        char tmpl[] = "/tmp/hvDevTreeXXXXXX";
        root = mkdtemp(tmpl);
        install = root / "install";
        std::filesystem::create_directories(install);
        std::filesystem::create_directories(root / "save");
        write(install / "setup.py", "");
    }
    ~DevTree() { std::filesystem::remove_all(root); }
    DevTree(const DevTree&) = delete;
    DevTree& operator=(const DevTree&) = delete;

    void mount() const { fs::initMounts(install.string() + "/", (root / "save").string()); }

    std::filesystem::path assets(const std::string& rel) const { return root / "assets" / rel; }
    std::filesystem::path data(const std::string& rel) const { return install / "data" / rel; }
    std::filesystem::path packs(const std::string& rel) const { return root / "code/temp/spritePackWindows" / rel; }

    static void write(const std::filesystem::path& p, const std::string& bytes)
    {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string read(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Moves a file's time stamp by whole seconds (the file system counts seconds).
    static void shiftTime(const std::filesystem::path& p, int seconds)
    {
        std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) + std::chrono::seconds(seconds));
    }

    std::filesystem::path root, install;
};

// RGBA bytes red, green, blue, alpha as one little-endian word.
inline uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// Writes a PNG whose row 0 is the first row of the pixels. The image library saves an image made
// from pixels bottom row first, so the rows go in reversed.
inline void writePng(const std::filesystem::path& p, int w, int h, const std::vector<uint32_t>& pixels)
{
    std::vector<uint32_t> reversed(pixels.size());
    for (int r = 0; r < h; ++r)
        std::copy(pixels.begin() + r * w, pixels.begin() + (r + 1) * w, reversed.begin() + (h - 1 - r) * w);
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    ilTexImage(ILuint(w), ILuint(h), 1, 4, IL_RGBA, IL_UNSIGNED_BYTE, reversed.data());
    std::vector<uint8_t> bytes(size_t(w) * size_t(h) * 8 + 1024);
    ILuint size = ilSaveL(IL_PNG, bytes.data(), ILuint(bytes.size()));
    ilDeleteImages(1, &image);
    DevTree::write(p, std::string(reinterpret_cast<const char*>(bytes.data()), size));
}

inline void writePng(const std::filesystem::path& p, int w, int h, uint32_t fill)
{
    writePng(p, w, h, std::vector<uint32_t>(size_t(w) * size_t(h), fill));
}

// Decodes a PNG file: its size and pixels, row 0 first.
inline std::vector<uint32_t> readPng(const std::filesystem::path& p, int& w, int& h)
{
    std::string bytes = DevTree::read(p);
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    std::vector<uint32_t> out;
    w = h = 0;
    if (ilLoadL(IL_PNG, bytes.data(), ILuint(bytes.size()))) {
        w = ilGetInteger(IL_IMAGE_WIDTH);
        h = ilGetInteger(IL_IMAGE_HEIGHT);
        out.resize(size_t(w) * size_t(h));
        ilCopyPixels(0, 0, 0, ILuint(w), ILuint(h), 1, IL_RGBA, IL_UNSIGNED_BYTE, out.data());
    }
    ilDeleteImages(1, &image);
    return out;
}
