/*
 * Covers the life cycle and tree queries of game objects. init registers the object with its
 * environment, hands each component its required siblings, and places children relative to this
 * object's placement. It then runs start phases 0 to 9, files the object in type lists, marks it
 * Initialised, inits the children and runs the postStart phases. kill runs onKill hooks, fires
 * m_killed and cascades to children. Operations that fire hooks hold the object meanwhile. Lookups
 * walk children by name or component, and templ derives a template lazily from the parent's
 * template and the name this object is filed under.
 */
#include "core/GameObject.h"

#include "core/CoPlacement.h"
#include "core/Component.h"
#include "core/ComponentDef.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "base/ErrorReport.h"
#include "base/Format.h"

bool goEventDetail::ownerAlive(const StrongPtr<GameObject>& owner)
{
    // Killed and any higher state count as dead; Created and Initialised count as alive.
    return owner && owner->m_state < GameObject::Killed;
}

namespace {
// Keeps an object alive while its own operation runs, when something holds it at all: a hook
// may drop the last outside reference. An object nobody holds is left to its maker.
StrongPtr<GameObject> holdWhileRunning(GameObject* go)
{
    return go->refCount() > 0 ? StrongPtr<GameObject>(go) : StrongPtr<GameObject>();
}

// Shared by every object and incremented before use, so the first serial is 1.
uint64_t s_lastGoSerial = 0;
} // namespace

GameObject::GameObject() : m_serial(++s_lastGoSerial) {}

GameObject::~GameObject()
{
    // Components outlive their object when a list still holds them; they must not reach back.
    for (auto& [name, component] : m_components)
        if (component && component->m_owner == this)
            component->m_owner = nullptr;
}

Env* GameObject::env() const
{
    return m_envDir ? m_envDir->m_env : nullptr;
}

void GameObject::init()
{
    // Only a Created object initialises; a second call, or a call on a killed object, returns at
    // once.
    if (m_state != Created)
        return;
    StrongPtr<GameObject> self = holdWhileRunning(this);
    Env* environment = env();
    // The object joins m_gos before any component starts, so one killed while starting stays
    // listed until it is pruned.
    if (environment)
        environment->addGo(this);

    for (auto& [name, component] : m_components) {
        if (!component)
            continue;
        ComponentDef* def = component->getDef();
        // Each required definition's m_member gets the component and the sibling under that
        // element name, which may be null; findComponent does not warn.
        for (const auto& required : def->m_requiredComponents)
            required->m_member(component.get(), findComponent(required->m_elementName));
    }

    // Children are placed before any component starts: each child's transform becomes this
    // transform times its m_childOffset, and it takes this space name. Children without a
    // placement are left alone.
    if (CoPlacement* placement = dynamic_cast<CoPlacement*>(findComponent("placement"))) {
        for (size_t i = 0; i < m_children.size(); ++i) {
            StrongPtr<GameObject> child = m_children[i];
            CoPlacement* childPlacement = child ? dynamic_cast<CoPlacement*>(child->findComponent("placement")) : nullptr;
            if (!childPlacement)
                continue;
            childPlacement->setTransform(placement->m_transform * childPlacement->m_childOffset);
            childPlacement->m_spaceName = placement->m_spaceName;
        }
    }

    // Phases form the outer loop, so every component's phase 0 runs before any phase 1; within a
    // phase, components go in element-name order. For example, "b" with phase 0 and "a" with phase
    // 2 give b.start(0) then a.start(2).
    for (int phase = 0; phase <= 9; ++phase) {
        for (auto it = m_components.begin(); it != m_components.end(); ++it) {
            // The strong copy keeps the component alive if a start hook replaces its slot.
            StrongPtr<Component> component = it->second;
            if (component && component->getDef()->hasStartPhase(phase))
                component->start(phase);
        }
    }

    // This runs even when a start hook killed the object; prunedList drops it from the list later.
    if (environment) {
        for (auto& [name, component] : m_components) {
            ComponentDef* def = component ? component->getDef() : nullptr;
            if (def && def->m_addToTypeList)
                environment->addToTypeList(def, this);
        }
    }

    // A component that killed its own object while starting leaves it killed.
    if (m_state >= Killed)
        return;
    m_state = Initialised;

    // Children init only once this object is Initialised; size is re-read each pass, so children
    // added meanwhile are reached too.
    for (size_t i = 0; i < m_children.size(); ++i) {
        StrongPtr<GameObject> child = m_children[i];
        if (child)
            child->init();
    }

    // postStart uses the same phase test and runs after the whole subtree has initialised.
    for (int phase = 0; phase <= 9; ++phase) {
        for (auto it = m_components.begin(); it != m_components.end(); ++it) {
            StrongPtr<Component> component = it->second;
            if (component && component->getDef()->hasStartPhase(phase))
                component->postStart(phase);
        }
    }
}

void GameObject::kill()
{
    // The state is set before any hook runs, so a kill reached again from a hook returns here.
    if (m_state >= Killed)
        return;
    StrongPtr<GameObject> self = holdWhileRunning(this);
    m_state = Killed;
    for (auto it = m_components.begin(); it != m_components.end(); ++it) {
        StrongPtr<Component> component = it->second;
        if (component)
            component->onKill();
    }
    // Fired only after every component's onKill has run.
    m_killed.fire();
    for (size_t i = 0; i < m_children.size(); ++i) {
        StrongPtr<GameObject> child = m_children[i];
        // Children with m_killWithParent false stay alive and stay in m_children.
        if (child && child->m_killWithParent)
            child->kill();
    }
}

