#include "effects/RandRange.h"

#include "core/PropertyValues.h"

#include <tinyxml.h>

namespace {

void parseOne(float& out, const TiXmlElement* e) { parseFloatValue(out, e); }
void parseOne(Vec4& out, const TiXmlElement* e) { parseVec4Value(out, e); }
std::string textOf(float v) { return formatFloatText(v); }
std::string textOf(const Vec4& v)
{
    return formatFloatText(v.m[0]) + ", " + formatFloatText(v.m[1]) + ", " + formatFloatText(v.m[2]) + ", " +
           formatFloatText(v.m[3]);
}

template <class T>
void parseRange(RandRange<T>& out, const TiXmlElement* element)
{
    if (!element)
        return;
    if (const TiXmlElement* lo = element->FirstChildElement("min")) {
        parseOne(out.min, lo);
        const TiXmlElement* hi = element->FirstChildElement("max");
        if (hi)
            parseOne(out.max, hi);
        else
            out.max = out.min;
    } else {
        parseOne(out.min, element);
        out.max = out.min;
    }
    if (const TiXmlElement* scale = element->FirstChildElement("androidScale"))
        parseFloatValue(out.androidScale, scale);
}

template <class T>
void writeRange(const RandRange<T>& value, TiXmlElement* element)
{
    if (value.min != value.max) {
        appendTextElement(element, "min", textOf(value.min));
        appendTextElement(element, "max", textOf(value.max));
    } else {
        element->LinkEndChild(new TiXmlText(textOf(value.min).c_str()));
    }
    if (value.androidScale != 1.0f)
        appendTextElement(element, "androidScale", formatFloatText(value.androidScale));
}

} // namespace

void parseRandRangeValue(RandRange<float>& out, const TiXmlElement* element) { parseRange(out, element); }
void parseRandRangeValue(RandRange<Vec4>& out, const TiXmlElement* element) { parseRange(out, element); }
void writeRandRangeValue(const RandRange<float>& value, TiXmlElement* element) { writeRange(value, element); }
void writeRandRangeValue(const RandRange<Vec4>& value, TiXmlElement* element) { writeRange(value, element); }
