#pragma once
#include "core/ComponentDef.h"
#include "base/RefCounted.h"

#include <string>

class Env;
class GameObject;

// Everything a game object does is done by its components. The hooks do nothing here.
class Component : public RefCounted {
public:
    class MyDef;

    Component() = default;
    ~Component() override = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual ComponentDef* getDef() const;
    virtual void think(float dt) {}
    virtual void preSolve() {}
    virtual void start(int phase) {}
    virtual void postStart(int phase) {}
    virtual void editStart(int phase) {}
    virtual void onKill() {}
    virtual void onEditKill() {}
    virtual void extraHook1() {}
    virtual void extraHook2() {}

    // "" for the base class.
    static std::string elementName();

    // Thinks every pass at this order value in the environment of the component's object.
    void registerThinker(float order);

    // The environment of the component's object, or null while it has none.
    Env* env() const;

    // Set when the component is stored in an object; cleared if the object goes first.
    GameObject* m_owner = nullptr;
};

// The base class's definition, registered under "mponent"; it makes nothing.
class Component::MyDef : public ComponentDef {
public:
    MyDef();
    static MyDef* instance();

    StrongPtr<Component> createComponent() const override;
    StrongPtr<CoTempl> createTempl(const TiXmlElement* element) const override;
};
