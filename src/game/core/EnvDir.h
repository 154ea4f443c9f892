#pragma once
#include "core/GameObject.h"
#include "base/RefCounted.h"

#include <map>
#include <string>

class Env;
class GoTempl;
class TemplDir;

// The per-environment counterpart of a template directory: the objects made from its
// templates, by name, and its subdirectories and links. Object and template paths resolve here.
class EnvDir : public RefCounted {
public:
    // Mirrors every subdirectory of the template directory tree.
    EnvDir(Env* env, const StrongPtr<TemplDir>& templDir);
    ~EnvDir() override;
    EnvDir(const EnvDir&) = delete;
    EnvDir& operator=(const EnvDir&) = delete;

    TemplDir* templDir() const { return m_templDir.get(); }

    // An object path: directories, then a "."-separated name path ("self", "parent", an object
    // of the directory, then "parent" or child names). With create, a named template of the
    // directory is made into an object on first request. A leading "/" starts at the root.
    GameObject* findGo(const std::string& path, bool create, EnvDir** outDir = nullptr, GameObject* self = nullptr);
    GameObject* resolveGo(const std::string& namePath, bool create, GameObject* self = nullptr);
    // A template path: directories ("..", names), then a template reference.
    GoTempl* findTempl(const std::string& path, EnvDir** outDir = nullptr, GoTempl* rel = nullptr);
    // The directory of a path relative to this one, made (empty) where missing; never null.
    EnvDir* getDir(const std::string& path);
    // Gives the directory a template directory (an empty one when its parent's has no such
    // subdirectory).
    void ensureTemplDir();
    // Makes the last name of path refer to the directory of target.
    void link(const std::string& path, const std::string& target);
    // Instantiates the directory's templates, subdirectories first; "instance" false and names
    // already filed are skipped.
    void instantiateAll();

    StrongPtr<TemplDir> m_templDir;
    std::map<std::string, StrongPtr<GameObject>> m_gosByName;
    std::map<std::string, StrongPtr<EnvDir>> m_subdirs;
    Env* m_env = nullptr;
    EnvDir* m_parent = nullptr;
    std::string m_name;
};
