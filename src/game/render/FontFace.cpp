#include "render/FontFace.h"

#include "fs/File.h"
#include "fs/OpenOpts.h"
#include "fs/fileSystem.h"
#include "base/ErrorReport.h"
#include "base/FileKind.h"
#include "base/Format.h"
#include "platform/Screen.h"
#include "render/Font.h"
#include "render/GlyphAtlas.h"
#include "render/RenderManager.h"
#include "render/TextLayout.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

std::map<std::string, StrongPtr<FontFace>>& registry()
{
    static std::map<std::string, StrongPtr<FontFace>> faces;
    return faces;
}

// Made with the first face and never released.
FT_Library g_library = nullptr;

// NaN sorts after every number and equal to itself, so that a NaN read from a template cannot
// break the cache's ordering.
bool floatLess(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return !std::isnan(a) && std::isnan(b);
    return a < b;
}

// -1, 0 or 1 for the first channel that differs.
int compareColor(const Vec4& a, const Vec4& b)
{
    for (int i = 0; i < 4; ++i) {
        if (floatLess(a.m[i], b.m[i]))
            return -1;
        if (floatLess(b.m[i], a.m[i]))
            return 1;
    }
    return 0;
}

// Colour channels as bytes for the glyph images.
void rgbBytes(const Vec4& c, uint8_t out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = colorByte(c.m[i]);
}

// The bitmap of a glyph converted with FT_Glyph_To_Bitmap; empty when the conversion failed.
CoverageBitmap coverageOf(FT_Glyph glyph, bool mono, int& left, int& top)
{
    CoverageBitmap b;
    left = top = 0;
    if (!glyph || glyph->format != FT_GLYPH_FORMAT_BITMAP)
        return b;
    auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
    b.buffer = bg->bitmap.buffer;
    b.width = int(bg->bitmap.width);
    b.rows = int(bg->bitmap.rows);
    b.pitch = bg->bitmap.pitch;
    b.mono = mono;
    if (!b.buffer)
        b.width = b.rows = 0;
    left = bg->left;
    top = bg->top;
    return b;
}

// A glyph drawn more than this many times the font's size across or high is damaged: no letter
// comes near it, and its images would cost the square of its size (a face whose units make every
// glyph hundreds of ems could fill memory with one atlas).
constexpr int kMaxGlyphEms = 4;

// Whether the outline just loaded into the face's glyph slot is larger than a glyph may be.
bool glyphTooLarge(FT_Face face)
{
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    const double em = std::max<double>(1, std::max(face->size->metrics.x_ppem, face->size->metrics.y_ppem));
    const double limit = kMaxGlyphEms * em * 64;
    return double(box.xMax) - double(box.xMin) > limit || double(box.yMax) - double(box.yMin) > limit;
}

// Text is rendered at the window's pixel scale: every font is rendered again for a new one.
const bool s_screenListenerAdded = [] {
    addScreenSizeListener([] {
        FontFace::releaseAllTextures();
        FontFace::rebuildAll();
    });
    return true;
}();

} // namespace

bool operator<(const FontKey& a, const FontKey& b)
{
    if (a.size != b.size)
        return a.size < b.size;
    if (a.antialiased != b.antialiased)
        return !a.antialiased;
    if (a.colored != b.colored)
        return !a.colored;
    if (!a.colored)
        return false;
    if (int c = compareColor(a.fillColor, b.fillColor))
        return c < 0;
    if (int c = compareColor(a.outlineColor, b.outlineColor))
        return c < 0;
    return floatLess(a.outlineSize, b.outlineSize);
}

const std::vector<unsigned>& fontCharacterSet()
{
    static const std::vector<unsigned> set = [] {
        std::vector<unsigned> s;
        for (unsigned c = 0; c <= 255; ++c)
            s.push_back(c);
        s.push_back(338);
        s.push_back(339);
        return s;
    }();
    return set;
}

const std::map<std::string, StrongPtr<FontFace>>& fontFaces()
{
    return registry();
}

FontFace::~FontFace()
{
    // Faces live until the process ends; FreeType's memory goes with it.
}

