#pragma once
#include "core/GoTempl.h"
#include "core/RefCounted.h"

#include <map>
#include <string>
#include <vector>

class TiXmlDocument;

// Raised when a template path passes through a directory that does not exist.
class TemplNotFoundException {};

// The in-memory mirror of one folder of template XML files, read on first use.
class TemplDir : public RefCounted {
public:
    TemplDir();
    ~TemplDir() override;
    TemplDir(const TemplDir&) = delete;
    TemplDir& operator=(const TemplDir&) = delete;

    // Reads the directory's files once.
    void load();
    std::map<std::string, StrongPtr<GoTempl>>& templs();
    std::vector<StrongPtr<GoTempl>>& unnamedTempls();

    // The template named by a "/"-separated path (".." goes up, a leading "/" starts at the
    // root), or null; a missing directory raises TemplNotFoundException.
    GoTempl* resolveTemplPath(const std::string& path, GoTempl* relative);
    // The template named by a "."-separated reference inside this directory, or null.
    GoTempl* resolveTemplRef(const std::string& ref, GoTempl* relative);

    std::map<std::string, StrongPtr<TemplDir>> m_subdirs;
    std::map<std::string, StrongPtr<GoTempl>> m_templs;
    std::vector<StrongPtr<GoTempl>> m_unnamed;
    std::vector<TiXmlDocument*> m_docs;
    std::vector<std::string> m_files;
    bool m_loaded = false;
    std::string m_path;
    std::string m_relPath;
    TemplDir* m_root = nullptr;
    TemplDir* m_parent = nullptr;
};
