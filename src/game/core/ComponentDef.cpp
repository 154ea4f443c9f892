/*
 * The shared part of every component definition, and the global registry keyed by element name,
 * where definitions register and are looked up.
 */
#include "core/ComponentDef.h"

#include "core/CoTempl.h"
#include "core/Component.h"
#include "core/InstallCoImpl.h"
#include "core/NameBit.h"
#include "core/PropertyDef.h"

#include <algorithm>
#include <cctype>

// Every definition starts on the "default" layer with the single start phase 2.
ComponentDef::ComponentDef() : m_layerNames{"default"}, m_layerMask(nameBit("default")), m_startPhases{2} {}

ComponentDef::~ComponentDef() = default;

StrongPtr<Component> ComponentDef::createComponent() const
{
    return nullptr;
}

StrongPtr<CoTempl> ComponentDef::createTempl(const TiXmlElement* element) const
{
    return nullptr;
}

void ComponentDef::registerSelf()
{
    componentRegistry()[m_name] = this;
}

void ComponentDef::addStartPhase(int phase)
{
    // The first call drops the default: addStartPhase(1) then addStartPhase(3) leaves {1, 3},
    // without 2.
    if (m_defaultStartPhases) {
        m_defaultStartPhases = false;
        m_startPhases.clear();
    }
    m_startPhases.push_back(phase);
}

bool ComponentDef::hasStartPhase(int phase) const
{
    return std::find(m_startPhases.begin(), m_startPhases.end(), phase) != m_startPhases.end();
}

const PropertyDef* ComponentDef::findProperty(const std::string& name) const
{
    auto it = m_properties.find(name);
    return it == m_properties.end() ? nullptr : it->second.get();
}

void ComponentDef::addPropertyDef(const StrongPtr<PropertyDef>& prop)
{
    // The index is the property's place in declaration order, which the component templates
    // keep their values in.
    prop->m_index = int(m_propertyOrder.size());
    m_propertyOrder.push_back(prop);
    // A second property with the same name replaces the map entry, while the order list keeps
    // both.
    m_properties[prop->m_name] = prop;
}

ComponentRegistry& componentRegistry()
{
    static ComponentRegistry registry;
    return registry;
}

ComponentDef* findComponentDef(const std::string& name)
{
    ComponentRegistry& registry = componentRegistry();
    auto it = registry.find(name);
    return it == registry.end() ? nullptr : it->second.get();
}

std::string elementNameOf(std::string_view className)
{
    // Names of two characters or fewer give an empty name; "CoTransformAttach" drops "Co" and
    // lower-cases "T" to give "transformAttach".
    if (className.size() <= 2)
        return std::string();
    std::string name(className.substr(2));
    name[0] = char(std::tolower(static_cast<unsigned char>(name[0])));
    return name;
}
