#include "core/TemplDir.h"


#include <tinyxml.h>

TemplDir::TemplDir() = default;

TemplDir::~TemplDir() = default;

void TemplDir::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
}

std::map<std::string, StrongPtr<GoTempl>>& TemplDir::templs()
{
    load();
    return m_templs;
}

std::vector<StrongPtr<GoTempl>>& TemplDir::unnamedTempls()
{
    load();
    return m_unnamed;
}

static std::vector<std::string> splitNonEmpty(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

GoTempl* TemplDir::resolveTemplPath(const std::string& path, GoTempl* relative)
{
    std::vector<std::string> parts = splitNonEmpty(path, '/');
    if (parts.empty())
        return nullptr;
    TemplDir* dir = !path.empty() && path[0] == '/' && m_root ? m_root : this;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == "..") {
            dir = dir->m_parent;
        } else {
            auto it = dir->m_subdirs.find(parts[i]);
            dir = it == dir->m_subdirs.end() ? nullptr : it->second.get();
        }
        if (!dir)
            throw TemplNotFoundException();
    }
    return dir->resolveTemplRef(parts.back(), relative);
}

GoTempl* TemplDir::resolveTemplRef(const std::string& ref, GoTempl* relative)
{
    std::vector<std::string> parts = splitNonEmpty(ref, '.');
    if (parts.empty())
        return nullptr;
    GoTempl* t;
    if (parts[0] == "self") {
        t = relative;
    } else if (parts[0] == "parent") {
        t = relative ? relative->m_parent : nullptr;
    } else {
        auto& named = templs();
        auto it = named.find(parts[0]);
        t = it == named.end() ? nullptr : it->second.get();
    }
    for (size_t i = 1; i < parts.size() && t; ++i)
        t = parts[i] == "parent" ? t->m_parent : t->findChild(parts[i]);
    return t;
}
