#pragma once
#include "core/CoTempl.h"
#include "core/Component.h"
#include "core/ComponentDef.h"
#include "core/InstallCoImpl.h"
#include "core/PropertyDef.h"

#include <tinyxml.h>

#include <type_traits>

// The definition of a component class CoX: makes CoX and its component template, and gives
// the class's definition constructor its declarations.
template <class CoX>
class ComponentDefOf : public ComponentDef {
public:
    explicit ComponentDefOf(const char* className)
    {
        m_name = elementNameOf(className);
        m_elementName = CoX::elementName();
        m_parentDef = Component::MyDef::instance();
        componentRegistry()[m_name] = this;
    }

    StrongPtr<Component> createComponent() const override { return StrongPtr<Component>(new CoX); }

    StrongPtr<CoTempl> createTempl(const TiXmlElement* element) const override
    {
        StrongPtr<CoTemplOf<CoX>> templ(new CoTemplOf<CoX>(this));
        if (element)
            templ->parse(element);
        return templ;
    }

protected:
    // The sibling of that element name is stored into the member before the start hooks run.
    template <class Sibling>
    void requireComponent(const std::string& elementName, Sibling* CoX::*member)
    {
        auto rc = std::make_unique<RequiredComponent>();
        rc->m_elementName = elementName;
        rc->m_member = [member](Component* self, Component* sibling) {
            if (CoX* co = dynamic_cast<CoX*>(self))
                co->*member = dynamic_cast<Sibling*>(sibling);
        };
        m_requiredComponents.push_back(std::move(rc));
    }

    // Objects with a CoX also get an A, connected to the CoX.
    template <class A>
    void addInstaller()
    {
        m_installers.push_back(std::make_unique<InstallCoImplConcrete<A, CoX>>());
    }

    // A property set through a setter of the class.
    template <class R, class C, class Arg>
    void addProperty(const char* name, R (C::*setter)(Arg))
    {
        using T = std::remove_cvref_t<Arg>;
        addPropertyDef(StrongPtr<PropertyDef>(new PropertyDefConcrete<T, CoX>(
            name, [setter](CoX* co, const T& v) { (co->*setter)(v); })));
    }

    // A property that only stores its value into a member.
    template <class T, class C>
    void addProperty(const char* name, T C::*member) requires(!std::is_function_v<T>)
    {
        addPropertyDef(StrongPtr<PropertyDef>(
            new PropertyDefConcrete<T, CoX>(name, [member](CoX* co, const T& v) { co->*member = v; })));
    }
};
