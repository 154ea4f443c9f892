/*
 * Reads a template tree from an XML element: "go" children become child templates, other child
 * elements become component templates keyed by element name, and the "templs" attribute lists
 * references to parent templates. createStep builds a game object by first applying each
 * referenced parent onto the same object, then this template's components, then its instance
 * children, and calls init only at the end of the outermost call. The collect walks list inherited
 * templates depth-first, guarded against cycles by s_collectPath, while s_createChain guards
 * creation. createStep pushes envDirContextStack and goContextStack so that property references
 * resolved during creation are looked up relative to the object being built. The editing functions
 * change the XML in memory, and write and save put component values back into it and onto disk.
 */
#include "core/GoTempl.h"

#include "core/ComponentDef.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GameObject.h"
#include "core/InstallCoImpl.h"
#include "core/PropertyValues.h"
#include "core/TemplDir.h"
#include "core/TemplGaps.h"
#include "fs/HeldSaves.h"
#include "fs/UnsavedFiles.h"
#include "fs/XmlFile.h"
#include "fs/fileSystem.h"
#include "base/ErrorReport.h"
#include "base/Format.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// Incremented by the element constructor, so templates read from XML get serials in the order they
// were constructed.
int s_templSerial = 0;
// While null, swapSwfSource returns false and swfSource components are instantiated like any
// other.
CoTemplSwap s_swfSourceSwap = nullptr;
// Called with the file path after each successful save, when set.
TemplSavedHook s_templSavedHook = nullptr;

// A template missing because a file other than a template file lacks it: that file's report
// tells the player (the teller makes it once per file), the developer's message goes to the log.
bool followsFromTemplGap(const std::string& path, const std::string& message, const GameObject* object)
{
    // Only references starting with '/' are checked against the template gaps; any other reference
    // is reported normally by the caller.
    if (path.empty() || path[0] != '/')
        return false;
    // No gap known for the path means the caller reports the error itself.
    std::optional<TemplGap> gap = tellTemplGap(path);
    if (!gap)
        return false;
    logFollowingError(message);
    TemplGaps::note(*gap, object);
    return true;
}

// A template that inherits from itself, directly or through others, is reported once per run.
void reportInheritanceCycle(const GoTempl* t)
{
    // Keyed by full name, so two templates with the same full name share a single report.
    static std::set<std::string> reported;
    std::string name = t->fullName();
    // insert().second is true only the first time a name is seen.
    if (reported.insert(name).second)
        reportError(formatString("Templ %s inherits from itself", name));
}

// The inheritance walks under way, outermost first. A walk that reaches a step it is already
// inside would go round for ever: that step is left out.
struct CollectStep {
    // Kind 0 is a parents walk, 1 a child walk and 2 a grandchild walk; a and b point to the name
    // strings that walk was called with and stay valid while it runs.
    const GoTempl* templ;
    int kind;
    const std::string* a;
    const std::string* b;
};
std::vector<CollectStep> s_collectPath;

class CollectGuard {
public:
    CollectGuard(const GoTempl* t, int kind, const std::string* a = nullptr, const std::string* b = nullptr)
    {
        for (const CollectStep& s : s_collectPath) {
            // Steps of the same kind carry the same non-null name pointers, so dereferencing s.a
            // and s.b is only reached when they were pushed non-null; kind 0 matches on template
            // alone.
            if (s.templ == t && s.kind == kind && (!a || *s.a == *a) && (!b || *s.b == *b)) {
                reportInheritanceCycle(t);
                // The guard stays not entered, and the caller returns without walking, so the
                // repeated branch adds nothing to the output.
                return;
            }
        }
        s_collectPath.push_back({t, kind, a, b});
        m_entered = true;
    }
    ~CollectGuard()
    {
        // Pops only what this guard pushed, keeping the path balanced across early returns and
        // repeats.
        if (m_entered)
            s_collectPath.pop_back();
    }
    CollectGuard(const CollectGuard&) = delete;
    CollectGuard& operator=(const CollectGuard&) = delete;
    bool entered() const { return m_entered; }

private:
    bool m_entered = false;
};

