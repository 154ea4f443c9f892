/*
 * Reads and writes RandRange values in template XML through one template for each direction, with
 * overloads of parseOne and textOf choosing the float or colour form. Parsing fills a copy and
 * commits it only when every number is read, so a bad value leaves the stored range as it was.
 */
#include "effects/RandRange.h"

#include "core/PropertyValues.h"

#include <tinyxml.h>

namespace {

bool parseOne(float& out, const TiXmlElement* e) { return parseFloatValue(out, e); }
bool parseOne(Vec4& out, const TiXmlElement* e) { return parseVec4Value(out, e); }
std::string textOf(float v) { return formatFloatText(v); }
std::string textOf(const Vec4& v)
{
    return formatFloatText(v.m[0]) + ", " + formatFloatText(v.m[1]) + ", " + formatFloatText(v.m[2]) + ", " +
           formatFloatText(v.m[3]);
}

template <class T>
bool parseRange(RandRange<T>& out, const TiXmlElement* element)
{
    if (!element)
        return true;
    RandRange<T> range = out;
    bool numbers = true;
    if (const TiXmlElement* lo = element->FirstChildElement("min")) {
        numbers = parseOne(range.min, lo);
        const TiXmlElement* hi = element->FirstChildElement("max");
        if (hi)
            numbers = parseOne(range.max, hi) && numbers;
        else
            range.max = range.min;
    } else {
        numbers = parseOne(range.min, element);
        range.max = range.min;
    }
    if (const TiXmlElement* scale = element->FirstChildElement("androidScale"))
        numbers = parseFloatValue(range.androidScale, scale) && numbers;
    if (numbers)
        out = range;
    return numbers;
}

template <class T>
void writeRange(const RandRange<T>& value, TiXmlElement* element)
{
    // Equal bounds are written as plain text, which parseRange reads back into both min and max,
    // so a range from 2 to 2 is written as 2.
    if (value.min != value.max) {
        appendTextElement(element, "min", textOf(value.min));
        appendTextElement(element, "max", textOf(value.max));
    } else {
        element->LinkEndChild(new TiXmlText(textOf(value.min).c_str()));
    }
    // The default scale of 1 is left out. On reading, a missing androidScale child keeps the
    // copy's value, which is whatever the range already held, not necessarily 1.
    if (value.androidScale != 1.0f)
        appendTextElement(element, "androidScale", formatFloatText(value.androidScale));
}

} // namespace

bool parseRandRangeValue(RandRange<float>& out, const TiXmlElement* element) { return parseRange(out, element); }
bool parseRandRangeValue(RandRange<Vec4>& out, const TiXmlElement* element) { return parseRange(out, element); }
void writeRandRangeValue(const RandRange<float>& value, TiXmlElement* element) { writeRange(value, element); }
void writeRandRangeValue(const RandRange<Vec4>& value, TiXmlElement* element) { writeRange(value, element); }
