#pragma once
#include "core/GameObject.h"

// The object's component of T's element name, or null without a report: for components that
// are optional where they are looked for.
template <class T>
T* componentOf(GameObject* go)
{
    if (!go)
        return nullptr;
    auto it = go->m_components.find(T::elementName());
    return it == go->m_components.end() ? nullptr : dynamic_cast<T*>(it->second.get());
}