// The templates being applied by the creation under way, each with the object it is applied
// onto. Every public create starts a chain of its own, so creations started by components are
// not mistaken for cycles.
struct CreateStep {
    GoTempl* templ;
    GameObject* go;
};
std::vector<CreateStep> s_createChain;

// True when template t is already being applied onto this same object; used for templs references,
// where one object receives several templates.
bool isAppliedOnto(GoTempl* t, GameObject* go)
{
    return std::any_of(s_createChain.begin(), s_createChain.end(),
                       [&](const CreateStep& s) { return s.templ == t && s.go == go; });
}

// True when t is being applied onto any object in this chain; used for child templates, which each
// get an object of their own.
bool isBeingCreated(GoTempl* t)
{
    return std::any_of(s_createChain.begin(), s_createChain.end(), [&](const CreateStep& s) { return s.templ == t; });
}

// Pops what a creation pushed, also when it leaves early.
template <class T>
class StackEntry {
public:
    StackEntry(std::vector<T>& stack, const T& value) : m_stack(stack) { m_stack.push_back(value); }
    ~StackEntry()
    {
        // Never pops an empty vector, even if the stack was emptied while the entry lived.
        if (!m_stack.empty())
            m_stack.pop_back();
    }
    StackEntry(const StackEntry&) = delete;
    StackEntry& operator=(const StackEntry&) = delete;

private:
    std::vector<T>& m_stack;
};

// Keeps a template alive while it detaches itself from what holds it.
StrongPtr<GoTempl> holdWhileRunning(GoTempl* t)
{
    // A template that no strong pointer holds is not wrapped, so this never takes the first count
    // on it.
    return t->refCount() > 0 ? StrongPtr<GoTempl>(t) : StrongPtr<GoTempl>();
}

} // namespace

GoTempl::GoTempl(TemplDir* dir, TiXmlElement* element)
    : m_dir(dir), m_element(element), m_serial(s_templSerial++), m_doc(TemplDoc::of(element))
{
    // A missing name attribute leaves m_name empty, which later keeps the object out of name maps.
    if (const char* name = element->Attribute("name"))
        m_name = name;
    if (const char* templs = element->Attribute("templs")) {
        // Read through a fixed buffer: up to 999 characters; references are split at spaces.
        char buf[1000];
        // A longer attribute is cut at 999 characters. Example: " base  extra " yields "base" and
        // "extra"; runs of spaces give empty pieces, which the p > start check drops.
        std::strncpy(buf, templs, sizeof(buf) - 1);
        buf[sizeof(buf) - 1] = '\0';
        for (char* p = buf; *p;) {
            while (*p == ' ')
                ++p;
            char* start = p;
            while (*p && *p != ' ')
                ++p;
            if (p > start)
                m_templs.emplace_back(start, size_t(p - start));
        }
    }
    // Child elements that are neither "go" nor a known component definition are skipped, as are
    // definitions that return no component template.
    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* value = child->Value();
        if (!value)
            continue;
        if (std::strcmp(value, "go") == 0) {
            StrongPtr<GoTempl> t(new GoTempl(dir, child));
            t->m_parent = this;
            m_children.push_back(t);
            // Only named children enter m_childrenByName; a later child with the same name
            // replaces the earlier one there while both stay in m_children.
            if (child->Attribute("name"))
                m_childrenByName[t->m_name] = t;
            continue;
        }
        ComponentDef* def = findComponentDef(value);
        if (!def)
            continue;
        StrongPtr<CoTempl> coTempl = def->createTempl(child);
        if (!coTempl)
            continue;
        coTempl->m_goTempl = this;
        // A second element of the same name replaces the first component template.
        m_coTempls[value] = coTempl;
    }
}

GoTempl::~GoTempl() = default;

