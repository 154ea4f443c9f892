#pragma once
#include "core/CoGoList.h"
#include "core/EnvWorld.h"
#include "core/GameObject.h"
#include "base/RefCounted.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ComponentDef;
class EnvDir;
class GoTempl;
class TemplDir;
class WoGraphical;
class WoPhysical;
class WoThinker;

// One running world: its think scheduler, physics layer, render worlds, directory tree, the
// objects it has initialised, per-type object lists, layer mask and clock.
class Env : public RefCounted {
public:
    explicit Env(const StrongPtr<TemplDir>& root);
    ~Env() override;
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

    // The view of that space, made on first request; never null.
    EnvView* view(const std::string& spaceName);
    // The render world of a space and the physics world (null without one), as their own classes.
    // Templates so that the object model never needs those classes: the cast is made where the
    // caller includes them.
    template <class W = WoGraphical>
    W* getWoGraphical(const std::string& spaceName)
    {
        return static_cast<W*>(view(spaceName));
    }
    template <class W = WoPhysical>
    W* woPhysical() const
    {
        return static_cast<W*>(m_woPhysical.get());
    }

    // An object path from the root, named templates made into objects on first request.
    GameObject* findGo(const std::string& path);
    GoTempl* findTempl(const std::string& path);
    // The directory of the path, made where missing.
    EnvDir* getEnvDir(const std::string& path);
    // The template directory of a "/"-separated path below the root one; a missing one is an
    // assertion and gives null.
    TemplDir* findTemplDir(const std::string& path);

    // The live objects with that component type (only types whose definition asks for a list);
    // killed ones are pruned on the way.
    const std::vector<StrongPtr<GameObject>>& gosWithComponent(const std::string& elementName);
    GameObject* findGoWithComponent(const std::string& elementName);

    void addGo(GameObject* go);
    void addToTypeList(ComponentDef* def, GameObject* go);
    // Drops the killed objects from m_gos, keeping the order of the rest.
    void pruneDead();
    // Kills every live object, then tears down the physics world.
    void killAll();
    void resetTime() { m_time = 0; }

    StrongPtr<WoThinker> m_woThinker;
    StrongPtr<EnvWorld> m_woPhysical;
    std::map<std::string, StrongPtr<EnvView>> m_woGraphicals;
    StrongPtr<EnvDir> m_rootDir;
    StrongPtr<TemplDir> m_rootTemplDir;
    std::map<ComponentDef*, StrongPtr<CoGoList>> m_goLists;
    std::vector<StrongPtr<GameObject>> m_gos;
    uint32_t m_layerMask;
    float m_time = 0;
    // What a higher area keeps for this environment alone, under a name of its own (the ordered
    // level list): it goes with the environment, whichever environment is current meanwhile.
    std::map<std::string, StrongPtr<RefCounted>> m_areaData;

private:
    CoGoList* prunedList(const std::string& elementName);
};

// Builds a level's environment: kills the old environment's objects and tears down its world,
// opens a new template tree on "/objects/", links each level parameter (alias -> directory) and
// "/activeLevel" (-> the level's directory), makes "/templs/game/game" and instantiates the
// level's templates, subdirectories first. The caller makes the result current and lets the old
// environment go.
StrongPtr<Env> buildLevelEnv(Env* oldEnv, const std::string& levelPath, const std::map<std::string, std::string>& params);

// The environment the frame loop thinks, steps and draws; only the game-flow step writes it.
extern StrongPtr<Env> g_currentEnv;
