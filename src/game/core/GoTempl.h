#pragma once
#include "core/CoTempl.h"
#include "core/RefCounted.h"

#include <map>
#include <string>
#include <vector>

class EnvDir;
class GameObject;
class TemplDir;
class TiXmlElement;

// One "go" element of a template file: a recipe for a game object with its components and
// children, inheriting from the templates named in "templs".
class GoTempl : public RefCounted {
public:
    // Reads the element's name, parent references, child templates and component elements.
    GoTempl(TemplDir* dir, TiXmlElement* element);
    ~GoTempl() override;
    GoTempl(const GoTempl&) = delete;
    GoTempl& operator=(const GoTempl&) = delete;

    // The absolute template path: the directory's relative path and the name, a child adding
    // "." and its own name.
    std::string fullName() const;
    GoTempl* findChild(const std::string& name) const;
    // The named child, made (with a new "go" element) when there is none.
    GoTempl* getOrCreateChild(const std::string& name);

    // Every template this one inherits from, in lookup order; the template itself is not in it.
    void collectParents(std::vector<GoTempl*>& out);
    void collectChildParents(std::vector<GoTempl*>& out, const std::string& name);
    void collectGrandchildParents(std::vector<GoTempl*>& out, const std::string& childName, const std::string& name);

    // The component templates of one element name along the inheritance, as T.
    template <class T>
    void collectCoTempls(const std::string& elementName, std::vector<T*>& out)
    {
        static std::vector<GoTempl*> parents;
        parents.clear();
        collectParents(parents);
        for (GoTempl* p : parents) {
            auto it = p->m_coTempls.find(elementName);
            if (it != p->m_coTempls.end())
                out.push_back(static_cast<T*>(it->second.get()));
        }
    }

    TemplDir* m_dir = nullptr;
    TiXmlElement* m_element = nullptr;
    std::vector<StrongPtr<GoTempl>> m_children;
    std::map<std::string, StrongPtr<GoTempl>> m_childrenByName;
    std::map<std::string, StrongPtr<CoTempl>> m_coTempls;
    GoTempl* m_parent = nullptr;
    std::string m_name;
    std::vector<std::string> m_templs;
    int m_serial = 0;

private:
    GoTempl() = default;
};

// The environment directory and the object of each template creation under way, innermost
// last; object and template references in templates are resolved from their tops.
extern std::vector<EnvDir*> envDirContextStack;
extern std::vector<GameObject*> goContextStack;

GameObject* findGoInContext(const std::string& path, bool create, EnvDir** outDir = nullptr);
GoTempl* findTemplInContext(const std::string& path, EnvDir** outDir = nullptr);