void GoTempl::reportMissingParent(const std::string& ref, EnvDir* refDir, const GameObject* object) const
{
    const TiXmlDocument* doc = m_element ? m_element->GetDocument() : nullptr;
    const std::string message = formatString("Parent templ %s not found, named by %s in %s line %d", ref, fullName(),
                                             doc ? fs::osPath(doc->ValueStr()) : std::string("(no file)"),
                                             m_element ? m_element->Row() : 0);
    // A folder with a file that could not be read has been reported by its file: the templates
    // missing from it follow from that report.
    TemplDir* folder = refDir ? refDir->templDir() : nullptr;
    // Order of checks: a folder with an unread file only logs; otherwise a template gap logs and
    // notes the object; only then is the error reported to the player.
    if (folder && folder->hasUnreadFile())
        logFollowingError(message);
    else if (!followsFromTemplGap(ref, message, object))
        reportError(message);
}

void reportMissingTempl(const std::string& path, const std::string& message)
{
    // Same routing as reportMissingParent, without the unread-folder check and without an object
    // to note.
    if (!followsFromTemplGap(path, message, nullptr))
        reportError(message);
}

std::string GoTempl::fullName() const
{
    // Nested names are joined with dots up to the top template. Example: "door" under top-level
    // "house" in a folder whose m_relPath is "town/" gives "town/house.door".
    if (m_parent)
        return m_parent->fullName() + "." + m_name;
    return (m_dir ? m_dir->m_relPath : std::string()) + m_name;
}

bool GoTempl::isInstance() const
{
    const char* v = m_element ? m_element->Attribute("instance") : nullptr;
    // Only the exact value "false" turns this off; a missing attribute, a missing element, or
    // values such as "0" count as true.
    return !v || std::strcmp(v, "false") != 0;
}

bool GoTempl::isActive() const
{
    const char* v = m_element ? m_element->Attribute("isActive") : nullptr;
    // Same rule as isInstance: anything but the exact string "false" means active.
    return !v || std::strcmp(v, "false") != 0;
}

GoTempl* GoTempl::findChild(const std::string& name) const
{
    auto it = m_childrenByName.find(name);
    // Unnamed children are never found here, since only named ones are in m_childrenByName.
    return it == m_childrenByName.end() ? nullptr : it->second.get();
}

GoTempl* GoTempl::getOrCreateChild(const std::string& name)
{
    if (GoTempl* existing = findChild(name))
        return existing;
    StrongPtr<GoTempl> t(new GoTempl);
    t->m_dir = m_dir;
    // Without an element of its own the new child gets none either, and createStep skips children
    // without an element.
    if (m_element) {
        TiXmlElement* e = new TiXmlElement("go");
        e->SetAttribute("name", name.c_str());
        t->m_element = m_element->LinkEndChild(e)->ToElement();
        // The child shares this template's document, so saving either writes the same file.
        t->m_doc = m_doc;
    }
    t->m_name = name;
    t->m_parent = this;
    m_childrenByName[name] = t;
    m_children.push_back(t);
    return t.get();
}

// ---- Creation

StrongPtr<GameObject> GoTempl::create(EnvDir* envDir, GameObject* parentGo, bool init, StrongPtr<GameObject> target,
                                      bool setTempl)
{
    std::vector<CreateStep> outer;
    // The outer chain is set aside so a creation started from inside another (for example by a
    // component) starts with an empty chain and is not taken for a cycle; it is put back
    // afterwards.
    outer.swap(s_createChain);
    StrongPtr<GameObject> o = createStep(envDir, parentGo, init, target, setTempl);
    s_createChain.swap(outer);
    return o;
}