FontFace* FontFace::find(const std::string& name)
{
    ErrorContext context(formatString("FontFace::find %s\n", name));
    auto it = registry().find(name);
    if (it != registry().end())
        return it->second->m_fallback ? it->second->m_fallback : it->second.get();
    fs::OpenOpts opts("assets" + name);
    opts.m_reportErrors = false;
    StrongPtr<fs::File> file = opts.open();
    StrongPtr<FontFace> face = file ? load(file) : StrongPtr<FontFace>(new FontFace());
    face->m_name = name;
    registry()[name] = face;
    const std::string why = file ? face->unusableReason() : std::string("it is missing or cannot be opened");
    if (why.empty())
        return face.get();
    // Every text of the face looks it up: the file is told once, and its text is drawn in the
    // game's own font rather than left out (unless that is the font that failed).
    FontFace* fallback = name != kShippedFontFace ? find(kShippedFontFace) : nullptr;
    if (fallback && !fallback->m_face)
        fallback = nullptr;
    face->m_fallback = fallback;
    reportError(formatString("The font file %s cannot be used: %s. %s", fs::osPath("/assets" + name), why,
                             fallback ? "Its text is drawn in the game's own font instead."
                                      : "The game goes on without the text drawn in this font."));
    return fallback ? fallback : face.get();
}

