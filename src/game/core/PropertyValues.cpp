/*
 * Converts property values between the text of template XML elements and their C++ types, and
 * writes them back as text or as child elements. A value's text is the first text child of its
 * element. Numbers are read strictly, as one number with only blanks around it, and a float must
 * also be finite. Each refused number is reported to the innermost live RefusedNumber scope, which
 * keeps only the first refusal. Lists, maps and transforms are built from child "entry",
 * "key"/"val" or step elements, and the write functions produce that same layout.
 */
#include "core/PropertyValues.h"

#include <tinyxml.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Only the first child counts, and only when it is a text node: a null element, an empty element
// or one whose first child is an element all give an empty string.
std::string elementText(const TiXmlElement* element)
{
    if (!element)
        return std::string();
    const TiXmlNode* first = element->FirstChild();
    if (!first)
        return std::string();
    const TiXmlText* text = first->ToText();
    if (!text || !text->Value())
        return std::string();
    return text->Value();
}

// "%f" always prints six decimals, so 0.5f becomes "0.500000"; the buffer is wide enough for the
// largest float in this form.
std::string formatFloatText(float value)
{
    char buf[512];
    std::snprintf(buf, sizeof(buf), "%f", double(value));
    return buf;
}

std::string formatIntText(int value)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%d", value);
    return buf;
}

// LinkEndChild hands the new text node to the element, which then owns it.
static void appendText(TiXmlElement* element, const std::string& text)
{
    element->LinkEndChild(new TiXmlText(text.c_str()));
}

TiXmlElement* appendTextElement(TiXmlElement* parent, const char* name, const std::string& text)
{
    TiXmlElement* child = new TiXmlElement(name);
    appendText(child, text);
    parent->LinkEndChild(child);
    return child;
}

void parseStringValue(std::string& out, const TiXmlElement* element)
{
    out = elementText(element);
}

void writeStringValue(const std::string& value, TiXmlElement* element)
{
    appendText(element, value);
}

// Never fails: only the exact text "true" is true, and "True", " true" or an empty text all read
// as false.
void parseBoolValue(bool& out, const TiXmlElement* element)
{
    out = elementText(element) == "true";
}

void writeBoolValue(bool value, TiXmlElement* element)
{
    appendText(element, value ? "true" : "false");
}

namespace {

bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// A text that is one number and nothing else but blanks around it, read as the C library reads
// numbers. A blank text is the number 0.
bool readNumberText(const char* text, double& out)
{
    // " 2.5 " gives 2.5 and true, "2.5x" gives false because strtod stops at the x, and "abc"
    // gives false because nothing was read at all.
    while (isBlank(*text))
        ++text;
    if (!*text) {
        out = 0;
        return true;
    }
    char* end = nullptr;
    out = std::strtod(text, &end);
    if (end == text)
        return false;
    while (isBlank(*end))
        ++end;
    return *end == '\0';
}

// The innermost live RefusedNumber, or null when none exists, in which case tell does nothing.
RefusedNumber* s_refusedNumber = nullptr;

bool parseFloatChars(const char* text, float& out)
{
    double value = 0;
    // The finiteness check is made after narrowing to float: "1e39" is finite as a double but
    // becomes infinity as a float, so it is refused.
    if (!readNumberText(text, value) || !std::isfinite(float(value)))
        return false;
    out = float(value);
    return true;
}

bool readFloatChars(const char* text, float& out)
{
    if (parseFloatChars(text, out))
        return true;
    RefusedNumber::tell(text, "is not a number");
    return false;
}

} // namespace

// Scopes form a stack through m_outer, so they must end in the reverse order of their creation, as
// stack objects do.
RefusedNumber::RefusedNumber() : m_outer(s_refusedNumber)
{
    s_refusedNumber = this;
}

RefusedNumber::~RefusedNumber()
{
    s_refusedNumber = m_outer;
}