StrongPtr<GameObject> GoTempl::createStep(EnvDir* envDir, GameObject* parentGo, bool init,
                                          StrongPtr<GameObject> target, bool setTempl)
{
    // Keeps this template alive while a component made from it changes what holds it.
    StrongPtr<GoTempl> self = holdWhileRunning(this);
    TiXmlDocument* doc = m_element ? m_element->GetDocument() : nullptr;
    // The context names the template and its file and row for any error raised while it is
    // loading.
    ErrorContext context(formatString("Loading GoTempl %s : (%s:%d)\n", fullName(), doc ? doc->ValueStr() : std::string(),
                                      m_element ? m_element->Row() : 0));
    ZIB_ASSERT(envDir);
    // Without a folder nothing is built and the target is handed back as given, possibly null.
    if (!envDir)
        return target;

    Env* env = envDir->m_env;
    // References are resolved from the environment's folder for this template's own relative path,
    // falling back to envDir when the environment, its root or the template folder is missing.
    EnvDir* templEnvDir = env && env->m_rootDir && m_dir ? env->m_rootDir->getDir(m_dir->m_relPath) : envDir;
    StackEntry<EnvDir*> envDirEntry(envDirContextStack, templEnvDir);

    StrongPtr<GameObject> o = target ? target : StrongPtr<GameObject>(new GameObject);
    if (!m_name.empty())
        envDir->m_gosByName.emplace(m_name, o);
    // Keeps a template set by an outer call, since parents applied onto the same object must not
    // replace it.
    if (!o->templ())
        o->m_templ = this;
    // Only the outermost call passes parentGo; nested calls pass null and their callers attach the
    // result.
    if (parentGo) {
        o->m_parent = parentGo;
        parentGo->addChild(o.get());
        parentGo->m_childrenByName[m_name] = o;
    }

    // Named children get their objects before the parents run, so a child that a parent also
    // defines becomes one object.
    for (size_t i = 0; i < m_children.size(); ++i) {
        StrongPtr<GoTempl> c = m_children[i];
        // Only named instance children with an element get objects created in advance.
        if (!c->isInstance() || !c->m_element || c->m_name.empty())
            continue;
        if (GameObject* existing = o->findChild(c->m_name)) {
            // An existing child is kept, and re-pointed at this child template only when this call
            // sets templates.
            if (setTempl)
                existing->m_templ = c;
        } else {
            StrongPtr<GameObject> child(new GameObject);
            child->m_templ = c;
            child->m_parent = o.get();
            o->addChild(child.get());
            o->m_childrenByName[c->m_name] = child;
        }
    }

    // While this entry lives, the object being built is the innermost context for reference
    // lookups.
    StackEntry<GameObject*> goEntry(goContextStack, o.get());
    {
        // Popped when the block ends, before init runs.
        StackEntry<CreateStep> chainEntry(s_createChain, CreateStep{this, o.get()});

        for (size_t i = 0; i < m_templs.size(); ++i) {
            const std::string ref = m_templs[i];
            // This is o, pushed just above.
            GameObject* top = goContextStack.empty() ? nullptr : goContextStack.back();
            EnvDir* d = nullptr;
            // d receives the folder where the parent was found, and that folder is used to apply
            // it.
            GoTempl* p = envDirContextStack.back()->findTempl(ref, &d, top ? top->templ() : nullptr);
            if (!p) {
                reportMissingParent(ref, d, o.get());
                // A missing parent marks the object incomplete, but creation goes on with the
                // remaining references.
                o->m_builtIncomplete = true;
                continue;
            }
            if (isAppliedOnto(p, o.get())) {
                reportInheritanceCycle(p);
                continue;
            }
            // Parents are applied in listed order onto o itself, without init and without setting
            // templates, so their components exist before this template's and can be handed to
            // instantiate below.
            p->createStep(d ? d : envDir, nullptr, false, o, false);
        }

        // Without an environment every layer is allowed.
        uint32_t layerMask = env ? env->m_layerMask : ~0u;
        for (auto it = m_coTempls.begin(); it != m_coTempls.end(); ++it) {
            const std::string& e = it->first;
            StrongPtr<CoTempl> t = it->second;
            ComponentDef* def = findComponentDef(e);
            // Example: a definition with mask 0x2 in an environment with mask 0x1 gives 0 and is
            // skipped.
            if (!def || !(def->m_layerMask & layerMask))
                continue;
            // A refused value marks the object incomplete, yet the component is still built.
            if (t->m_refusedValue)
                o->m_builtIncomplete = true;
            // When the swap takes over, no component is instantiated from this template.
            if (e == "swfSource" && swapSwfSource(t.get(), o.get()))
                continue;
            auto existing = o->m_components.find(e);
            // The component of the same name left by a parent template, if any, is passed in so
            // this template builds on it; a null result adds nothing.
            StrongPtr<Component> comp = t->instantiate(existing == o->m_components.end() ? nullptr : existing->second.get());
            if (!comp)
                continue;
            o->addComponent(e, comp);
            for (const auto& installer : def->m_installers)
                installer->install(o.get(), comp.get());
        }

        // Parents ran first, so this template's isActive is the last one applied and wins.
        o->setActive(isActive());
        if (setTempl)
            o->m_templ = this;
        // The object records the caller's folder, not the template's own folder.
        o->m_envDir = envDir;

        for (size_t i = 0; i < m_children.size(); ++i) {
            StrongPtr<GoTempl> c = m_children[i];
            if (!c->isInstance() || !c->m_element)
                continue;
            // A child template already being applied anywhere in the chain is skipped, so a
            // template containing itself stops here.
            if (isBeingCreated(c.get())) {
                reportInheritanceCycle(c.get());
                continue;
            }
            // The object made in advance, or by an earlier parent, is reused as the target;
            // unnamed children always get a new object.
            StrongPtr<GameObject> existing = c->m_name.empty() ? nullptr : StrongPtr<GameObject>(o->findChild(c->m_name));
            StrongPtr<GameObject> r = c->createStep(envDir, nullptr, false, existing, false);
            if (!r)
                continue;
            r->m_parent = o.get();
            if (!existing)
                o->addChild(r.get());
        }
    }

    if (init)
        o->init();
    return o;
}