std::string FontFace::unusableReason() const
{
    if (!m_face) {
        if (m_bytes.empty())
            return "the file is empty";
        // The library's error does not tell a cut font from another kind of file: the first bytes do.
        const FileKind* kind = fileKindOf(m_bytes);
        if (kind && kind->font)
            return "it is damaged or cut short";
        if (kind)
            return formatString("it is %s, not a font", kind->what);
        return "it is not a font file (it is in no format the font library reads)";
    }
    if (!FT_IS_SCALABLE(m_face))
        return "it holds only bitmaps of fixed sizes, so it cannot be sized";
    if (FT_Set_Char_Size(m_face, 16 * 64, 16 * 64, 96, 96) != 0)
        return "it cannot be sized";
    std::string missing, damaged, huge;
    for (char c : std::string(kFontNeededCharacters)) {
        FT_UInt index = FT_Get_Char_Index(m_face, FT_ULong(c));
        if (index == 0)
            missing += c;
        else if (FT_Load_Glyph(m_face, index, FT_LOAD_NO_BITMAP) != 0 || m_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            damaged += c;
        else if (glyphTooLarge(m_face))
            huge += c;
    }
    auto sample = [](const std::string& chars) {
        return chars.size() > 12 ? chars.substr(0, 12) + "..." : chars;
    };
    if (!missing.empty())
        return formatString("it lacks the glyphs of %d of the letters, digits and marks the game's text needs (%s)",
                            int(missing.size()), sample(missing));
    if (!damaged.empty())
        return formatString("it is damaged: the glyphs of %d characters cannot be read (%s)", int(damaged.size()),
                            sample(damaged));
    if (!huge.empty())
        return formatString("it is damaged: the glyphs of %d characters are more than %d times as large as the "
                            "font's size (%s)",
                            int(huge.size()), kMaxGlyphEms, sample(huge));
    return {};
}

StrongPtr<FontFace> FontFace::load(const StrongPtr<fs::File>& file)
{
    if (!g_library) {
        FT_Error error = FT_Init_FreeType(&g_library);
        ZIB_ASSERT(!error);
        if (error)
            g_library = nullptr;
    }
    StrongPtr<FontFace> face(new FontFace());
    int size = file ? std::max(file->size(), 0) : 0;
    face->m_bytes.resize(size_t(size));
    if (size > 0)
        face->m_bytes.resize(size_t(std::max(file->read(face->m_bytes.data(), size), 0)));
    FT_Face ftFace = nullptr;
    FT_Error error = g_library ? FT_New_Memory_Face(g_library, reinterpret_cast<const FT_Byte*>(face->m_bytes.data()),
                                                    FT_Long(face->m_bytes.size()), 0, &ftFace)
                               : FT_Err_Invalid_Library_Handle;
    // A face that cannot be opened stays empty: its fonts have no glyphs. The finder tells why.
    face->m_loadError = error;
    face->m_face = error ? nullptr : ftFace;
    return face;
}

StrongPtr<Font> FontFace::getFont(const FontKey& key)
{
    auto it = m_fonts.find(key);
    if (it != m_fonts.end())
        return it->second;
    StrongPtr<Font> font(new Font());
    buildFont(font.get(), key);
    m_fonts[key] = font;
    return font;
}

const FontKey* FontFace::keyOf(const Font* font) const
{
    for (const auto& [key, f] : m_fonts)
        if (f.get() == font)
            return &key;
    return nullptr;
}

FontFace::Atlas FontFace::renderAtlas(const FontKey& key, float scale)
{
    Atlas atlas;
    atlas.glyphs.assign(kFontGlyphCount, Glyph{});
    if (!m_face) {
        atlas.pixels.assign(4, 0);
        return atlas;
    }

    // The size in pixels the text will have on screen: never 0, which FreeType cannot render,
    // and never so large that a single glyph could not fit the largest atlas.
    float scaled = std::ceil(float(key.size) * scale);
    int pixels = scaled >= 1.0f ? int(std::min(scaled, float(kMaxAtlasSide / 4))) : 1;
    // A face that cannot be sized was told when it was found (and its text went to the game's
    // own font); what fails here for one glyph is left out of the atlas.
    FT_Error error = FT_Set_Char_Size(m_face, pixels * 64, pixels * 64, 96, 96);
    if (error) {
        atlas.pixels.assign(4, 0);
        return atlas;
    }
    const FT_Pos sizeAscender = m_face->size->metrics.ascender;
    atlas.ascender = int(sizeAscender / 64);

    uint8_t fillRgb[3], outlineRgb[3];
    rgbBytes(key.fillColor, fillRgb);
    rgbBytes(key.outlineColor, outlineRgb);
    const bool mono = !key.antialiased;
    const FT_Render_Mode mode = mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
    const FT_Int32 loadFlags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : 0);

    FT_Stroker stroker = nullptr;
    FT_Stroker_New(g_library, &stroker);
    if (stroker) {
        float radius = key.outlineSize * 64.0f;
        FT_Fixed r = radius > -1e9f && radius < 1e9f ? FT_Fixed(radius) : 0;
        FT_Stroker_Set(stroker, r, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    }

    std::vector<std::vector<uint8_t>> images(kFontGlyphCount);
    float outlineExtra = std::ceil(key.outlineSize);
    if (!(outlineExtra > -1e9f && outlineExtra < 1e9f))
        outlineExtra = 0;
    for (unsigned c : fontCharacterSet()) {
        Glyph& g = atlas.glyphs[c];
        FT_UInt index = FT_Get_Char_Index(m_face, c);
        error = FT_Load_Glyph(m_face, index, loadFlags);
        if (error)
            continue;
        FT_GlyphSlot slot = m_face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE || glyphTooLarge(m_face))
            continue;

        // The fill.
        FT_Glyph fillGlyph = nullptr;
        error = FT_Get_Glyph(slot, &fillGlyph);
        if (error)
            continue;
        FT_Glyph_To_Bitmap(&fillGlyph, mode, nullptr, 1);
        int l1, t1;
        CoverageBitmap fill = coverageOf(fillGlyph, mono, l1, t1);
        // The pen-relative place of the image comes from the metrics alone. FreeType since 2.9.1
        // presets the slot's bitmap_left and bitmap_top on load (before, they were 0 here), and
        // adding them again would move every glyph off the baseline by its own height.
        const FT_Glyph_Metrics& metrics = slot->metrics;
        const int xBase = int(metrics.horiBearingX / 64);
        const int yBase = int((sizeAscender - metrics.horiBearingY) / 64);
        const int advance = int(metrics.horiAdvance / 64);
        atlas.lineAdvance = std::max(atlas.lineAdvance, float(yBase + fill.rows));
        std::vector<uint8_t> fillPixels = fillImage(fill, fillRgb);
        const int w1 = fill.width, h1 = fill.rows;
        FT_Done_Glyph(fillGlyph);

        // The outline: the outside border stroked at the outline radius, under the fill.
        FT_Glyph outlineGlyph = nullptr;
        error = FT_Get_Glyph(slot, &outlineGlyph);
        if (error)
            continue;
        if (stroker)
            FT_Glyph_StrokeBorder(&outlineGlyph, stroker, 0, 1);
        FT_Glyph_To_Bitmap(&outlineGlyph, mode, nullptr, 1);
        int l2, t2;
        CoverageBitmap outline = coverageOf(outlineGlyph, mono, l2, t2);

        g.valid = true;
        g.width = float(outline.width);
        g.height = float(outline.rows);
        g.xOffset = float(xBase + l2 - l1);
        g.yOffset = float(yBase + t1 - t2);
        g.advance = float(int(outlineExtra + float(advance)));
        atlas.lineAdvance = std::max(atlas.lineAdvance, g.yOffset + g.height);
        images[c] = compositeGlyph(outline, outlineRgb, fillPixels, w1, h1, l2 - l1, t1 - t2);
        FT_Done_Glyph(outlineGlyph);
    }
    if (stroker)
        FT_Stroker_Done(stroker);

    atlas.side = packGlyphAtlas(atlas.glyphs);
    atlas.pixels.assign(size_t(atlas.side) * size_t(atlas.side) * 4, 0);
    for (unsigned c : fontCharacterSet()) {
        const Glyph& g = atlas.glyphs[c];
        if (g.valid)
            blitGlyph(atlas.pixels, atlas.side, images[c], int(g.width), int(g.height), int(g.u), int(g.v));
    }
    return atlas;
}

