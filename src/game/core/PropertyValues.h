#pragma once
#include "base/Matrix.h"

#include <map>
#include <string>
#include <vector>

class TiXmlElement;

// The text forms of property values in template XML. Readers take the property's element (null
// reads as an element without text); writers append the text form to an element the caller
// has emptied.

// The text of the element's first child when that child is a text node, else "".
std::string elementText(const TiXmlElement* element);

void parseStringValue(std::string& out, const TiXmlElement* element);
void writeStringValue(const std::string& value, TiXmlElement* element);

// True only for the exact text "true".
void parseBoolValue(bool& out, const TiXmlElement* element);
void writeBoolValue(bool value, TiXmlElement* element);

void parseIntValue(int& out, const TiXmlElement* element);
void writeIntValue(int value, TiXmlElement* element);

void parseFloatValue(float& out, const TiXmlElement* element);
void writeFloatValue(float value, TiXmlElement* element);

// Numbers separated by "," and " " in the first 50 characters; a missing number is 0.
void parseVec2Value(Vec2& out, const TiXmlElement* element);
void writeVec2Value(const Vec2& value, TiXmlElement* element);
void parseVec4Value(Vec4& out, const TiXmlElement* element);
void writeVec4Value(const Vec4& value, TiXmlElement* element);

// Splits at most the first 50 characters of a text into numbers at "," and " "; returns how
// many were found (at most maxCount). The numbers not found are left alone.
int splitNumbers(const std::string& text, float* out, int maxCount);

// Repeated "entry" children.
void parseStringListValue(std::vector<std::string>& out, const TiXmlElement* element);
void writeStringListValue(const std::vector<std::string>& value, TiXmlElement* element);
void writeIntListValue(const std::vector<int>& value, TiXmlElement* element);

// "entry" children holding "key" and "val"; the first entry of a key wins.
void parseIntMapValue(std::map<std::string, int>& out, const TiXmlElement* element);
void parseFloatMapValue(std::map<std::string, float>& out, const TiXmlElement* element);
void writeIntMapValue(const std::map<std::string, int>& value, TiXmlElement* element);
void writeFloatMapValue(const std::map<std::string, float>& value, TiXmlElement* element);

// Steps "translate", "rotate" (radians), "xmirror" and "scale", applied in document order.
void parseTransformValue(Mat3& out, const TiXmlElement* element);
void writeTransformValue(const Mat3& value, TiXmlElement* element);

// Appends a child element holding a text node.
TiXmlElement* appendTextElement(TiXmlElement* parent, const char* name, const std::string& text);
// "%f" of a float, "%d" of an int.
std::string formatFloatText(float value);
std::string formatIntText(int value);