StrongPtr<GameObject> GoTempl::instantiateUnder(EnvDir* envDir, GameObject* parentGo, bool init)
{
    // Passing no target and setting templates makes a fresh object whose template is this one.
    return create(envDir, parentGo, init, StrongPtr<GameObject>(), true);
}

StrongPtr<GameObject> GoTempl::instantiate(EnvDir* envDir, bool init)
{
    return instantiateUnder(envDir, nullptr, init);
}

StrongPtr<GameObject> GoTempl::instantiateChild(GameObject* parentGo, bool init)
{
    if (!parentGo) {
        // Without a parent there is no folder to build in, so nothing is created.
        reportError("GoTempl cannot create with Null parentGo");
        return StrongPtr<GameObject>();
    }
    // The child is built in its parent's folder.
    return instantiateUnder(parentGo->m_envDir, parentGo, init);
}

// ---- Inheritance

GoTempl* GoTempl::resolveParent(const std::string& ref, bool raise)
{
    // A template without a folder resolves nothing.
    if (!m_dir)
        return nullptr;
    // With raise set, a TemplNotFoundException from resolveTemplPath reaches the caller.
    if (raise)
        return m_dir->resolveTemplPath(ref, this);
    try {
        return m_dir->resolveTemplPath(ref, this);
    } catch (const TemplNotFoundException&) {
        // Its creation reports it; here the reference just contributes nothing.
        return nullptr;
    }
}

void GoTempl::collectParents(std::vector<GoTempl*>& out)
{
    collectParentsImpl(out, true);
}

void GoTempl::collectChildParents(std::vector<GoTempl*>& out, const std::string& name)
{
    collectChildParentsImpl(out, name, true);
}

void GoTempl::collectGrandchildParents(std::vector<GoTempl*>& out, const std::string& childName, const std::string& name)
{
    collectGrandchildParentsImpl(out, childName, name, true);
}

void GoTempl::collectResolvableParents(std::vector<GoTempl*>& out)
{
    // The only collect entry point that never raises: unresolvable references are left out.
    collectParentsImpl(out, false);
}