void FontFace::buildFont(Font* font, const FontKey& key)
{
    Atlas atlas = renderAtlas(key, std::min(screenScale.x(), screenScale.y()));
    font->m_glyphs = std::move(atlas.glyphs);
    font->m_atlasSize = atlas.side;
    font->m_lineAdvance = atlas.lineAdvance;
    font->m_ascender = atlas.ascender;

    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (RenderManager* rm = renderManager())
        rm->bindTexture(texture);
    else
        glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, atlas.side, atlas.side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 atlas.pixels.data());
    font->m_texture = texture;
    font->m_face = this;
}

void FontFace::releaseAllTextures()
{
    RenderManager* rm = renderManager();
    for (auto& [name, face] : registry())
        for (auto& [key, font] : face->m_fonts) {
            GLuint texture = font->m_texture;
            glDeleteTextures(1, &texture);
            // GL unbinds a deleted texture and hands its name out again: a stale record would
            // skip the bind of the rebuilt atlas and upload it into texture 0.
            if (rm && rm->m_boundTexture == texture)
                rm->m_boundTexture = 0;
            font->m_texture = 0;
        }
}

void FontFace::rebuildAll()
{
    for (auto& [name, face] : registry())
        for (auto& [key, font] : face->m_fonts)
            face->buildFont(font.get(), key);
}

Vec2 FontFace::measure(const Font& font, const std::string& text, bool includeAdvance)
{
    return measureText(font, text, includeAdvance, screenScaleInv.x());
}

int FontFace::draw(float depth, const Font& font, const Mat3& transform, const Vec4& color, const std::string& text,
                   const Rect& clip, int xAlign, int yAlign)
{
    // Laid out again on every draw; the list keeps its storage from frame to frame.
    static std::vector<TextQuad> quads;
    layoutText(font, text, clip, xAlign, yAlign, color, TextScale{screenScale.x(), screenScaleInv.x()}, quads);

    RenderManager* rm = renderManager();
    const int numVertices = int(quads.size()) * 4;
    DrawCommand& batch = rm->getBatch(font.m_texture, false, false, numVertices);
    int base = 0;
    MainVertex* v = rm->appendVertices(numVertices, &base);
    if (!v)
        return 0;

    Mat4 depthShift = Mat4::identity();
    depthShift(2, 3) = depth;
    const Mat4 t = rm->m_projection * rm->topMatrix() * depthShift * Mat4::fromAffine2D(transform);
    for (const TextQuad& q : quads) {
        const float corners[4][4] = {
            {q.x0, q.y0, q.u0, q.v0}, {q.x1, q.y0, q.u1, q.v0}, {q.x1, q.y1, q.u1, q.v1}, {q.x0, q.y1, q.u0, q.v1}};
        for (const auto& corner : corners) {
            const Vec3 p = t.transformPoint(Vec3(corner[0], corner[1], 0));
            v->x = p.x();
            v->y = p.y();
            v->z = p.z();
            std::memcpy(v->colorScale, q.color, 4);
            std::memset(v->colorAdd, 0, 4);
            v->u = corner[2];
            v->v = corner[3];
            ++v;
        }
    }
    for (size_t k = 0; k < quads.size(); ++k)
        rm->appendQuadIndices(batch, base + int(k) * 4);
    return int(quads.size()) * 6;
}

Font* findFont(const std::string& faceName, int size, bool antialiased, bool colored, const Vec4& fillColor,
               const Vec4& outlineColor, float outlineSize)
{
    FontFace* face = FontFace::find(faceName);
    if (!face)
        return nullptr;
    FontKey key;
    key.size = size;
    key.antialiased = antialiased;
    key.colored = colored;
    key.fillColor = fillColor;
    key.outlineColor = outlineColor;
    key.outlineSize = outlineSize;
    return face->getFont(key).get();
}
