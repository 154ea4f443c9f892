#include "core/CoTempl.h"

#include "core/Component.h"
#include "core/ComponentDef.h"
#include "core/GoTempl.h"

#include <tinyxml.h>

CoTemplProps::CoTemplProps(const ComponentDef* def) : m_def(def)
{
    for (const auto& prop : def->propertiesInOrder())
        m_values.push_back(prop->makeValue());
}

CoTemplProps::~CoTemplProps() = default;

void CoTemplProps::parse(const TiXmlElement* element)
{
    m_inDocument = true;
    const auto& props = m_def->propertiesInOrder();
    for (size_t i = 0; i < props.size(); ++i) {
        const TiXmlElement* e = element->FirstChildElement(props[i]->m_name.c_str());
        if (!e)
            continue;
        m_values[i]->read(e);
        m_values[i]->m_set = true;
    }
}

void CoTemplProps::write(TiXmlElement* element) const
{
    const auto& props = m_def->propertiesInOrder();
    for (size_t i = 0; i < props.size(); ++i) {
        const char* name = props[i]->m_name.c_str();
        TiXmlElement* e = element->FirstChildElement(name);
        if (m_values[i]->m_set) {
            if (!e)
                e = element->LinkEndChild(new TiXmlElement(name))->ToElement();
            e->Clear();
            m_values[i]->write(e);
        } else if (e) {
            element->RemoveChild(e);
        }
    }
}

PropertyValue* CoTemplProps::property(const std::string& name)
{
    const PropertyDef* prop = m_def->findProperty(name);
    return prop ? m_values[size_t(prop->m_index)].get() : nullptr;
}

const PropertyValue* CoTemplProps::property(const std::string& name) const
{
    return const_cast<CoTemplProps*>(this)->property(name);
}

bool CoTemplProps::isSet(const std::string& name) const
{
    const PropertyValue* v = property(name);
    return v && v->m_set;
}

bool CoTemplProps::isSetInherited(const std::string& name) const
{
    if (isSet(name))
        return true;
    if (!m_goTempl)
        return false;
    // The collected list already holds every template up the inheritance, so each one's own flag
    // answers; asking each for its inheritance again would only walk the same templates (and a
    // cycle for ever).
    std::vector<CoTempl*> inherited;
    m_goTempl->collectCoTempls<CoTempl>(m_def->m_name, inherited);
    for (CoTempl* t : inherited)
        if (t->isSet(name))
            return true;
    return false;
}

StrongPtr<Component> CoTemplProps::instantiate(Component* existing) const
{
    StrongPtr<Component> target = existing ? StrongPtr<Component>(existing) : m_def->createComponent();
    if (!target)
        return target;
    for (const auto& v : m_values)
        if (v->m_set)
            v->apply(target.get());
    return target;
}
