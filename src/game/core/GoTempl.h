#pragma once
#include "core/CoTempl.h"
#include "base/RefCounted.h"
#include "core/TemplDoc.h"

#include <functional>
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

    // Makes an object from the template, or applies the template onto target: parent templates
    // first and in order, then the components, the active flag and the children; initialises
    // the object when asked. setTempl makes this the object's template.
    StrongPtr<GameObject> create(EnvDir* envDir, GameObject* parentGo, bool init, StrongPtr<GameObject> target,
                                 bool setTempl);
    StrongPtr<GameObject> instantiateUnder(EnvDir* envDir, GameObject* parentGo, bool init);
    StrongPtr<GameObject> instantiate(EnvDir* envDir, bool init);
    // The object as a child of parentGo, in parentGo's directory; null parentGo is reported.
    StrongPtr<GameObject> instantiateChild(GameObject* parentGo, bool init);

    // The absolute template path: the directory's relative path and the name, a child adding
    // "." and its own name.
    std::string fullName() const;
    // False only for the attribute text "false".
    bool isInstance() const;
    bool isActive() const;
    GoTempl* findChild(const std::string& name) const;
    // The named child, made (with a new "go" element) when there is none.
    GoTempl* getOrCreateChild(const std::string& name);

    // Every template this one inherits from, in lookup order; the template itself is not in it.
    // A parent reference through a missing folder raises TemplNotFoundException.
    void collectParents(std::vector<GoTempl*>& out);
    void collectChildParents(std::vector<GoTempl*>& out, const std::string& name);
    void collectGrandchildParents(std::vector<GoTempl*>& out, const std::string& childName, const std::string& name);

    // The component templates of one element name along the inheritance, as T. References
    // that cannot be resolved contribute nothing.
    template <class T>
    void collectCoTempls(const std::string& elementName, std::vector<T*>& out)
    {
        static std::vector<GoTempl*> parents;
        parents.clear();
        collectResolvableParents(parents);
        for (GoTempl* p : parents) {
            auto it = p->m_coTempls.find(elementName);
            if (it != p->m_coTempls.end())
                out.push_back(static_cast<T*>(it->second.get()));
        }
    }
    // Whether this template or one it inherits from has a component element of that name.
    bool hasCoTempl(const std::string& elementName);
    // The component template of that element name, made empty when absent; null for a name no
    // component class has.
    CoTempl* getOrCreateCoTempl(const std::string& elementName);

    // A new unnamed template inheriting from this one, in dir (or as a child of parentTempl).
    // Nothing reaches a file before save.
    StrongPtr<GoTempl> createDerived(TemplDir* dir, GoTempl* parentTempl);
    void rename(const std::string& name);
    // Detaches the template from its directory, document and enclosing template.
    void remove();
    // Writes the component templates and the children back into the element.
    void write();
    // Writes the template and saves its whole document; false (after a report) when the file
    // could not be written, the previous file then being kept. While the file is frozen, what is
    // written is the file as it was frozen.
    bool save();
    // Freezes the template's file as it stands now (the template written out first) for as long
    // as `holds` answers true, which every save asks: each save meanwhile, of any template of the
    // file, writes the file as it was frozen, and one that fails is told as any; the templates
    // change in memory as before, and the first save once no hold lasts writes them as they then
    // are. A file already frozen by a hold that still lasts stays as that one froze it. What
    // freezes the player's ship: the pieces the player holds in the builder. Nothing for a
    // template outside a template file.
    void freezeFile(std::function<bool()> holds);

    TemplDir* m_dir = nullptr;
    TiXmlElement* m_element = nullptr;
    std::vector<StrongPtr<GoTempl>> m_children;
    std::map<std::string, StrongPtr<GoTempl>> m_childrenByName;
    std::map<std::string, StrongPtr<CoTempl>> m_coTempls;
    GoTempl* m_parent = nullptr;
    std::string m_name;
    std::vector<std::string> m_templs;
    int m_serial = 0;
    // Keeps the document of m_element alive (null for an element outside a template file).
    StrongPtr<TemplDoc> m_doc;

    // Offers a "swfSource" component template to the registered swap (setSwfSourceSwap): true when
    // the object got other components in its place, false when there is no swap or it declined.
    static bool swapSwfSource(CoTempl* swfSourceTempl, GameObject* go);

private:
    GoTempl() = default;
    StrongPtr<GameObject> createStep(EnvDir* envDir, GameObject* parentGo, bool init, StrongPtr<GameObject> target,
                                     bool setTempl);
    // collectParents that skips references through missing folders.
    void collectResolvableParents(std::vector<GoTempl*>& out);
    void collectParentsImpl(std::vector<GoTempl*>& out, bool raise);
    void collectChildParentsImpl(std::vector<GoTempl*>& out, const std::string& name, bool raise);
    void collectGrandchildParentsImpl(std::vector<GoTempl*>& out, const std::string& childName,
                                      const std::string& name, bool raise);
    GoTempl* resolveParent(const std::string& ref, bool raise);
    // "Parent templ %s not found", with the file that names it; refDir is the folder the
    // reference reached, when it exists, and object the one built without the parent.
    void reportMissingParent(const std::string& ref, EnvDir* refDir, const GameObject* object) const;
};

// Offered every "swfSource" template before it is made into a component of the object; when it
// answers true the object got other components in its place and the template is skipped. The
// vector-animation area registers it.
using CoTemplSwap = bool (*)(CoTempl* swfSourceTempl, GameObject* go);
void setSwfSourceSwap(CoTemplSwap swap);
// Called with the file path after each successful save of a template document (the developer data
// build copies the file back into the source tree).
using TemplSavedHook = void (*)(const std::string& path);
void setTemplSavedHook(TemplSavedHook hook);

// Tells that the template at the (absolute) path is missing, in message: a report, or a line of
// the log where a file other than a template file lacks it, which its own report tells
// (TemplGaps.h).
void reportMissingTempl(const std::string& path, const std::string& message);

// The environment directory and the object of each template creation under way, innermost
// last; object and template references in templates are resolved from their tops.
extern std::vector<EnvDir*> envDirContextStack;
extern std::vector<GameObject*> goContextStack;

// Null while no creation runs.
GameObject* findGoInContext(const std::string& path, bool create, EnvDir** outDir = nullptr);
GoTempl* findTemplInContext(const std::string& path, EnvDir** outDir = nullptr);
