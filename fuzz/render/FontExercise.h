#pragma once
// What the font fuzzer does with one input (a font file); the unit tests replay saved inputs
// through it. The face loader opens the file through the file system and says why it cannot be
// used (from the font library and, for a file it cannot open, the file's first bytes); a face it
// can use is rendered into glyph atlases, plain and outlined, whose glyphs lie inside the atlas.
#include "base/FileKind.h"
#include "fs/File.h"
#include "fs/OpenOpts.h"
#include "fs/fileSystem.h"
#include "render/FontFace.h"
#include "render/FontKey.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

inline void checkFont(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "font exercise: %s\n", what);
        std::abort();
    }
}

inline void checkAtlas(const FontFace::Atlas& atlas)
{
    checkFont(atlas.side >= 1 && atlas.pixels.size() == size_t(atlas.side) * size_t(atlas.side) * 4, "atlas size");
    checkFont(atlas.glyphs.size() == size_t(kFontGlyphCount), "glyph count");
    for (const Glyph& g : atlas.glyphs) {
        if (!g.valid)
            continue;
        checkFont(g.width >= 0 && g.height >= 0 && g.u >= 0 && g.v >= 0 && g.u + g.width <= float(atlas.side) &&
                      g.v + g.height <= float(atlas.side),
                  "a glyph outside its atlas");
    }
}

// installDir is the install folder of the mounted tree: the file goes to its "/assets/fz".
inline void exerciseFontFile(const uint8_t* data, size_t size, const std::string& installDir)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = std::filesystem::path(installDir) / "data/assets/fz/font.ttf";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    fs::OpenOpts opts("/assets/fz/font.ttf");
    opts.m_reportErrors = false;
    StrongPtr<fs::File> opened = opts.open();
    checkFont(bool(opened), "the written file does not open");
    StrongPtr<FontFace> face = FontFace::load(opened);
    checkFont(face->m_bytes == bytes, "the face holds other bytes than the file's");
    const std::string why = face->unusableReason();
    checkFont(face->m_face || !why.empty(), "a face the library cannot open, without a reason");
    if (!face->m_face) {
        const FileKind* kind = fileKindOf(bytes);
        if (kind && !kind->font)
            checkFont(why.find(kind->what) != std::string::npos, "another kind of file, not named");
    }
    if (why.empty()) {
        FontKey plain;
        plain.size = 9;
        checkAtlas(face->renderAtlas(plain, 1.0f));
        FontKey outlined;
        outlined.size = 7;
        outlined.antialiased = false;
        outlined.colored = true;
        outlined.outlineSize = 1.5f;
        checkAtlas(face->renderAtlas(outlined, 1.0f));
    }
    // Faces of the game live until it ends; this one goes with its input.
    if (face->m_face)
        FT_Done_Face(face->m_face);
    face->m_face = nullptr;
}

} // namespace fuzz
