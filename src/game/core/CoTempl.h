#pragma once
#include "core/Component.h"
#include "core/PropertyDef.h"
#include "base/RefCounted.h"

#include <memory>
#include <string>
#include <vector>

class ComponentDef;
class GoTempl;
class TiXmlElement;

// A component element of a template held in memory: per property a value and a "set" flag.
class CoTempl : public RefCounted {
public:
    virtual void write(TiXmlElement* element) const {}
    virtual bool isSetInherited(const std::string& name) const { return false; }
    virtual bool isSet(const std::string& name) const { return false; }
    // The existing component (or a new one with the class defaults) with every set value applied.
    virtual StrongPtr<Component> instantiate(Component* existing) const { return nullptr; }

    // Belongs in its template's XML element: only such component templates are written back.
    bool m_inDocument = false;
    // A value of its element could not be read (reported): an object made with it is not what its
    // file says.
    bool m_refusedValue = false;
    GoTempl* m_goTempl = nullptr;
};

// The component template of a class whose properties its definition declares: one value per
// property, in declaration order.
class CoTemplProps : public CoTempl {
public:
    explicit CoTemplProps(const ComponentDef* def);
    ~CoTemplProps() override;

    // Reads the first child element of each property's name; sets m_inDocument. A property whose
    // text is not a value of its type is not set here (so the template keeps what it inherits)
    // and is reported (see UnreadValues).
    void parse(const TiXmlElement* element);

    void write(TiXmlElement* element) const override;
    bool isSetInherited(const std::string& name) const override;
    bool isSet(const std::string& name) const override;
    StrongPtr<Component> instantiate(Component* existing) const override;

    // Direct access for code that edits templates; null for a name the class does not have.
    PropertyValue* property(const std::string& name);
    const PropertyValue* property(const std::string& name) const;
    // The kept value of a property whose kept type is S (paths are kept as text), or null.
    template <class S>
    S* value(const std::string& name)
    {
        auto* v = dynamic_cast<PropertyValueT<S>*>(property(name));
        return v ? &v->m_value : nullptr;
    }
    template <class S>
    const S* value(const std::string& name) const
    {
        auto* v = dynamic_cast<const PropertyValueT<S>*>(property(name));
        return v ? &v->m_value : nullptr;
    }
    // Stores a value and marks it set; false when the class has no such property of that type.
    template <class S>
    bool setValue(const std::string& name, const S& v)
    {
        auto* p = dynamic_cast<PropertyValueT<S>*>(property(name));
        if (!p)
            return false;
        p->m_value = v;
        p->m_set = true;
        return true;
    }

    const ComponentDef* m_def;
    std::vector<std::unique_ptr<PropertyValue>> m_values;
};

// A property value of a template that could not be read as its type: its number is not a number,
// or not one the property can mean.
struct UnreadValue {
    // The template by the names of its "go" elements ("ship.hull"), the component's element name,
    // the property.
    std::string templ;
    std::string component;
    std::string property;
    // The refused number (or the whole value when no single number was refused) and why.
    std::string text;
    std::string why;
    // Whether the rest of the value stands (a transform's other steps, a map's other entries).
    bool restStands = false;
    // The line of the element holding the refused number (0 when not known), and what that
    // number is in plain words ("a position", "the radius of a shape").
    int lineNumber = 0;
    std::string what;

    // One line for the log: the template, component.property, the quoted text and why.
    std::string line() const;
    // One line for the player or modder: the line in the file, what the number is, the quoted
    // text and why ("line 12: the radius of a shape, "big", is not a number").
    std::string playerLine() const;
};

// What the game does with a template file's numbers it cannot use, in the words every report of
// them ends with.
extern const char* const kUnreadValuesOutcome;

// Gathers, while it lives, the values that component templates could not read, so that a template
// file's are reported in one report (TemplDir reads a file inside one). Without one each is
// reported where it is read. The innermost one gathers.
class UnreadValues {
public:
    UnreadValues();
    ~UnreadValues();
    UnreadValues(const UnreadValues&) = delete;
    UnreadValues& operator=(const UnreadValues&) = delete;

    std::vector<UnreadValue> m_values;

private:
    UnreadValues* m_outer;
};

// The component template class of CoX; the component's header names it CoTemplCoX
// (using CoTemplCoX = CoTemplOf<CoX>). A class that needs more than the declared properties
// specialises it.
template <class CoX>
class CoTemplOf : public CoTemplProps {
public:
    explicit CoTemplOf(const ComponentDef* def) : CoTemplProps(def) {}
};
