/*
 * Reads a component template's property values from XML, writes them back, applies the set ones
 * onto a component, and reports values that fail to read. parse reads each property's element in
 * definition order. A refused value becomes an UnreadValue naming the template, component,
 * property, quoted text and source line. That value is either collected by the innermost live
 * UnreadValues or reported at once with the file's path. UnreadValues objects nest as a stack
 * through s_unreadValues and m_outer, so they must be destroyed in the reverse order of their
 * construction.
 */
#include "core/CoTempl.h"

#include "core/Component.h"
#include "core/ComponentDef.h"
#include "core/GoTempl.h"
#include "core/PropertyValues.h"
#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/TemplDoc.h"
#include "fs/fileSystem.h"

#include <tinyxml.h>

namespace {

// Holds the innermost live UnreadValues, or null when parse must report at once.
UnreadValues* s_unreadValues = nullptr;

// The template a component element belongs to, by the names of its "go" elements ("ship.hull").
std::string templNameOf(const TiXmlElement* componentElement)
{
    std::string name;
    // Names are prepended as the walk climbs, so the outermost go comes first. A nameless go shows
    // as "(unnamed)", and the first ancestor that is not a "go" element ends the walk.
    for (const TiXmlNode* n = componentElement ? componentElement->Parent() : nullptr; n; n = n->Parent()) {
        const TiXmlElement* go = n->ToElement();
        if (!go || go->ValueStr() != "go")
            break;
        const char* own = go->Attribute("name");
        name = std::string(own && *own ? own : "(unnamed)") + (name.empty() ? "" : "." + name);
    }
    return name.empty() ? "(none)" : name;
}

// The text of a property element as a report quotes it: its text, or for a value made of
// child elements (a transform, a map) those elements as they are written.
std::string valueTextOf(const TiXmlElement* e)
{
    const std::string text = elementText(e);
    // Child elements are printed only when there is no text and there are children. Printing with
    // no indent or line break keeps the quote on one line.
    if (!text.empty() || !e->FirstChildElement())
        return text;
    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("");
    for (const TiXmlNode* child = e->FirstChild(); child; child = child->NextSibling())
        child->Accept(&printer);
    return printer.CStr();
}

// A text as a report quotes it: damaged data may hold anything.
std::string quoted(const std::string& text)
{
    constexpr size_t kShown = 40;
    std::string shown;
    for (char c : text.substr(0, kShown))
        shown += (static_cast<unsigned char>(c) < 32 || c == 127) ? '?' : c;
    return "\"" + shown + (text.size() > kShown ? "...\"" : "\"");
}

// The first element at or below e whose own text holds the text, or null.
const TiXmlElement* findHolder(const TiXmlElement* e, const std::string& text)
{
    for (const TiXmlNode* child = e->FirstChild(); child; child = child->NextSibling()) {
        // The search is depth-first in document order: an element whose own text child holds the
        // text is returned before its child elements are searched.
        if (const TiXmlText* t = child->ToText(); t && t->ValueStr().find(text) != std::string::npos)
            return e;
        if (const TiXmlElement* c = child->ToElement())
            if (const TiXmlElement* found = findHolder(c, text))
                return found;
    }
    return nullptr;
}

// The element holding a refused number: the one a modder mends.
const TiXmlElement* holderOf(const TiXmlElement* e, const std::string& text)
{
    // An empty text would match any text node, so the search is skipped and e itself is the
    // holder.
    const TiXmlElement* found = text.empty() ? nullptr : findHolder(e, text);
    return found ? found : e;
}

// What a refused number is, in a modder's words: by the element that holds it and the property.
std::string plainWhat(const std::string& property, const TiXmlElement* holder, const TiXmlElement* propertyElement)
{
    const std::string name = holder->ValueStr();
    if (name == "translate")
        return "a position";
    if (name == "rotate")
        return "an angle";
    if (name == "scale")
        return "a scale";
    // A holder other than the property element means the number sat in a nested element of the
    // shape.
    if (property == "shape" && holder != propertyElement) {
        if (name == "radius")
            return "the radius of a shape";
        if (name == "center")
            return "the centre of a shape";
        if (name == "entry")
            return "a point of a shape";
        return "the " + name + " of a shape";
    }
    if (holder != propertyElement && (name == "entry" || name == "val"))
        return "an entry of the " + property;
    return "the " + property;
}

} // namespace

const char* const kUnreadValuesOutcome =
    "A level built with them cannot be played (you stay on the level select); anywhere else each of them is left to "
    "its default.";

std::string UnreadValue::line() const
{
    return formatString("template %s, %s.%s: %s %s%s", templ, component, property, quoted(text), why,
                        restStands ? std::string("; the rest of it stands") : std::string());
}

std::string UnreadValue::playerLine() const
{
    // A line number of 0 or less leaves out the "line N: " prefix.
    const std::string where = lineNumber > 0 ? formatString("line %d: ", lineNumber) : std::string();
    return formatString("%s%s, %s, %s", where, what, quoted(text), why);
}