void RefusedNumber::tell(const std::string& text, const char* why)
{
    // Only the first refusal inside a scope is kept; later ones are dropped, and outer scopes
    // never hear of any of them.
    if (s_refusedNumber && !s_refusedNumber->m_why) {
        s_refusedNumber->m_text = text;
        s_refusedNumber->m_why = why;
    }
}

// text is what gets parsed and quoted is what the report shows. A value exactly at
// kMaxWorldCoordinate passes, since only a larger magnitude is refused.
bool readCoordinateText(const std::string& text, float& out, const std::string& quoted)
{
    float v = 0;
    if (!parseFloatChars(text.c_str(), v)) {
        RefusedNumber::tell(quoted, "is not a number");
        return false;
    }
    if (std::fabs(v) > kMaxWorldCoordinate) {
        RefusedNumber::tell(quoted, "lies beyond the world's bounds");
        return false;
    }
    out = v;
    return true;
}

// Returns the comma-separated field that contains position at, with blanks trimmed. For "1, four
// hundred" and at 3, the field starts after the comma at 1 and ends at the end of the text, giving
// "four hundred".
std::string numberFieldAt(const std::string& text, size_t at)
{
    size_t start = text.rfind(',', at);
    start = start == std::string::npos ? 0 : start + 1;
    size_t end = text.find(',', at);
    if (end == std::string::npos)
        end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

bool readIntText(const std::string& text, int& out)
{
    double value = 0;
    // Checking the range through strtod first refuses text strtol would clamp, such as "3e9". The
    // negated form also refuses "nan", which fails both comparisons.
    if (!readNumberText(text.c_str(), value) || !(value >= double(INT_MIN) && value <= double(INT_MAX))) {
        RefusedNumber::tell(text, "is not a number");
        return false;
    }
    // Whole numbers as the format has always read them: what comes after the digits (a
    // fraction, an exponent) is left out.
    out = int(std::strtol(text.c_str(), nullptr, 10));
    return true;
}

bool readFloatText(const std::string& text, float& out)
{
    return readFloatChars(text.c_str(), out);
}

bool parseIntValue(int& out, const TiXmlElement* element)
{
    return readIntText(elementText(element), out);
}

void writeIntValue(int value, TiXmlElement* element)
{
    appendText(element, formatIntText(value));
}

bool parseFloatValue(float& out, const TiXmlElement* element)
{
    return readFloatText(elementText(element), out);
}

void writeFloatValue(float value, TiXmlElement* element)
{
    appendText(element, formatFloatText(value));
}

// Fields are separated by commas or spaces, but not by tabs, and fields beyond maxCount are
// ignored: "1,2,3" with maxCount 2 counts 2. With allNumbers, a refused field still counts but
// leaves out[count] as the caller set it. Without allNumbers, atof reads any text and text that is
// not a number becomes 0.
int splitNumbers(const std::string& text, float* out, int maxCount, bool* allNumbers)
{
    if (allNumbers)
        *allNumbers = true;
    // A fixed buffer: only the first 50 characters count.
    char buf[51];
    size_t len = text.size() < 50 ? text.size() : 50;
    std::memcpy(buf, text.data(), len);
    buf[len] = '\0';
    int count = 0;
    size_t i = 0;
    while (i < len && count < maxCount) {
        while (i < len && (buf[i] == ',' || buf[i] == ' '))
            ++i;
        if (i >= len || buf[i] == '\0')
            break;
        size_t start = i;
        while (i < len && buf[i] != ',' && buf[i] != ' ' && buf[i] != '\0')
            ++i;
        // The temporary terminator lets the field be parsed alone. Restoring the saved character
        // keeps the buffer intact for the next scan.
        char saved = buf[i];
        buf[i] = '\0';
        if (allNumbers) {
            float v = 0;
            if (parseFloatChars(buf + start, v)) {
                out[count] = v;
            } else {
                // Quoted as the text has it, up to its commas: "four hundred", not "four".
                RefusedNumber::tell(numberFieldAt(text, start), "is not a number");
                *allNumbers = false;
            }
            ++count;
        } else {
            out[count++] = float(std::atof(buf + start));
        }
        buf[i] = saved;
    }
    return count;
}

// out is left untouched when any field is refused. Fields that are missing stay 0, so "5" gives
// (5, 0).
bool parseVec2Value(Vec2& out, const TiXmlElement* element)
{
    float v[2] = {0, 0};
    bool numbers = true;
    splitNumbers(elementText(element), v, 2, &numbers);
    if (numbers)
        out = Vec2(v[0], v[1]);
    return numbers;
}

void writeVec2Value(const Vec2& value, TiXmlElement* element)
{
    appendText(element, formatFloatText(value.m[0]) + ", " + formatFloatText(value.m[1]));
}

bool parseVec4Value(Vec4& out, const TiXmlElement* element)
{
    float v[4] = {0, 0, 0, 0};
    bool numbers = true;
    splitNumbers(elementText(element), v, 4, &numbers);
    if (numbers)
        out = Vec4(v[0], v[1], v[2], v[3]);
    return numbers;
}

void writeVec4Value(const Vec4& value, TiXmlElement* element)
{
    appendText(element, formatFloatText(value.m[0]) + ", " + formatFloatText(value.m[1]) + ", " +
                            formatFloatText(value.m[2]) + ", " + formatFloatText(value.m[3]));
}

// Every "entry" child gives one string, in document order, and other children are ignored. A null
// element leaves the list empty.
void parseStringListValue(std::vector<std::string>& out, const TiXmlElement* element)
{
    out.clear();
    if (!element)
        return;
    for (const TiXmlElement* e = element->FirstChildElement("entry"); e; e = e->NextSiblingElement("entry"))
        out.push_back(elementText(e));
}

void writeStringListValue(const std::vector<std::string>& value, TiXmlElement* element)
{
    for (const std::string& s : value)
        appendTextElement(element, "entry", s);
}

void writeIntListValue(const std::vector<int>& value, TiXmlElement* element)
{
    for (int v : value)
        appendTextElement(element, "entry", formatIntText(v));
}

// A null element gives an empty map and true. When a key repeats, emplace keeps the first value.
// An entry whose value is refused is left out while the others stand, and the result then is
// false.
template <class V, class Read>
static bool parseMap(std::map<std::string, V>& out, const TiXmlElement* element, Read read)
{
    out.clear();
    if (!element)
        return true;
    bool numbers = true;
    for (const TiXmlElement* e = element->FirstChildElement("entry"); e; e = e->NextSiblingElement("entry")) {
        const TiXmlElement* key = e->FirstChildElement("key");
        const TiXmlElement* val = e->FirstChildElement("val");
        // A damaged entry is skipped; the rest of the map still counts.
        if (!key || !val)
            continue;
        // Each value starts value-initialised, so a read that fails part way cannot leak an
        // earlier entry's number.
        V value{};
        if (!read(elementText(val), value)) {
            numbers = false;
            continue;
        }
        out.emplace(elementText(key), value);
    }
    return numbers;
}

bool parseIntMapValue(std::map<std::string, int>& out, const TiXmlElement* element)
{
    return parseMap(out, element, readIntText);
}

bool parseFloatMapValue(std::map<std::string, float>& out, const TiXmlElement* element)
{
    return parseMap(out, element, readFloatText);
}

template <class V, class Format>
static void writeMap(const std::map<std::string, V>& value, TiXmlElement* element, Format format)
{
    for (const auto& [key, val] : value) {
        TiXmlElement* entry = new TiXmlElement("entry");
        appendTextElement(entry, "key", key);
        appendTextElement(entry, "val", format(val));
        element->LinkEndChild(entry);
    }
}

void writeIntMapValue(const std::map<std::string, int>& value, TiXmlElement* element)
{
    writeMap(value, element, formatIntText);
}

void writeFloatMapValue(const std::map<std::string, float>& value, TiXmlElement* element)
{
    writeMap(value, element, formatFloatText);
}

// Steps apply in document order, each multiplied on the right of the matrix built so far. Elements
// with other names are ignored, and an empty or null element gives the identity.
bool parseTransformValue(Mat3& out, const TiXmlElement* element)
{
    Mat3 m = Mat3::identity();
    bool numbers = true;
    if (element) {
        for (const TiXmlElement* step = element->FirstChildElement(); step; step = step->NextSiblingElement()) {
            const std::string name = step->Value() ? step->Value() : "";
            bool stepNumbers = true;
            if (name == "translate") {
                float v[2] = {0, 0};
                splitNumbers(elementText(step), v, 2, &stepNumbers);
                if (stepNumbers && !(std::fabs(v[0]) <= kMaxWorldCoordinate && std::fabs(v[1]) <= kMaxWorldCoordinate)) {
                    RefusedNumber::tell(elementText(step), "lies beyond the world's bounds");
                    stepNumbers = false;
                }
                if (stepNumbers)
                    m = m * makeTranslation(Vec2(v[0], v[1]));
            } else if (name == "rotate") {
                float a = 0;
                splitNumbers(elementText(step), &a, 1, &stepNumbers);
                if (stepNumbers)
                    m = m * makeRotation(a);
            } else if (name == "xmirror") {
                // The sign of m0*m4 - m3*m1 shows whether the matrix is already mirrored. The flip
                // happens only when it is not, so a second "xmirror" does not undo the first.
                if (m.m[0] * m.m[4] - m.m[3] * m.m[1] >= 0) {
                    m.m[0] = -m.m[0];
                    m.m[1] = -m.m[1];
                }
            } else if (name == "scale") {
                // One number scales both axes alike; none leaves the scale alone.
                float v[2] = {1, 1};
                int n = splitNumbers(elementText(step), v, 2, &stepNumbers);
                // With n equal to 0, both axes keep their preset 1.
                if (n == 1)
                    v[1] = v[0];
                // A scale that makes a unit larger than the world means as little as a position
                // beyond it.
                if (stepNumbers && !(std::fabs(v[0]) <= kMaxWorldCoordinate && std::fabs(v[1]) <= kMaxWorldCoordinate)) {
                    RefusedNumber::tell(elementText(step), "scales beyond the world's bounds");
                    stepNumbers = false;
                }
                if (stepNumbers)
                    m = m * makeScale(v[0], v[1]);
            }
            numbers = numbers && stepNumbers;
        }
    }
    // The steps that read stand: a word in the translation keeps the mirror.
    out = m;
    return numbers;
}

// Writes steps that this file's parser reads back. "translate" comes from m[6] and m[7] and is
// always written, so the identity gives only "0.000000, 0.000000".
void writeTransformValue(const Mat3& value, TiXmlElement* element)
{
    const float* m = value.m;
    appendTextElement(element, "translate", formatFloatText(m[6]) + ", " + formatFloatText(m[7]));
    // The angle is atan2(-m[3], m[4]), and the step is left out when it is exactly 0.
    float angle = std::atan2(-m[3], m[4]);
    if (angle != 0.0f)
        appendTextElement(element, "rotate", formatFloatText(angle));
    // A negative sign of the same m0*m4 - m3*m1 that parseTransformValue tests gives an empty
    // "xmirror" element.
    if (m[0] * m[4] - m[3] * m[1] < 0)
        element->LinkEndChild(new TiXmlElement("xmirror"));
    // Each scale is the length of one axis taken from the matrix. It is written only when either
    // one differs from 1 by more than 0.01, so a scale of 1.005 is dropped.
    float sx = std::sqrt(m[0] * m[0] + m[1] * m[1]);
    float sy = std::sqrt(m[3] * m[3] + m[4] * m[4]);
    if (std::fabs(sx - 1.0f) > 0.01f || std::fabs(sy - 1.0f) > 0.01f)
        appendTextElement(element, "scale", formatFloatText(sx) + ", " + formatFloatText(sy));
}