void GoTempl::collectParentsImpl(std::vector<GoTempl*>& out, bool raise)
{
    CollectGuard guard(this, 0);
    if (!guard.entered())
        return;
    // References are walked last first, each followed by its own parents. Example: templs "a b"
    // gives b, b's parents, a, a's parents, then the templates named like this one under the
    // enclosing template's parents.
    for (auto it = m_templs.rbegin(); it != m_templs.rend(); ++it) {
        GoTempl* c = resolveParent(*it, raise);
        if (!c)
            continue;
        out.push_back(c);
        c->collectParentsImpl(out, raise);
    }
    // A child template also inherits from the children of the same name in its enclosing
    // template's parents.
    if (m_parent)
        m_parent->collectChildParentsImpl(out, m_name, raise);
}

void GoTempl::collectChildParentsImpl(std::vector<GoTempl*>& out, const std::string& name, bool raise)
{
    CollectGuard guard(this, 1, &name);
    if (!guard.entered())
        return;
    for (auto it = m_templs.rbegin(); it != m_templs.rend(); ++it) {
        GoTempl* a = resolveParent(*it, raise);
        if (!a)
            continue;
        // The parent's child of that name is inherited, with everything it inherits in turn.
        if (GoTempl* r = a->findChild(name)) {
            out.push_back(r);
            r->collectParentsImpl(out, raise);
        }
        // The parent's own parents may hold a child of that name too.
        a->collectChildParentsImpl(out, name, raise);
    }
    if (m_parent)
        m_parent->collectGrandchildParentsImpl(out, m_name, name, raise);
}

void GoTempl::collectGrandchildParentsImpl(std::vector<GoTempl*>& out, const std::string& childName,
                                           const std::string& name, bool raise)
{
    CollectGuard guard(this, 2, &childName, &name);
    if (!guard.entered())
        return;
    for (auto it = m_templs.rbegin(); it != m_templs.rend(); ++it) {
        GoTempl* b = resolveParent(*it, raise);
        if (!b)
            continue;
        if (GoTempl* s = b->findChild(childName))
            s->collectChildParentsImpl(out, name, raise);
        b->collectGrandchildParentsImpl(out, childName, name, raise);
    }
}

bool GoTempl::hasCoTempl(const std::string& elementName)
{
    if (m_coTempls.count(elementName))
        return true;
    // A static vector is reused for every call and cleared first.
    static std::vector<GoTempl*> parents;
    parents.clear();
    // The non-raising walk is used, so a broken reference does not stop the lookup.
    collectResolvableParents(parents);
    for (GoTempl* p : parents)
        if (p->m_coTempls.count(elementName))
            return true;
    return false;
}

CoTempl* GoTempl::getOrCreateCoTempl(const std::string& elementName)
{
    auto it = m_coTempls.find(elementName);
    if (it != m_coTempls.end())
        return it->second.get();
    ComponentDef* def = findComponentDef(elementName);
    if (!def)
        return nullptr;
    // Made without an element; null when no definition knows the name or the definition returns
    // none.
    StrongPtr<CoTempl> t = def->createTempl(nullptr);
    if (!t)
        return nullptr;
    t->m_goTempl = this;
    m_coTempls[elementName] = t;
    return t.get();
}

// ---- Editing and saving

