#pragma once
#include "base/Matrix.h"
#include "core/PropertyValues.h"
#include "base/RefCounted.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

class GameObject;
class GoTempl;
class EnvDir;

// Resolve object and template paths against the template creation under way (GoTempl.h).
GameObject* findGoInContext(const std::string& path, bool create, EnvDir** outDir);
GoTempl* findTemplInContext(const std::string& path, EnvDir** outDir);

// How a property value type is kept in a component template, read, written, handed to the
// setter and described for a schema. A value type without a specialisation cannot be used as
// a property. A read that returns bool answers whether the text was a value of the type (the
// template then counts a false one as not set); keepsWhatItRead marks a type whose damaged
// parts are skipped while the rest of the value counts.
template <class T>
struct PropertyTraits;

namespace propertySchema {
// "xs:element" of type "xs:string": the form of every one-text value.
inline std::unique_ptr<TiXmlElement> simple()
{
    auto e = std::make_unique<TiXmlElement>("xs:element");
    e->SetAttribute("type", "xs:string");
    return e;
}
// "xs:element" holding a complex type whose sequence lists the given child elements.
inline std::unique_ptr<TiXmlElement> sequence(std::initializer_list<const char*> children, bool repeated)
{
    auto e = std::make_unique<TiXmlElement>("xs:element");
    auto* type = new TiXmlElement("xs:complexType");
    auto* seq = new TiXmlElement("xs:sequence");
    for (const char* name : children) {
        auto* child = new TiXmlElement("xs:element");
        child->SetAttribute("type", "xs:string");
        child->SetAttribute("name", name);
        child->SetAttribute("minOccurs", "0");
        if (repeated)
            child->SetAttribute("maxOccurs", "unbounded");
        seq->LinkEndChild(child);
    }
    type->LinkEndChild(seq);
    e->LinkEndChild(type);
    return e;
}
} // namespace propertySchema

// Values handed to the setter as they are kept.
template <class T, auto Read, void (*Write)(T, TiXmlElement*)>
struct PlainPropertyTraits {
    using Stored = T;
    static auto read(Stored& out, const TiXmlElement* e) { return Read(out, e); }
    static void write(const Stored& v, TiXmlElement* e) { Write(v, e); }
    static const Stored& resolve(const Stored& v) { return v; }
    static std::unique_ptr<TiXmlElement> schema() { return propertySchema::simple(); }
};

template <>
struct PropertyTraits<std::string> {
    using Stored = std::string;
    static void read(Stored& out, const TiXmlElement* e) { parseStringValue(out, e); }
    static void write(const Stored& v, TiXmlElement* e) { writeStringValue(v, e); }
    static const Stored& resolve(const Stored& v) { return v; }
    static std::unique_ptr<TiXmlElement> schema() { return propertySchema::simple(); }
};

template <>
struct PropertyTraits<int> : PlainPropertyTraits<int, parseIntValue, writeIntValue> {};
template <>
struct PropertyTraits<float> : PlainPropertyTraits<float, parseFloatValue, writeFloatValue> {};
template <>
struct PropertyTraits<bool> : PlainPropertyTraits<bool, parseBoolValue, writeBoolValue> {};

template <>
struct PropertyTraits<Vec2> {
    using Stored = Vec2;
    static bool read(Stored& out, const TiXmlElement* e) { return parseVec2Value(out, e); }
    static void write(const Stored& v, TiXmlElement* e) { writeVec2Value(v, e); }
    static const Stored& resolve(const Stored& v) { return v; }
    static std::unique_ptr<TiXmlElement> schema() { return propertySchema::simple(); }
};

template <>
struct PropertyTraits<Vec4> {
    using Stored = Vec4;
    static bool read(Stored& out, const TiXmlElement* e) { return parseVec4Value(out, e); }
    static void write(const Stored& v, TiXmlElement* e) { writeVec4Value(v, e); }
    static const Stored& resolve(const Stored& v) { return v; }
    static std::unique_ptr<TiXmlElement> schema() { return propertySchema::simple(); }
};

template <>
struct PropertyTraits<Mat3> {
    using Stored = Mat3;
    static constexpr bool keepsWhatItRead = true;
    static bool read(Stored& out, const TiXmlElement* e) { return parseTransformValue(out, e); }
    static void write(const Stored& v, TiXmlElement* e) { writeTransformValue(v, e); }
    static const Stored& resolve(const Stored& v) { return v; }
    static std::unique_ptr<TiXmlElement> schema()
    {
        return propertySchema::sequence({"translate", "rotate", "xmirror", "scale"}, false);
    }
};

template <>
struct PropertyTraits<std::vector<std::string>> {
    using Stored = std::vector<std::string>;
    static void read(Stored& out, const TiXmlElement* e) { parseStringListValue(out, e); }
    static void write(const Stored& v, TiXmlElement* e) { writeStringListValue(v, e); }
    static const Stored& resolve(const Stored& v) { return v; }
    static std::unique_ptr<TiXmlElement> schema() { return propertySchema::sequence({"entry"}, true); }
};

template <>
struct PropertyTraits<std::map<std::string, int>> {
    using Stored = std::map<std::string, int>;
    static constexpr bool keepsWhatItRead = true;
    static bool read(Stored& out, const TiXmlElement* e) { return parseIntMapValue(out, e); }
    static void write(const Stored& v, TiXmlElement* e) { writeIntMapValue(v, e); }
    static const Stored& resolve(const Stored& v) { return v; }
    static std::unique_ptr<TiXmlElement> schema() { return propertySchema::sequence({"entry"}, true); }
};

template <>
struct PropertyTraits<std::map<std::string, float>> {
    using Stored = std::map<std::string, float>;
    static constexpr bool keepsWhatItRead = true;
    static bool read(Stored& out, const TiXmlElement* e) { return parseFloatMapValue(out, e); }
    static void write(const Stored& v, TiXmlElement* e) { writeFloatMapValue(v, e); }
    static const Stored& resolve(const Stored& v) { return v; }
    static std::unique_ptr<TiXmlElement> schema() { return propertySchema::sequence({"entry"}, true); }
};

// Object and template references: kept as path text, resolved when a component is made.
struct PathPropertyTraits {
    using Stored = std::string;
    static void read(Stored& out, const TiXmlElement* e) { parseStringValue(out, e); }
    static void write(const Stored& v, TiXmlElement* e) { writeStringValue(v, e); }
    static std::unique_ptr<TiXmlElement> schema() { return propertySchema::simple(); }
};

template <>
struct PropertyTraits<GameObject*> : PathPropertyTraits {
    static GameObject* resolve(const Stored& path) { return findGoInContext(path, true, nullptr); }
};

template <>
struct PropertyTraits<StrongPtr<GameObject>> : PathPropertyTraits {
    static StrongPtr<GameObject> resolve(const Stored& path);
};

template <>
struct PropertyTraits<GoTempl*> : PathPropertyTraits {
    static GoTempl* resolve(const Stored& path) { return findTemplInContext(path, nullptr); }
};

template <>
struct PropertyTraits<std::vector<StrongPtr<GameObject>>> {
    using Stored = std::vector<std::string>;
    static void read(Stored& out, const TiXmlElement* e) { parseStringListValue(out, e); }
    static void write(const Stored& v, TiXmlElement* e) { writeStringListValue(v, e); }
    static std::vector<StrongPtr<GameObject>> resolve(const Stored& paths);
    static std::unique_ptr<TiXmlElement> schema() { return propertySchema::sequence({"entry"}, true); }
};
