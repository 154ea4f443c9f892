#pragma once
#include "core/GameObject.h"

class Component;

// Runs when a component made from a template has been stored in its object.
class InstallCoImpl {
public:
    virtual ~InstallCoImpl() = default;
    virtual void install(GameObject* go, Component* installed) = 0;
};

// Installing a B makes sure its object also has an A, then connects the A to the B through
// connectInstalled(A*, B*), which the pair's code provides.
template <class A, class B>
class InstallCoImplConcrete : public InstallCoImpl {
public:
    void install(GameObject* go, Component* installed) override
    {
        const std::string& name = A::MyDef::instance()->m_name;
        auto it = go->m_components.find(name);
        A* companion;
        if (it == go->m_components.end()) {
            StrongPtr<A> made(new A);
            go->addComponent(name, made);
            companion = made.get();
        } else {
            companion = dynamic_cast<A*>(it->second.get());
        }
        B* source = dynamic_cast<B*>(installed);
        if (companion && source)
            connectInstalled(companion, source);
    }
};
