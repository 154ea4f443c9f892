#include "core/EnvDir.h"

#include "core/TemplDir.h"

EnvDir::EnvDir(Env* env, const StrongPtr<TemplDir>& templDir) : m_templDir(templDir), m_env(env)
{
    if (!templDir)
        return;
    for (const auto& [name, sub] : templDir->m_subdirs) {
        StrongPtr<EnvDir> child(new EnvDir(env, sub));
        child->m_name = name;
        child->m_parent = this;
        m_subdirs[name] = child;
    }
}

EnvDir::~EnvDir() = default;
