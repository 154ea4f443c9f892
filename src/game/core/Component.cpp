/*
 * Base-class behaviour for components: reaching the environment through the owning object, joining
 * its thinker list, and the base definition singleton, which is registered at start-up and makes
 * nothing.
 */
#include "core/Component.h"

#include "core/CoTempl.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GameObject.h"
#include "core/WoThinker.h"
#include "base/ErrorReport.h"

ComponentDef* Component::getDef() const
{
    return MyDef::instance();
}

std::string Component::elementName()
{
    return std::string();
}

Env* Component::env() const
{
    return m_owner ? m_owner->env() : nullptr;
}

void Component::registerThinker(float order)
{
    Env* e = env();
    ZIB_ASSERT(e);
    // The check after the assertion keeps a component whose object has no environment from
    // reaching it when the assertion does not stop the run.
    if (e)
        e->m_woThinker->add(this, order);
}

Component::MyDef::MyDef()
{
    m_name = elementNameOf("Component");
    m_elementName = Component::elementName();
    componentRegistry()[m_name] = this;
}

Component::MyDef* Component::MyDef::instance()
{
    // Built on the first call and kept for the program's life by the static reference.
    static StrongPtr<MyDef> s_instance(new MyDef);
    return s_instance.get();
}

StrongPtr<Component> Component::MyDef::createComponent() const
{
    // The base class is never made on its own.
    ZIB_ASSERT(!"Component::MyDef::createComponent");
    return nullptr;
}

StrongPtr<CoTempl> Component::MyDef::createTempl(const TiXmlElement* element) const
{
    return nullptr;
}

[[maybe_unused]] static const std::string s_ComponentElementName = Component::elementName();
[[maybe_unused]] static const bool s_ComponentRegistered = (Component::MyDef::instance()->registerSelf(), true);
