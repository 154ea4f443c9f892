#include "core/PropertyValues.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

void parseBoolValue(bool& out, const TiXmlElement* element)
{
    out = elementText(element) == "true";
}

void writeBoolValue(bool value, TiXmlElement* element)
{
    appendText(element, value ? "true" : "false");
}

void parseIntValue(int& out, const TiXmlElement* element)
{
    out = std::atoi(elementText(element).c_str());
}

void writeIntValue(int value, TiXmlElement* element)
{
    appendText(element, formatIntText(value));
}

void parseFloatValue(float& out, const TiXmlElement* element)
{
    out = float(std::atof(elementText(element).c_str()));
}

void writeFloatValue(float value, TiXmlElement* element)
{
    appendText(element, formatFloatText(value));
}

int splitNumbers(const std::string& text, float* out, int maxCount)
{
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
        char saved = buf[i];
        buf[i] = '\0';
        out[count++] = float(std::atof(buf + start));
        buf[i] = saved;
    }
    return count;
}

void parseVec2Value(Vec2& out, const TiXmlElement* element)
{
    float v[2] = {0, 0};
    splitNumbers(elementText(element), v, 2);
    out = Vec2(v[0], v[1]);
}

void writeVec2Value(const Vec2& value, TiXmlElement* element)
{
    appendText(element, formatFloatText(value.m[0]) + ", " + formatFloatText(value.m[1]));
}

void parseVec4Value(Vec4& out, const TiXmlElement* element)
{
    float v[4] = {0, 0, 0, 0};
    splitNumbers(elementText(element), v, 4);
    out = Vec4(v[0], v[1], v[2], v[3]);
}

void writeVec4Value(const Vec4& value, TiXmlElement* element)
{
    appendText(element, formatFloatText(value.m[0]) + ", " + formatFloatText(value.m[1]) + ", " +
                            formatFloatText(value.m[2]) + ", " + formatFloatText(value.m[3]));
}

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

template <class V, class Read>
static void parseMap(std::map<std::string, V>& out, const TiXmlElement* element, Read read)
{
    out.clear();
    if (!element)
        return;
    for (const TiXmlElement* e = element->FirstChildElement("entry"); e; e = e->NextSiblingElement("entry")) {
        const TiXmlElement* key = e->FirstChildElement("key");
        const TiXmlElement* val = e->FirstChildElement("val");
        // A damaged entry is skipped; the rest of the map still counts.
        if (!key || !val)
            continue;
        out.emplace(elementText(key), read(elementText(val)));
    }
}

void parseIntMapValue(std::map<std::string, int>& out, const TiXmlElement* element)
{
    parseMap(out, element, [](const std::string& s) { return std::atoi(s.c_str()); });
}

void parseFloatMapValue(std::map<std::string, float>& out, const TiXmlElement* element)
{
    parseMap(out, element, [](const std::string& s) { return float(std::atof(s.c_str())); });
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

void parseTransformValue(Mat3& out, const TiXmlElement* element)
{
    Mat3 m = Mat3::identity();
    if (element) {
        for (const TiXmlElement* step = element->FirstChildElement(); step; step = step->NextSiblingElement()) {
            const std::string name = step->Value() ? step->Value() : "";
            if (name == "translate") {
                float v[2] = {0, 0};
                splitNumbers(elementText(step), v, 2);
                m = m * makeTranslation(Vec2(v[0], v[1]));
            } else if (name == "rotate") {
                float a = 0;
                splitNumbers(elementText(step), &a, 1);
                m = m * makeRotation(a);
            } else if (name == "xmirror") {
                if (m.m[0] * m.m[4] - m.m[3] * m.m[1] >= 0) {
                    m.m[0] = -m.m[0];
                    m.m[1] = -m.m[1];
                }
            } else if (name == "scale") {
                // One number scales both axes alike; none leaves the scale alone.
                float v[2] = {1, 1};
                int n = splitNumbers(elementText(step), v, 2);
                if (n == 1)
                    v[1] = v[0];
                m = m * makeScale(v[0], v[1]);
            }
        }
    }
    out = m;
}

void writeTransformValue(const Mat3& value, TiXmlElement* element)
{
    const float* m = value.m;
    appendTextElement(element, "translate", formatFloatText(m[6]) + ", " + formatFloatText(m[7]));
    float angle = std::atan2(-m[3], m[4]);
    if (angle != 0.0f)
        appendTextElement(element, "rotate", formatFloatText(angle));
    if (m[0] * m[4] - m[3] * m[1] < 0)
        element->LinkEndChild(new TiXmlElement("xmirror"));
    float sx = std::sqrt(m[0] * m[0] + m[1] * m[1]);
    float sy = std::sqrt(m[3] * m[3] + m[4] * m[4]);
    if (std::fabs(sx - 1.0f) > 0.01f || std::fabs(sy - 1.0f) > 0.01f)
        appendTextElement(element, "scale", formatFloatText(sx) + ", " + formatFloatText(sy));
}