void GameObject::setActive(bool active)
{
    // Listeners still see the old m_active, and isActiveInTree's old answer, while the event
    // fires; setting the same value fires nothing.
    if (active != m_active) {
        StrongPtr<GameObject> self = holdWhileRunning(this);
        m_activeChanged.fire(active);
    }
    m_active = active;
}

bool GameObject::isActiveInTree() const
{
    // An inactive object anywhere up the parent chain makes this one inactive, even when its own
    // flag is true.
    for (const GameObject* go = this; go; go = go->m_parent)
        if (!go->m_active)
            return false;
    return true;
}

void GameObject::expectCursorSprite()
{
    (void)getComponentOrWarn<Component>("spriteSource");
}

void GameObject::addChild(GameObject* child)
{
    StrongPtr<GameObject> self = holdWhileRunning(this);
    // No duplicate check: a child added twice appears twice in m_children.
    m_children.emplace_back(child);
    m_childAdded.fire(child);
}

Component* GameObject::addComponent(const std::string& elementName, const StrongPtr<Component>& component)
{
    // operator[] creates the slot, so storing a null component leaves an entry that hasComponent
    // counts but findComponent returns as null.
    StrongPtr<Component>& slot = m_components[elementName];
    // A component replaced by another is no longer part of this object.
    if (slot && slot != component && slot->m_owner == this)
        slot->m_owner = nullptr;
    slot = component;
    if (component)
        component->m_owner = this;
    return component.get();
}

Component* GameObject::findComponent(const std::string& elementName) const
{
    auto it = m_components.find(elementName);
    return it == m_components.end() ? nullptr : it->second.get();
}

bool GameObject::hasComponent(const std::string& elementName) const
{
    return m_components.count(elementName) != 0;
}

bool GameObject::hasPlacement() const
{
    return hasComponent("placement");
}

CoPlacement* GameObject::getPlacement()
{
    return getComponentOrWarn<CoPlacement>("placement");
}

bool GameObject::lacksFollowFromReport() const
{
    // The walk starts at this object itself, then its ancestors.
    for (const GameObject* go = this; go; go = go->m_parent)
        if (go->m_builtIncomplete)
            return true;
    return false;
}

void GameObject::warnMissingComponent(const std::string& elementName)
{
    GoTempl* t = templ();
    // The error context is pushed only when there is a template and is popped under the same test.
    if (t)
        pushErrorContext(t->fullName() + "\n");
    reportUnlessFollowing(lacksFollowFromReport(), formatString("Requested missing component %s", elementName));
    if (t)
        popErrorContext();
}

GameObject* GameObject::findChild(const std::string& name) const
{
    auto it = m_childrenByName.find(name);
    return it == m_childrenByName.end() ? nullptr : it->second.get();
}

GameObject* GameObject::findDescendant(const std::string& name)
{
    // A direct child by name comes first, then a depth-first search. Killed or null entries met on
    // the way are erased from m_children only, and findChild can still return a killed child.
    if (GameObject* child = findChild(name))
        return child;
    for (size_t i = 0; i < m_children.size();) {
        StrongPtr<GameObject> child = m_children[i];
        if (child && child->m_state < Killed) {
            if (GameObject* found = child->findDescendant(name))
                return found;
            ++i;
        } else {
            m_children.erase(m_children.begin() + std::ptrdiff_t(i));
        }
    }
    return nullptr;
}

GameObject* GameObject::findDescendantWithComponent(const std::string& elementName) const
{
    // Depth-first, parent before children; killed subtrees are skipped whole.
    for (const StrongPtr<GameObject>& child : m_children) {
        if (!child || child->m_state >= Killed)
            continue;
        if (child->hasComponent(elementName))
            return child.get();
        if (GameObject* found = child->findDescendantWithComponent(elementName))
            return found;
    }
    return nullptr;
}

GameObject* GameObject::findAncestorWithComponent(const std::string& elementName)
{
    // The search includes this object itself.
    for (GameObject* go = this; go; go = go->m_parent)
        if (go->hasComponent(elementName))
            return go;
    return nullptr;
}

void GameObject::collectWithComponent(const std::string& elementName, std::vector<GameObject*>& out) const
{
    for (const StrongPtr<GameObject>& child : m_children) {
        if (!child || child->m_state >= Killed)
            continue;
        if (child->hasComponent(elementName))
            out.push_back(child.get());
        // Recursion continues below a matching child, so nested matches are collected too, each
        // before its descendants.
        child->collectWithComponent(elementName, out);
    }
}

GoTempl* GameObject::templ()
{
    if (m_templ)
        return m_templ.get();
    if (!m_parent)
        return nullptr;
    // Finds the name this object is filed under in its parent; an object not filed by name gets
    // null. The result is cached in m_templ.
    for (const auto& [name, child] : m_parent->m_childrenByName) {
        if (child.get() != this)
            continue;
        GoTempl* parentTempl = m_parent->templ();
        if (!parentTempl)
            return nullptr;
        m_templ = parentTempl->getOrCreateChild(name);
        return m_templ.get();
    }
    return nullptr;
}

std::string GameObject::templName()
{
    GoTempl* t = templ();
    return t ? t->m_name : std::string();
}
