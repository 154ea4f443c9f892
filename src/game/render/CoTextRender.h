#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"
#include "platform/Localize.h"
#include "render/Font.h"
#include "render/Renderable.h"

#include <string>

class CoPlacement;

// The "font" value: "face" (a font file below "/assets"; required, else "Font needs a face" is
// reported and there is no font), "size" (12), "antialiased" (true), "color" (fill colour; makes
// the font coloured), "outlineColor" and "outlineSize" (taken only together; they also make it
// coloured). Reading finds the font, so its face is loaded and it is rendered right away.
void parseFontValue(Font*& out, const TiXmlElement* element);
// Writes the children the font was found by: face, size, antialiased, and for a coloured font
// its colours and outline size. Nothing for no font.
void writeFontValue(const Font* font, TiXmlElement* element);

// Templates keep a plain pointer into the face's font cache, which keeps the font for the run.
template <>
struct PropertyTraits<StrongPtr<Font>> {
    using Stored = Font*;
    static void read(Stored& out, const TiXmlElement* e) { parseFontValue(out, e); }
    static void write(const Stored& v, TiXmlElement* e) { writeFontValue(v, e); }
    static StrongPtr<Font> resolve(const Stored& v) { return StrongPtr<Font>(v); }
    static std::unique_ptr<TiXmlElement> schema();
};

// Draws a localised text of its object with a font, at the placement, in the render world of the
// placement's space. The text's "$(name)" keys are expanded with the variables other components
// set, then the strings file; the expansion is redone only when the text or a variable changes.
class CoTextRender : public Component {
    HV_COMPONENT(CoTextRender)
public:
    CoTextRender() = default;
    ~CoTextRender() override;

    // Files the renderable (with no bounds, so it is drawn whenever its object is active).
    void start(int phase) override;

    // Stores the text; the next draw expands it again.
    void setText(const std::string& text);
    // Stores the value of a "$(name)" placeholder; the next draw expands the text again.
    void setVariable(const std::string& name, const std::string& value);
    // The renderable's draw callback.
    void draw();

    CoPlacement* m_placement = nullptr;
    // Unexpanded.
    std::string m_text;
    StrongPtr<Font> m_font;
    Vec4 m_color{1, 1, 1, 1};
    // 0 centre, 1 right, else left; 0 centre, 1 first baseline, else top.
    int m_xAlign = -1;
    int m_yAlign = -1;
    Renderable m_renderable;
    bool m_textChanged = true;
    std::string m_shownText;
    // Lines wrap at this x of text space; 0 or less: no wrapping.
    float m_wrapWidth = 0;
    // Follow the object's position only, never its rotation, scale or mirroring.
    bool m_posOnly = true;
    StringTable m_variables;
};
using CoTemplCoTextRender = CoTemplOf<CoTextRender>;