StrongPtr<GoTempl> GoTempl::createDerived(TemplDir* dir, GoTempl* parentTempl)
{
    TiXmlElement* place = nullptr;
    if (parentTempl) {
        // A derived child goes inside the parent template's element.
        place = parentTempl->m_element;
    } else if (dir) {
        // The folder's files are read first: a new document would otherwise be saved over a
        // file whose templates were never read.
        dir->load();
        // The first document of the folder with a root element receives the new template.
        for (const StrongPtr<TemplDoc>& doc : dir->m_docs) {
            place = doc->FirstChildElement();
            if (place)
                break;
        }
        if (!place) {
            // A file of the folder that exists but could not be read keeps its place: the new
            // document stands in for it in memory, since a file saved beside it would hide its
            // templates for good once it can be read again.
            StrongPtr<TemplDoc> unread;
            for (const StrongPtr<TemplDoc>& doc : dir->m_docs)
                if (doc->Error() && fs::modTime(doc->ValueStr()) != 0) {
                    unread = doc;
                    break;
                }
            std::string name = "objects.xml";
            // A file of that name that the folder's walk did not see is not written over.
            for (int n = 1; !unread && fs::modTime(dir->m_path + name) != 0; ++n)
                name = formatString("objects%d.xml", n);
            StrongPtr<TemplDoc> doc(new TemplDoc(unread ? unread->ValueStr() : dir->m_path + name));
            doc->m_standIn = bool(unread);
            place = doc->LinkEndChild(new TiXmlElement("gos"))->ToElement();
            dir->m_docs.push_back(doc);
        }
    }
    ZIB_ASSERT(place);
    if (!place)
        return StrongPtr<GoTempl>();

    TiXmlElement* e = place->LinkEndChild(new TiXmlElement("go"))->ToElement();
    // The new template inherits from this one through its templs reference.
    e->SetAttribute("templs", fullName());
    StrongPtr<GoTempl> t(new GoTempl(dir, e));
    if (parentTempl) {
        parentTempl->m_children.push_back(t);
        t->m_parent = parentTempl;
    } else {
        // The new template has no name attribute, so it is kept in the folder's unnamed list.
        dir->unnamedTempls().push_back(t);
    }
    return t;
}

void GoTempl::rename(const std::string& name)
{
    StrongPtr<GoTempl> self = holdWhileRunning(this);
    if (m_dir) {
        if (!m_name.empty()) {
            auto& named = m_dir->templs();
            auto it = named.find(m_name);
            // Only an entry that points at this template is removed, so another template with the
            // same name stays.
            if (it != named.end() && it->second == this)
                named.erase(it);
        } else {
            std::erase_if(m_dir->unnamedTempls(), [this](const StrongPtr<GoTempl>& t) { return t.get() == this; });
        }
    }
    m_name = name;
    if (m_element)
        m_element->SetAttribute("name", name);
    // Replaces any template already listed under the new name.
    if (m_dir)
        m_dir->templs()[name] = this;
}

// The elements below a removed element go with it.
static void forgetElements(GoTempl* t)
{
    // Removing the element deletes its subtree in TinyXML, so every descendant's pointer is
    // cleared first.
    t->m_element = nullptr;
    for (const StrongPtr<GoTempl>& c : t->m_children)
        forgetElements(c.get());
}

void GoTempl::remove()
{
    // Calling remove again on a removed template does nothing.
    if (!m_element)
        return;
    StrongPtr<GoTempl> self = holdWhileRunning(this);
    if (m_dir) {
        auto it = m_dir->m_templs.find(m_name);
        if (it != m_dir->m_templs.end() && it->second == this)
            m_dir->m_templs.erase(it);
        std::erase_if(m_dir->m_unnamed, [this](const StrongPtr<GoTempl>& t) { return t.get() == this; });
    }
    // Kept here because forgetElements clears m_element before the removal.
    TiXmlElement* element = m_element;
    forgetElements(this);
    if (TiXmlNode* parent = element->Parent())
        parent->RemoveChild(element);
    if (m_parent) {
        // The template leaves both of its parent's lists.
        std::erase_if(m_parent->m_children, [this](const StrongPtr<GoTempl>& t) { return t.get() == this; });
        auto it = m_parent->m_childrenByName.find(m_name);
        if (it != m_parent->m_childrenByName.end() && it->second == this)
            m_parent->m_childrenByName.erase(it);
    }
}

void GoTempl::write()
{
    if (!m_element)
        return;
    for (const auto& [e, t] : m_coTempls) {
        // Component templates not marked as in the document are not written.
        if (!t->m_inDocument)
            continue;
        // The first child element of the component's name is reused, or a new one is appended.
        TiXmlElement* el = m_element->FirstChildElement(e.c_str());
        if (!el)
            el = m_element->LinkEndChild(new TiXmlElement(e.c_str()))->ToElement();
        t->write(el);
    }
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->write();
}

