#pragma once
#include "base/Matrix.h"

#include <map>
#include <string>
#include <vector>

class TiXmlElement;

// The text forms of property values in template XML. Readers take the property's element (null
// reads as an element without text); writers append the text form to an element the caller
// has emptied. The readers of numbers answer whether every number they read is a finite number
// of its type, alone between blanks ("12", " -3", "1.5", "1e3"; a blank text is 0): on false
// the value is left as it was, and the template counts the property as not set.

// Positions, sizes and radii in template data lie within this many design units of the origin, and
// a scale makes a unit no larger: a level's world is a few thousand units wide, and a larger
// number, though finite, means nothing there and overflows the physics.
constexpr float kMaxWorldCoordinate = 1.0e6f;

// While one lives (the innermost one), it keeps the first number a reader refused and why, so
// that a report quotes that number rather than the whole value.
class RefusedNumber {
public:
    RefusedNumber();
    ~RefusedNumber();
    RefusedNumber(const RefusedNumber&) = delete;
    RefusedNumber& operator=(const RefusedNumber&) = delete;

    // Called by readers: "is not a number", "lies beyond the world's bounds", ...
    static void tell(const std::string& text, const char* why);

    std::string m_text;
    const char* m_why = nullptr;

private:
    RefusedNumber* m_outer;
};

// A position or size as the readers take it: a number (as readFloatText takes it) no further than
// kMaxWorldCoordinate from 0; a refused one is told to RefusedNumber as quoted (the words of the
// file around the text).
bool readCoordinateText(const std::string& text, float& out, const std::string& quoted);

// The part of a list of numbers that holds the character at the index: the text between the
// commas around it, without blanks at its ends. A refused number of a list is quoted by it, so
// that a report quotes the words the file has ("four hundred"), not the first of them.
std::string numberFieldAt(const std::string& text, size_t at);

// The text of the element's first child when that child is a text node, else "".
std::string elementText(const TiXmlElement* element);

void parseStringValue(std::string& out, const TiXmlElement* element);
void writeStringValue(const std::string& value, TiXmlElement* element);

// True only for the exact text "true".
void parseBoolValue(bool& out, const TiXmlElement* element);
void writeBoolValue(bool value, TiXmlElement* element);

// One number as the readers below take it; an int keeps only the digits before a fraction or
// an exponent ("3.9" is 3), as the format has always read it, and must lie in the int range.
bool readIntText(const std::string& text, int& out);
bool readFloatText(const std::string& text, float& out);

bool parseIntValue(int& out, const TiXmlElement* element);
void writeIntValue(int value, TiXmlElement* element);

bool parseFloatValue(float& out, const TiXmlElement* element);
void writeFloatValue(float value, TiXmlElement* element);

// Numbers separated by "," and " " in the first 50 characters; a missing number is 0.
bool parseVec2Value(Vec2& out, const TiXmlElement* element);
void writeVec2Value(const Vec2& value, TiXmlElement* element);
bool parseVec4Value(Vec4& out, const TiXmlElement* element);
void writeVec4Value(const Vec4& value, TiXmlElement* element);

// Splits at most the first 50 characters of a text into numbers at "," and " "; returns how
// many were found (at most maxCount). The numbers not found are left alone. With allNumbers,
// each number is checked as readFloatText does: one that is not a finite float is left alone
// too, and allNumbers tells whether there was any.
int splitNumbers(const std::string& text, float* out, int maxCount, bool* allNumbers = nullptr);

// Repeated "entry" children.
void parseStringListValue(std::vector<std::string>& out, const TiXmlElement* element);
void writeStringListValue(const std::vector<std::string>& value, TiXmlElement* element);
void writeIntListValue(const std::vector<int>& value, TiXmlElement* element);

// "entry" children holding "key" and "val"; the first entry of a key wins. An entry whose value
// is not a number is skipped (false), like one without a key or a value; the rest still counts.
bool parseIntMapValue(std::map<std::string, int>& out, const TiXmlElement* element);
bool parseFloatMapValue(std::map<std::string, float>& out, const TiXmlElement* element);
void writeIntMapValue(const std::map<std::string, int>& value, TiXmlElement* element);
void writeFloatMapValue(const std::map<std::string, float>& value, TiXmlElement* element);

// Steps "translate", "rotate" (radians), "xmirror" and "scale", applied in document order. A step
// whose numbers are not numbers, whose translation lies beyond the world's bounds or whose scale
// is larger than kMaxWorldCoordinate, is left out (false) and the other steps still count.
bool parseTransformValue(Mat3& out, const TiXmlElement* element);
void writeTransformValue(const Mat3& value, TiXmlElement* element);

// Appends a child element holding a text node.
TiXmlElement* appendTextElement(TiXmlElement* parent, const char* name, const std::string& text);
// "%f" of a float, "%d" of an int.
std::string formatFloatText(float value);
std::string formatIntText(int value);
