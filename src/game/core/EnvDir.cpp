/*
 * Keeps a per-environment directory tree mirroring a TemplDir tree; the constructor builds one
 * child per template subdirectory, with its name and parent set. Paths resolve in two steps:
 * "/"-separated directory names are walked through m_subdirs, with a leading "/" jumping to the
 * environment root, and then the last part resolves as a dotted object path or a template
 * reference. getDir grows the tree on demand and link files one directory under a second name.
 * instantiateAll walks the tree depth first and turns instance templates into objects filed by
 * name.
 */
#include "core/EnvDir.h"

#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "base/Log.h"
#include "base/Paths.h"

#include <vector>

EnvDir::EnvDir(Env* env, const StrongPtr<TemplDir>& templDir) : m_templDir(templDir), m_env(env)
{
    if (!templDir)
        return;
    for (const auto& [name, sub] : templDir->m_subdirs) {
        StrongPtr<EnvDir> child(new EnvDir(env, sub));
        child->m_name = name;
        // m_parent is a raw back pointer; the parent keeps the child alive through m_subdirs.
        child->m_parent = this;
        m_subdirs[name] = child;
    }
}

EnvDir::~EnvDir() = default;

GameObject* EnvDir::findGo(const std::string& path, bool create, EnvDir** outDir, GameObject* self)
{
    std::vector<std::string> parts = splitNonEmpty(path, '/');
    if (parts.empty())
        return nullptr;
    EnvDir* dir = path[0] == '/' && m_env && m_env->m_rootDir ? m_env->m_rootDir.get() : this;
    // Every part but the last is a directory, with no ".." and no creation here: a missing
    // directory logs and gives null even when create is set.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto it = dir->m_subdirs.find(parts[i]);
        if (it == dir->m_subdirs.end()) {
            logFormat("EnvDir", "findGo not found %s at %s", path, m_templDir ? m_templDir->m_path : std::string());
            return nullptr;
        }
        dir = it->second.get();
    }
    if (outDir)
        *outDir = dir;
    // For example, "/a/b/ship.gun" walks a and b from the root, then resolveGo finds "ship" among
    // b's objects and returns its child "gun".
    return dir->resolveGo(parts.back(), create, self);
}

GameObject* EnvDir::resolveGo(const std::string& namePath, bool create, GameObject* self)
{
    std::vector<std::string> names = splitNonEmpty(namePath, '.');
    if (names.empty())
        return nullptr;
    GameObject* go = nullptr;
    // "self" and "parent" name the caller's object rather than directory entries, so with a null
    // self both give null.
    if (names[0] == "self") {
        go = self;
    } else if (names[0] == "parent") {
        go = self ? self->m_parent : nullptr;
    } else {
        auto it = m_gosByName.find(names[0]);
        go = it == m_gosByName.end() ? nullptr : it->second.get();
        // The made object is filed under its name, so later lookups find it in m_gosByName instead
        // of instantiating again.
        if (!go && create && m_templDir) {
            if (GoTempl* t = m_templDir->resolveTemplRef(names[0], nullptr)) {
                StrongPtr<GameObject> made = t->instantiate(this, true);
                m_gosByName[names[0]] = made;
                go = made.get();
            }
        }
    }
    // Each further name steps to the parent or to a named child; the first miss makes go null and
    // ends the loop.
    for (size_t i = 1; i < names.size() && go; ++i)
        go = names[i] == "parent" ? go->m_parent : go->findChild(names[i]);
    return go;
}

GoTempl* EnvDir::findTempl(const std::string& path, EnvDir** outDir, GoTempl* rel)
{
    std::vector<std::string> parts = splitNonEmpty(path, '/');
    if (parts.empty())
        return nullptr;
    EnvDir* dir = path[0] == '/' && m_env && m_env->m_rootDir ? m_env->m_rootDir.get() : this;
    for (size_t i = 0; i + 1 < parts.size() && dir; ++i) {
        // ".." follows m_parent; at the root that is null and the lookup gives null.
        if (parts[i] == "..") {
            dir = dir->m_parent;
        } else {
            auto it = dir->m_subdirs.find(parts[i]);
            dir = it == dir->m_subdirs.end() ? nullptr : it->second.get();
        }
    }
    if (!dir)
        return nullptr;
    if (outDir)
        *outDir = dir;
    return dir->m_templDir ? dir->m_templDir->resolveTemplRef(parts.back(), rel) : nullptr;
}

EnvDir* EnvDir::getDir(const std::string& path)
{
    EnvDir* dir = this;
    for (const std::string& part : splitNonEmpty(path, '/')) {
        // operator[] inserts a slot. A new directory takes the parent template directory's
        // subdirectory of the same name, but its own subdirectories are not mirrored up front;
        // later getDir calls make them on demand.
        StrongPtr<EnvDir>& slot = dir->m_subdirs[part];
        if (!slot) {
            slot = new EnvDir(m_env, StrongPtr<TemplDir>());
            slot->m_parent = dir;
            slot->m_name = part;
            if (dir->m_templDir) {
                auto it = dir->m_templDir->m_subdirs.find(part);
                if (it != dir->m_templDir->m_subdirs.end())
                    slot->m_templDir = it->second;
            }
        }
        dir = slot.get();
    }
    return dir;
}

void EnvDir::ensureTemplDir()
{
    // Recurses up to the first ancestor with a template directory; if no ancestor has one, this
    // one stays null.
    if (m_templDir || !m_parent)
        return;
    m_parent->ensureTemplDir();
    TemplDir* parentDir = m_parent->m_templDir.get();
    if (parentDir)
        m_templDir = parentDir->getOrCreateDir(m_name);
}

void EnvDir::link(const std::string& path, const std::string& target)
{
    std::vector<std::string> parts = splitNonEmpty(path, '/');
    if (parts.empty())
        return;
    EnvDir* at = this;
    // splitNonEmpty drops empty parts, so "/activeLevel" is just "activeLevel" under this
    // directory; getDir likewise reads target relative to this directory.
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        at = at->getDir(parts[i]);
    StrongPtr<EnvDir> dir(getDir(target));
    dir->ensureTemplDir();
    // Any directory already under that name is replaced. The shared directory keeps its own
    // m_parent and m_name, so ".." from inside it reaches the target's parent.
    at->m_subdirs[parts.back()] = dir;
}

void EnvDir::instantiateAll()
{
    // Creation may add directories (and so entries here) on the way.
    std::vector<StrongPtr<EnvDir>> subdirs;
    subdirs.reserve(m_subdirs.size());
    for (const auto& [name, sub] : m_subdirs)
        subdirs.push_back(sub);
    // Directories added during the recursion are not in the copy and are not visited by this call.
    for (const StrongPtr<EnvDir>& sub : subdirs)
        sub->instantiateAll();
    if (!m_templDir)
        return;
    // Named templates already filed, for example made earlier by findGo with create, are skipped;
    // unnamed ones are made every time and never filed.
    m_templDir->forEachTempl([this](const std::string& name, StrongPtr<GoTempl> t) {
        if (!t->isInstance())
            return;
        if (!name.empty() && m_gosByName.count(name))
            return;
        StrongPtr<GameObject> o = t->instantiate(this, true);
        if (!name.empty())
            m_gosByName[name] = o;
    });
}
