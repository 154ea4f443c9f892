#pragma once
#include "base/RefCounted.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Component;
class CoTempl;
class GameObject;
class InstallCoImpl;
class PropertyDef;
class TiXmlElement;

// A sibling component a class needs: filled in by GameObject::init before any start hook runs.
struct RequiredComponent {
    std::string m_elementName;
    // Stores the sibling (or null) into the member of the component that needs it.
    std::function<void(Component* self, Component* sibling)> m_member;
};

// One definition singleton per component class: its element name, properties, init phases,
// required siblings and installers.
class ComponentDef : public RefCounted {
public:
    ComponentDef();
    ~ComponentDef() override;
    ComponentDef(const ComponentDef&) = delete;
    ComponentDef& operator=(const ComponentDef&) = delete;

    virtual StrongPtr<Component> createComponent() const;
    // With an element, the element is parsed into the new template; with null it is empty.
    virtual StrongPtr<CoTempl> createTempl(const TiXmlElement* element) const;

    void registerSelf();
    // The first declared phase replaces the default {2}.
    void addStartPhase(int phase);
    bool hasStartPhase(int phase) const;

    // The properties in declaration order (index = PropertyDef::m_index).
    const std::vector<StrongPtr<PropertyDef>>& propertiesInOrder() const { return m_propertyOrder; }
    const PropertyDef* findProperty(const std::string& name) const;
    void addPropertyDef(const StrongPtr<PropertyDef>& prop);

    std::string m_name;
    std::string m_elementName;
    std::vector<std::string> m_layerNames;
    uint32_t m_layerMask;
    ComponentDef* m_parentDef = nullptr;
    std::map<std::string, StrongPtr<PropertyDef>> m_properties;
    std::vector<int> m_startPhases;
    std::vector<std::unique_ptr<RequiredComponent>> m_requiredComponents;
    bool m_defaultStartPhases = true;
    bool m_addToTypeList = false;
    std::vector<std::unique_ptr<InstallCoImpl>> m_installers;

private:
    std::vector<StrongPtr<PropertyDef>> m_propertyOrder;
};

using ComponentRegistry = std::map<std::string, StrongPtr<ComponentDef>>;

// Element name -> definition; made on first use, so it exists before the first definition
// registers whatever the order of static initialisation.
ComponentRegistry& componentRegistry();
// The definition registered under the name, or null; never adds an entry.
ComponentDef* findComponentDef(const std::string& name);

// The class name without its first two characters, the first remaining one lower-cased:
// "CoAnimator" gives "animator", "Component" gives "mponent".
std::string elementNameOf(std::string_view className);