void GoTempl::freezeFile(std::function<bool()> holds)
{
    // Current values go into the XML before the document is frozen.
    write();
    TemplDoc* doc = m_doc ? m_doc.get() : TemplDoc::of(m_element);
    if (doc)
        doc->freeze(std::move(holds));
}

bool GoTempl::save()
{
    write();
    // Prefers the template's own document, falling back to the element's.
    TiXmlDocument* doc = m_doc ? m_doc.get() : m_element ? m_element->GetDocument() : nullptr;
    if (!doc)
        return false;
    auto* templDoc = dynamic_cast<TemplDoc*>(doc);
    // Its file could not be read and is left as it is; whoever made the stand-in reported that.
    if (templDoc && templDoc->m_standIn)
        return false;
    std::string path = doc->ValueStr();
    const TiXmlDocument* frozen = templDoc ? templDoc->frozen() : nullptr;
    // A frozen document saves its frozen copy instead of the live one.
    const TiXmlDocument& written = frozen ? *frozen : *doc;
    // Saves happen at every change: a file that cannot be written is told in the player's words,
    // once for its cause while it lasts (why the write failed goes to the log).
    HeldReports held;
    const bool saved = fs::saveXml(written, path);
    held.end();
    if (!saved) {
        // A save folder's file holds what could not be written until it can be (fs::writeSave).
        const std::string where = fs::osPath(path);
        // Files in a held save folder get the save folder's wording; any other file gets the
        // general message.
        fs::tellUnsaved(path, fs::isHeld(path)
                                  ? fs::saveWords("saveFileUnwritable", "file", where)
                                  : formatString("The game cannot save to the file %s:\nwhat it would keep there "
                                                 "lasts only until the game ends.",
                                                 where));
        return false;
    }
    // The hook runs only after a successful write.
    if (s_templSavedHook)
        s_templSavedHook(path);
    return true;
}

bool GoTempl::swapSwfSource(CoTempl* swfSourceTempl, GameObject* go)
{
    return s_swfSourceSwap && s_swfSourceSwap(swfSourceTempl, go);
}

void setSwfSourceSwap(CoTemplSwap swap)
{
    s_swfSourceSwap = swap;
}

void setTemplSavedHook(TemplSavedHook hook)
{
    s_templSavedHook = hook;
}

// ---- References during creation

std::vector<EnvDir*> envDirContextStack;
// Both stacks are pushed by createStep, with the innermost creation at the back.
std::vector<GameObject*> goContextStack;

GameObject* findGoInContext(const std::string& path, bool create, EnvDir** outDir)
{
    // Outside any creation nothing is found.
    if (envDirContextStack.empty())
        return nullptr;
    // The innermost object being built is the base for relative paths.
    GameObject* self = goContextStack.empty() ? nullptr : goContextStack.back();
    return envDirContextStack.back()->findGo(path, create, outDir, self);
}

GoTempl* findTemplInContext(const std::string& path, EnvDir** outDir)
{
    if (envDirContextStack.empty())
        return nullptr;
    GameObject* self = goContextStack.empty() ? nullptr : goContextStack.back();
    return envDirContextStack.back()->findTempl(path, outDir, self ? self->templ() : nullptr);
}

StrongPtr<GameObject> PropertyTraits<StrongPtr<GameObject>>::resolve(const Stored& path)
{
    // Looked up with create set, in the context of the creation under way.
    return StrongPtr<GameObject>(findGoInContext(path, true, nullptr));
}

std::vector<StrongPtr<GameObject>> PropertyTraits<std::vector<StrongPtr<GameObject>>>::resolve(const Stored& paths)
{
    std::vector<StrongPtr<GameObject>> gos;
    gos.reserve(paths.size());
    // A path that finds nothing still adds an entry, so positions match the paths.
    for (const std::string& path : paths)
        gos.emplace_back(findGoInContext(path, true, nullptr));
    return gos;
}