// Pushes this collector: parse sends refused values to the most recently made one, and the
// destructor restores the one it shadowed.
UnreadValues::UnreadValues() : m_outer(s_unreadValues)
{
    s_unreadValues = this;
}

UnreadValues::~UnreadValues()
{
    s_unreadValues = m_outer;
}

CoTemplProps::CoTemplProps(const ComponentDef* def) : m_def(def)
{
    for (const auto& prop : def->propertiesInOrder())
        m_values.push_back(prop->makeValue());
}

CoTemplProps::~CoTemplProps() = default;

void CoTemplProps::parse(const TiXmlElement* element)
{
    m_inDocument = true;
    const auto& props = m_def->propertiesInOrder();
    for (size_t i = 0; i < props.size(); ++i) {
        // Only the first element with the property's name is read. A property without an element
        // keeps its value and m_set as they were.
        const TiXmlElement* e = element->FirstChildElement(props[i]->m_name.c_str());
        if (!e)
            continue;
        RefusedNumber refused;
        const bool read = m_values[i]->read(e);
        const bool restStands = m_values[i]->keepsWhatItRead();
        // A value that failed but kept part of what it read still counts as set, so write emits it
        // and instantiate applies it. restStands then adds "the rest of it stands" to the report
        // line.
        m_values[i]->m_set = read || restStands;
        if (read)
            continue;
        m_refusedValue = true;
        // When refused holds a reason after the read, its text and reason are quoted. Otherwise
        // the element's whole text is quoted with "is not a number".
        UnreadValue value{templNameOf(element), element->ValueStr(), props[i]->m_name,
                          refused.m_why ? refused.m_text : valueTextOf(e),
                          refused.m_why ? refused.m_why : "is not a number", restStands, 0, std::string()};
        const TiXmlElement* holder = holderOf(e, refused.m_why ? refused.m_text : std::string());
        // The line comes from the element that held the refused text, or from the property element
        // when that text was not found.
        value.lineNumber = holder->Row();
        value.what = plainWhat(props[i]->m_name, holder, e);
        // A live collector takes the value instead of an immediate report, and parse goes on to
        // the next property.
        if (s_unreadValues) {
            s_unreadValues->m_values.push_back(std::move(value));
            continue;
        }
        // The path comes from the document that owns the element. An element without one is
        // reported as "(none)".
        const TemplDoc* doc = TemplDoc::of(const_cast<TiXmlElement*>(element));
        // The developer-facing line, with template and component names, goes into the error
        // context, while the message itself uses the player line.
        ErrorContext context(value.line() + "\n");
        reportError(formatString("The template file %s holds numbers the game cannot use:\n%s.\n%s",
                                 doc ? fs::osPath(doc->ValueStr()) : std::string("(none)"), value.playerLine(),
                                 kUnreadValuesOutcome));
    }
}

void CoTemplProps::write(TiXmlElement* element) const
{
    const auto& props = m_def->propertiesInOrder();
    for (size_t i = 0; i < props.size(); ++i) {
        const char* name = props[i]->m_name.c_str();
        TiXmlElement* e = element->FirstChildElement(name);
        // An existing element is cleared before writing, and an unset property's element is
        // removed, so the XML ends up matching m_set exactly.
        if (m_values[i]->m_set) {
            if (!e)
                e = element->LinkEndChild(new TiXmlElement(name))->ToElement();
            e->Clear();
            m_values[i]->write(e);
        } else if (e) {
            element->RemoveChild(e);
        }
    }
}

PropertyValue* CoTemplProps::property(const std::string& name)
{
    const PropertyDef* prop = m_def->findProperty(name);
    // m_index indexes m_values, which the constructor filled in propertiesInOrder order, so the
    // two orders must agree.
    return prop ? m_values[size_t(prop->m_index)].get() : nullptr;
}

const PropertyValue* CoTemplProps::property(const std::string& name) const
{
    // The const overload reuses the same lookup and only reads through it.
    return const_cast<CoTemplProps*>(this)->property(name);
}

bool CoTemplProps::isSet(const std::string& name) const
{
    const PropertyValue* v = property(name);
    return v && v->m_set;
}

bool CoTemplProps::isSetInherited(const std::string& name) const
{
    if (isSet(name))
        return true;
    if (!m_goTempl)
        return false;
    // The collected list already holds every template up the inheritance, so each one's own flag
    // answers; asking each for its inheritance again would only walk the same templates (and a
    // cycle for ever).
    std::vector<CoTempl*> inherited;
    m_goTempl->collectCoTempls<CoTempl>(m_def->m_name, inherited);
    for (CoTempl* t : inherited)
        if (t->isSet(name))
            return true;
    return false;
}

StrongPtr<Component> CoTemplProps::instantiate(Component* existing) const
{
    // With an existing component, values are applied over its current state; otherwise a fresh
    // component comes from the definition. A null from createComponent is returned as it is.
    StrongPtr<Component> target = existing ? StrongPtr<Component>(existing) : m_def->createComponent();
    if (!target)
        return target;
    // Unset values are skipped, so the target keeps its own value for those properties.
    for (const auto& v : m_values)
        if (v->m_set)
            v->apply(target.get());
    return target;
}
