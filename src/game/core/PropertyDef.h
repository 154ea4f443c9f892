#pragma once
#include "core/PropertyTraits.h"
#include "base/RefCounted.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

class Component;
class TiXmlElement;

// One property's value inside a component template, with its "set" flag.
class PropertyValue {
public:
    virtual ~PropertyValue() = default;
    // Reads the value from the property's element; the caller sets the flag. False when the text
    // is not a value of the type (a number that is not a finite number of its type).
    virtual bool read(const TiXmlElement* element) = 0;
    // Whether a value whose read answered false still holds what could be read (a map skips its
    // damaged entries); otherwise it is not set at all.
    virtual bool keepsWhatItRead() const { return false; }
    // Appends the value's text form to an emptied property element.
    virtual void write(TiXmlElement* element) const = 0;
    // Hands the value (paths resolved) to the component's setter.
    virtual void apply(Component* target) const = 0;

    bool m_set = false;
};

// The value as the template keeps it: paths stay text until a component is made.
template <class Stored>
class PropertyValueT : public PropertyValue {
public:
    Stored m_value{};
};

// One property of a component class: its declaration index, XML name and setter.
class PropertyDef : public RefCounted {
public:
    explicit PropertyDef(std::string name) : m_name(std::move(name)) {}

    // An XML-schema element describing the property, for tools.
    virtual std::unique_ptr<TiXmlElement> schemaElement() const { return nullptr; }
    virtual std::unique_ptr<PropertyValue> makeValue() const = 0;
    // Whether the value names a template (kept as its path, resolved when a component is made);
    // checks of the game's data walk such references.
    virtual bool namesTemplate() const { return false; }

    int m_index = 0;
    std::string m_name;
};

template <class T, class CoX>
class PropertyDefConcrete : public PropertyDef {
public:
    using Traits = PropertyTraits<T>;
    using Setter = std::function<void(CoX*, const T&)>;

    PropertyDefConcrete(std::string name, Setter setter) : PropertyDef(std::move(name)), m_setter(std::move(setter)) {}

    std::unique_ptr<TiXmlElement> schemaElement() const override { return Traits::schema(); }
    std::unique_ptr<PropertyValue> makeValue() const override;
    bool namesTemplate() const override { return std::is_same_v<T, GoTempl*>; }

    Setter m_setter;
};

template <class T, class CoX>
class PropertyValueConcrete : public PropertyValueT<typename PropertyTraits<T>::Stored> {
public:
    using Traits = PropertyTraits<T>;
    explicit PropertyValueConcrete(const PropertyDefConcrete<T, CoX>* def) : m_def(def) {}

    bool read(const TiXmlElement* element) override
    {
        if constexpr (std::is_same_v<decltype(Traits::read(this->m_value, element)), bool>) {
            return Traits::read(this->m_value, element);
        } else {
            Traits::read(this->m_value, element);
            return true;
        }
    }
    bool keepsWhatItRead() const override
    {
        if constexpr (requires { Traits::keepsWhatItRead; })
            return Traits::keepsWhatItRead;
        else
            return false;
    }
    void write(TiXmlElement* element) const override { Traits::write(this->m_value, element); }
    void apply(Component* target) const override
    {
        if (CoX* co = dynamic_cast<CoX*>(target))
            m_def->m_setter(co, Traits::resolve(this->m_value));
    }

private:
    // Definitions live for the whole run.
    const PropertyDefConcrete<T, CoX>* m_def;
};

template <class T, class CoX>
std::unique_ptr<PropertyValue> PropertyDefConcrete<T, CoX>::makeValue() const
{
    return std::make_unique<PropertyValueConcrete<T, CoX>>(this);
}
