/*
 * Holds one running world and wires its parts together. The constructor builds the directory tree
 * that mirrors the template tree and a think scheduler, plus a physics world when a factory is
 * registered; render views are made per space name on first request. Objects register themselves
 * through addGo, and through addToTypeList for types whose definition asks for it. Lookups by
 * component drop killed objects from those lists before answering. buildLevelEnv kills the old
 * environment's objects, opens a fresh template tree, links the level's aliases and instantiates
 * the level.
 */
#include "core/Env.h"

#include "core/ComponentDef.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "core/NameBit.h"
#include "core/TemplDir.h"
#include "core/WoThinker.h"
#include "base/ErrorReport.h"

StrongPtr<Env> g_currentEnv;

namespace {

// Both factories start null, so an environment made before registration gets no physics world, and
// plain EnvView objects for views made meanwhile.
PhysicsWorldFactory g_physicsWorldFactory = nullptr;
ViewFactory g_viewFactory = nullptr;

} // namespace

void setPhysicsWorldFactory(PhysicsWorldFactory factory)
{
    g_physicsWorldFactory = factory;
}

void setViewFactory(ViewFactory factory)
{
    g_viewFactory = factory;
}

Env::Env(const StrongPtr<TemplDir>& root) : m_rootTemplDir(root), m_layerMask(nameBit("default"))
{
    m_rootDir = new EnvDir(this, m_rootTemplDir);
    m_woThinker = new WoThinker;
    m_woThinker->m_env = this;
    if (g_physicsWorldFactory)
        m_woPhysical = g_physicsWorldFactory(this);
}

Env::~Env() = default;

EnvView* Env::view(const std::string& spaceName)
{
    // operator[] inserts an empty slot on the first lookup, so each space name gets one view that
    // is cached; a null result from the factory is retried on the next call.
    StrongPtr<EnvView>& world = m_woGraphicals[spaceName];
    if (!world)
        world = g_viewFactory ? g_viewFactory(this, spaceName) : StrongPtr<EnvView>(new EnvView);
    return world.get();
}

GameObject* Env::findGo(const std::string& path)
{
    return m_rootDir->findGo(path, true, nullptr, nullptr);
}

GoTempl* Env::findTempl(const std::string& path)
{
    return m_rootDir->findTempl(path, nullptr, nullptr);
}

EnvDir* Env::getEnvDir(const std::string& path)
{
    return m_rootDir->getDir(path);
}

TemplDir* Env::findTemplDir(const std::string& path)
{
    return m_rootTemplDir ? m_rootTemplDir->getSubdir(path) : nullptr;
}

CoGoList* Env::prunedList(const std::string& elementName)
{
    ComponentDef* def = findComponentDef(elementName);
    if (!def)
        return nullptr;
    // The list is made even when no object was ever added, so later addToTypeList calls share this
    // same list.
    StrongPtr<CoGoList>& list = m_goLists[def];
    if (!list)
        list = new CoGoList;
    std::vector<StrongPtr<GameObject>>& gos = list->m_gos;
    // The index advances only when nothing is erased, so the element moved into slot i is checked
    // too; erasing keeps order, so front() below is the earliest-added live object.
    for (size_t i = 0; i < gos.size();) {
        if (!gos[i] || gos[i]->isDestroyed())
            gos.erase(gos.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    return list.get();
}

const std::vector<StrongPtr<GameObject>>& Env::gosWithComponent(const std::string& elementName)
{
    // A static empty vector lets an unknown element name still return a reference that outlives
    // the call.
    static const std::vector<StrongPtr<GameObject>> none;
    CoGoList* list = prunedList(elementName);
    return list ? list->m_gos : none;
}

GameObject* Env::findGoWithComponent(const std::string& elementName)
{
    CoGoList* list = prunedList(elementName);
    return list && !list->m_gos.empty() ? list->m_gos.front().get() : nullptr;
}

void Env::addGo(GameObject* go)
{
    m_gos.emplace_back(go);
}

void Env::addToTypeList(ComponentDef* def, GameObject* go)
{
    StrongPtr<CoGoList>& list = m_goLists[def];
    if (!list)
        list = new CoGoList;
    list->m_gos.emplace_back(go);
}

void Env::pruneDead()
{
    std::erase_if(m_gos, [](const StrongPtr<GameObject>& go) { return !go || go->isDestroyed(); });
}

void Env::killAll()
{
    // The environment is held only when something already holds it, since kill hooks may drop the
    // last outside reference.
    StrongPtr<Env> self(refCount() > 0 ? this : nullptr);
    // Killed objects stay in m_gos and only null or already-dead entries are erased; size is
    // re-read each pass, so objects added by kill hooks are killed as well.
    for (size_t i = 0; i < m_gos.size();) {
        StrongPtr<GameObject> go = m_gos[i];
        if (go && !go->isDestroyed()) {
            go->kill();
            ++i;
        } else {
            m_gos.erase(m_gos.begin() + std::ptrdiff_t(i));
        }
    }
    // The physics world is told only after every object's kill hooks have run.
    if (m_woPhysical)
        m_woPhysical->onKillAll();
}

StrongPtr<Env> buildLevelEnv(Env* oldEnv, const std::string& levelPath, const std::map<std::string, std::string>& params)
{
    if (oldEnv)
        oldEnv->killAll();
    // A new tree per level, so files written during the last one (saved ships, progress) are seen.
    StrongPtr<TemplDir> root(new TemplDir);
    root->open("/objects/");
    StrongPtr<Env> env(new Env(root));
    // Aliases and "/activeLevel" are linked before anything is made, so paths used while
    // instantiating can resolve through them.
    for (const auto& [alias, target] : params)
        env->m_rootDir->link(alias, target);
    env->m_rootDir->link("/activeLevel", levelPath);
    // findGo creates on first request, so the game object exists before any of the level's
    // templates are instantiated.
    GameObject* game = env->findGo("/templs/game/game");
    ZIB_ASSERT(game);
    env->getEnvDir("/activeLevel")->instantiateAll();
    return env;
}
