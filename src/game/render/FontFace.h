#pragma once
#include "base/Matrix.h"
#include "base/Rect.h"
#include "base/RefCounted.h"
#include "render/FontKey.h"
#include "render/Glyph.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fs {
class File;
}
class Font;
struct FT_FaceRec_;

// One font file opened with FreeType, found by name and kept, with its font cache. Faces and
// their fonts live until the process ends; every font is rendered at the window's pixel scale and
// rendered again whenever that changes.
class FontFace : public RefCounted {
public:
    ~FontFace() override;

    // The registered face of that name, loaded from "assets" + name on the first request. A file
    // that cannot be used (missing, unreadable, damaged, not sizable, or lacking the glyphs the
    // game's text needs) is reported once, by its path and the reason, and its name then gives
    // the game's own face; only when that one fails too is the face empty, drawing nothing.
    static FontFace* find(const std::string& name);
    // Why the loaded face cannot draw the game's text (also when the glyphs it needs are damaged
    // or far larger than the font's size); empty when it can.
    std::string unusableReason() const;
    // Reads the whole file and opens it as a FreeType face.
    static StrongPtr<FontFace> load(const StrongPtr<fs::File>& file);

    // The cached font of the key, built on a miss.
    StrongPtr<Font> getFont(const FontKey& key);
    // Renders every character of the character set at the current screen scale and makes the
    // atlas texture.
    void buildFont(Font* font, const FontKey& key);
    // The key a font of this face's cache was made for; null for a font it does not hold.
    const FontKey* keyOf(const Font* font) const;

    // What a build makes before anything reaches GL.
    struct Atlas {
        std::vector<Glyph> glyphs;
        int side = 1;
        // side x side RGBA, first row at the top.
        std::vector<uint8_t> pixels;
        float lineAdvance = 0;
        int ascender = 0;
    };
    // Renders the glyphs and packs the atlas for a screen scale (window pixels per design unit).
    Atlas renderAtlas(const FontKey& key, float screenScale);

    // Deletes the atlas texture of every font of every face (the screen scale is changing).
    static void releaseAllTextures();
    // Builds every font of every face again with its own key.
    static void rebuildAll();

    // Text measuring and drawing with a font (Font::measure and Font::draw call these).
    static Vec2 measure(const Font& font, const std::string& text, bool includeAdvance);
    static int draw(float depth, const Font& font, const Mat3& transform, const Vec4& color, const std::string& text,
                    const Rect& clip, int xAlign, int yAlign);

    std::map<FontKey, StrongPtr<Font>> m_fonts;
    FT_FaceRec_* m_face = nullptr;
    std::string m_name;
    // FreeType reads the face from these bytes for as long as it is open.
    std::string m_bytes;
    // What opening the face gave (0 when it opened).
    int m_loadError = 0;
    // The face that draws this one's text when this file cannot be used.
    FontFace* m_fallback = nullptr;
};

// The face of the name, then its font for the key made of the other arguments.
Font* findFont(const std::string& faceName, int size, bool antialiased, bool colored, const Vec4& fillColor,
               const Vec4& outlineColor, float outlineSize);

// The game's own face, which draws the text of a face that cannot be used.
inline const char* const kShippedFontFace = "/fonts/DejaVuSans.ttf";
// The characters every face must have: the letters, digits and marks of the game's text.
inline const char* const kFontNeededCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,:;!?'()-";

// The code points every font renders: 0 to 255, then 338 and 339.
const std::vector<unsigned>& fontCharacterSet();
// The glyph list of a built font is this long (the largest code point of the set plus one).
constexpr int kFontGlyphCount = 340;

// Every registered face by name.
const std::map<std::string, StrongPtr<FontFace>>& fontFaces();
