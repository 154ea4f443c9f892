/*
 * Reads and writes the font property and draws an object's text. parseFontValue finds a font from
 * a face and options, and writeFontValue writes back the key that font was found with. start files
 * the renderable. setText and setVariable only mark the text changed, and draw expands it lazily.
 * It then draws under the placement's full transform or at its position only.
 */
#include "render/CoTextRender.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/PropertyValues.h"
#include "base/ErrorReport.h"
#include "render/FontFace.h"
#include "render/WoGraphical.h"

#include <tinyxml.h>

#include <cfloat>
#include <cstdlib>

void parseFontValue(Font*& out, const TiXmlElement* element)
{
    // Every early return leaves out null, so the property reads as no font.
    out = nullptr;
    const TiXmlElement* face = element ? element->FirstChildElement("face") : nullptr;
    if (!face) {
        reportError("Font needs a face");
        return;
    }
    const TiXmlElement* size = element->FirstChildElement("size");
    const TiXmlElement* antialiased = element->FirstChildElement("antialiased");
    const TiXmlElement* color = element->FirstChildElement("color");
    const TiXmlElement* outlineColor = element->FirstChildElement("outlineColor");
    const TiXmlElement* outlineSize = element->FirstChildElement("outlineSize");

    FontKey key;
    // atoi turns text that is not a number into 0.
    key.size = size ? std::atoi(elementText(size).c_str()) : 12;
    if (antialiased)
        parseBoolValue(key.antialiased, antialiased);
    if (color) {
        parseVec4Value(key.fillColor, color);
        key.colored = true;
    }
    // Neither outline element counts without the other; one alone leaves the font uncoloured by
    // it.
    if (outlineColor && outlineSize) {
        parseVec4Value(key.outlineColor, outlineColor);
        parseFloatValue(key.outlineSize, outlineSize);
        key.colored = true;
    }
    out = findFont(elementText(face), key.size, key.antialiased, key.colored, key.fillColor, key.outlineColor,
                   key.outlineSize);
}

void writeFontValue(const Font* font, TiXmlElement* element)
{
    const FontKey* key = font && font->m_face ? font->m_face->keyOf(font) : nullptr;
    if (!key)
        return;
    appendTextElement(element, "face", font->m_face->m_name);
    appendTextElement(element, "size", formatIntText(key->size));
    appendTextElement(element, "antialiased", key->antialiased ? "true" : "false");
    if (key->colored) {
        // A coloured font writes both colours and the outline size, so reading them back finds the
        // same coloured key.
        for (auto [name, value] : {std::pair{"color", &key->fillColor}, std::pair{"outlineColor", &key->outlineColor}}) {
            auto* child = new TiXmlElement(name);
            writeVec4Value(*value, child);
            element->LinkEndChild(child);
        }
        appendTextElement(element, "outlineSize", formatFloatText(key->outlineSize));
    }
}

std::unique_ptr<TiXmlElement> PropertyTraits<StrongPtr<Font>>::schema()
{
    auto e = std::make_unique<TiXmlElement>("xs:element");
    auto* type = new TiXmlElement("xs:complexType");
    auto* all = new TiXmlElement("xs:all");
    // The schema names only face, size and antialiased, all as strings.
    for (const char* name : {"face", "size", "antialiased"}) {
        auto* child = new TiXmlElement("xs:element");
        child->SetAttribute("type", "xs:string");
        child->SetAttribute("name", name);
        all->LinkEndChild(child);
    }
    type->LinkEndChild(all);
    e->LinkEndChild(type);
    return e;
}

CoTextRender::~CoTextRender() = default;

void CoTextRender::start(int phase)
{
    // A text whose template is missing has no font either: that was reported.
    if (!m_font)
        reportUnlessFollowing(m_owner && m_owner->lacksFollowFromReport(), "CoTextRender needs a font");
    m_renderable.m_owner = m_owner;
    m_renderable.m_draw = [this] { draw(); };
    if (Env* e = env())
        e->getWoGraphical(m_placement ? m_placement->m_spaceName : std::string("default"))->addRenderable(&m_renderable);
}

void CoTextRender::setText(const std::string& text)
{
    m_text = text;
    m_textChanged = true;
}

void CoTextRender::setVariable(const std::string& name, const std::string& value)
{
    m_variables[name] = value;
    m_textChanged = true;
}

void CoTextRender::draw()
{
    Rect clip = Rect::unbounded();
    // A positive wrap width limits x to [0, width]; y stays unbounded.
    if (m_wrapWidth > 0) {
        clip.x0 = 0;
        clip.x1 = m_wrapWidth;
    }
    // The text is expanded before the font check, so the shown text stays current even without a
    // font.
    if (m_textChanged) {
        m_textChanged = false;
        m_shownText = localize(m_text, &m_variables);
    }
    if (!m_font)
        return;
    const Mat3 m = m_placement ? m_placement->parallaxedTransform() : Mat3::identity();
    // Position-only drawing takes just the translation entries of the transform.
    if (m_posOnly)
        m_font->drawAt(m_renderable.m_depth, Vec2(m.m[6], m.m[7]), m_color, m_shownText, clip, m_xAlign, m_yAlign);
    else
        m_font->draw(m_renderable.m_depth, m, m_color, m_shownText, clip, m_xAlign, m_yAlign);
}

HV_DEFINE_COMPONENT(CoTextRender)
{
    requireComponent("placement", &CoTextRender::m_placement);
    addProperty("text", &CoTextRender::setText);
    addProperty("font", &CoTextRender::m_font);
    addProperty("color", &CoTextRender::m_color);
    addProperty("xAlign", &CoTextRender::m_xAlign);
    addProperty("yAlign", &CoTextRender::m_yAlign);
    addProperty("wrapWidth", &CoTextRender::m_wrapWidth);
    addProperty("posOnly", &CoTextRender::m_posOnly);
}
