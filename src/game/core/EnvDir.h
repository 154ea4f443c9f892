#pragma once
#include "core/GameObject.h"
#include "core/RefCounted.h"

#include <map>
#include <string>

class Env;
class TemplDir;

// The per-environment counterpart of a template directory: the objects made from its
// templates, by name, and its subdirectories.
class EnvDir : public RefCounted {
public:
    // Mirrors every subdirectory of the template directory tree.
    EnvDir(Env* env, const StrongPtr<TemplDir>& templDir);
    ~EnvDir() override;
    EnvDir(const EnvDir&) = delete;
    EnvDir& operator=(const EnvDir&) = delete;

    TemplDir* templDir() const { return m_templDir.get(); }

    StrongPtr<TemplDir> m_templDir;
    std::map<std::string, StrongPtr<GameObject>> m_gosByName;
    std::map<std::string, StrongPtr<EnvDir>> m_subdirs;
    Env* m_env = nullptr;
    EnvDir* m_parent = nullptr;
    std::string m_name;
};
