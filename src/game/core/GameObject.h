#pragma once
#include "core/Component.h"
#include "core/GoEvent.h"
#include "base/Matrix.h"
#include "base/RefCounted.h"
#include "base/ErrorReport.h"
#include "platform/InputOwner.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Component;
class CoPlacement;
class Env;
class EnvDir;
class GoTempl;

// One node of an environment's object tree: components by element name, children, an active
// flag, three events and a life state. Killing an object never frees it; it is freed when its
// last strong pointer goes.
class GameObject : public InputOwner {
public:
    enum State { Created = 0, Initialised = 1, Killed = 2 };

    GameObject();
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Starts the components phase by phase, then the children, then the post-start phases.
    void init();
    // Marks the object killed, calls the kill hooks, fires m_killed and kills the children
    // that die with it.
    void kill();
    // Fires m_activeChanged before storing a changed value.
    void setActive(bool active);
    bool isActiveInTree() const;
    bool isDestroyed() const { return m_state >= Killed; }

    // As the owner of input handlers, focus groups and cursors.
    bool isInputOwnerGone() const override { return isDestroyed(); }
    bool isInputOwnerActive() const override { return isActiveInTree(); }
    void expectCursorSprite() override;

    // Appends the child and fires m_childAdded; the caller links m_parent and the name.
    void addChild(GameObject* child);
    // Stores the component under the element name and makes this object its owner.
    Component* addComponent(const std::string& elementName, const StrongPtr<Component>& component);

    bool hasComponent(const std::string& elementName) const;
    bool hasPlacement() const;
    CoPlacement* getPlacement();

    // The sibling of that element name; a missing one is reported and gives null.
    template <class T>
    T* getComponentOrWarn(const std::string& elementName);
    // The same for the element name of T itself.
    template <class T>
    T* getComponentOrWarn() { return getComponentOrWarn<T>(T::elementName()); }

    GameObject* findChild(const std::string& name) const;
    GameObject* findDescendant(const std::string& name);
    GameObject* findDescendantWithComponent(const std::string& elementName) const;
    GameObject* findAncestorWithComponent(const std::string& elementName);
    void collectWithComponent(const std::string& elementName, std::vector<GameObject*>& out) const;

    GoTempl* templ();
    std::string templName();

    // The environment of the directory the object was made in, or null.
    Env* env() const;

    GameObject* m_parent = nullptr;
    std::vector<StrongPtr<GameObject>> m_children;
    std::map<std::string, StrongPtr<GameObject>> m_childrenByName;
    std::map<std::string, StrongPtr<Component>> m_components;
    EnvDir* m_envDir = nullptr;
    bool m_active = true;
    GoEvent<CombinerBool, bool(GameObject*)> m_childAdded;
    GoEvent<CombinerBool, bool(bool)> m_activeChanged;
    bool m_killWithParent = true;
    GoEvent<CombinerBool, bool()> m_killed;
    StrongPtr<GoTempl> m_templ;
    // Could not be built as its templates say (a template it names is missing, a value of them
    // could not be read, its shape made no body fixture), which was reported when it happened: what it lacks follows from that report,
    // so a lookup of a missing component on it, or below it, is only logged.
    bool m_builtIncomplete = false;
    // Whether this object or one it belongs to was built incomplete: what it lacks is only logged.
    bool lacksFollowFromReport() const;
    int m_state = Created;
    // Creation number, unique in the process: sets of objects that are walked in order are
    // ordered by it, so that the order is the same from run to run.
    const uint64_t m_serial;

private:
    Component* findComponent(const std::string& elementName) const;
    // Reports "Requested missing component %s" under the template's name; logs it only when the
    // object or an ancestor was built incomplete.
    void warnMissingComponent(const std::string& elementName);
};

template <class T>
T* GameObject::getComponentOrWarn(const std::string& elementName)
{
    if (Component* c = findComponent(elementName)) {
        // An element name always stands for one class; a mismatch is a programming error.
        T* typed = dynamic_cast<T*>(c);
        ZIB_ASSERT(typed);
        return typed;
    }
    warnMissingComponent(elementName);
    return nullptr;
}
