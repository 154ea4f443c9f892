#include "core/GoTempl.h"

#include "core/ComponentDef.h"
#include "core/GameObject.h"
#include "core/TemplDir.h"

#include <tinyxml.h>

#include <cstring>

static int s_templSerial = 0;

GoTempl::GoTempl(TemplDir* dir, TiXmlElement* element) : m_dir(dir), m_element(element), m_serial(s_templSerial++)
{
    if (const char* name = element->Attribute("name"))
        m_name = name;
    if (const char* templs = element->Attribute("templs")) {
        // Read through a fixed buffer: up to 999 characters; references are split at spaces.
        char buf[1000];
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
    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* value = child->Value();
        if (!value)
            continue;
        if (std::strcmp(value, "go") == 0) {
            StrongPtr<GoTempl> t(new GoTempl(dir, child));
            t->m_parent = this;
            m_children.push_back(t);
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
        m_coTempls[value] = coTempl;
    }
}

GoTempl::~GoTempl() = default;

std::string GoTempl::fullName() const
{
    if (m_parent)
        return m_parent->fullName() + "." + m_name;
    return (m_dir ? m_dir->m_relPath : std::string()) + m_name;
}

GoTempl* GoTempl::findChild(const std::string& name) const
{
    auto it = m_childrenByName.find(name);
    return it == m_childrenByName.end() ? nullptr : it->second.get();
}

GoTempl* GoTempl::getOrCreateChild(const std::string& name)
{
    if (GoTempl* existing = findChild(name))
        return existing;
    StrongPtr<GoTempl> t(new GoTempl);
    t->m_dir = m_dir;
    if (m_element) {
        TiXmlElement* e = new TiXmlElement("go");
        e->SetAttribute("name", name.c_str());
        t->m_element = m_element->LinkEndChild(e)->ToElement();
    }
    t->m_name = name;
    t->m_parent = this;
    m_childrenByName[name] = t;
    m_children.push_back(t);
    return t.get();
}

void GoTempl::collectParents(std::vector<GoTempl*>& out)
{
    for (auto it = m_templs.rbegin(); it != m_templs.rend() && m_dir; ++it) {
        GoTempl* c = m_dir->resolveTemplPath(*it, this);
        if (!c)
            continue;
        out.push_back(c);
        c->collectParents(out);
    }
    if (m_parent)
        m_parent->collectChildParents(out, m_name);
}

void GoTempl::collectChildParents(std::vector<GoTempl*>& out, const std::string& name)
{
    for (auto it = m_templs.rbegin(); it != m_templs.rend() && m_dir; ++it) {
        GoTempl* a = m_dir->resolveTemplPath(*it, this);
        if (!a)
            continue;
        if (GoTempl* r = a->findChild(name)) {
            out.push_back(r);
            r->collectParents(out);
        }
        a->collectChildParents(out, name);
    }
    if (m_parent)
        m_parent->collectGrandchildParents(out, m_name, name);
}

void GoTempl::collectGrandchildParents(std::vector<GoTempl*>& out, const std::string& childName, const std::string& name)
{
    for (auto it = m_templs.rbegin(); it != m_templs.rend() && m_dir; ++it) {
        GoTempl* b = m_dir->resolveTemplPath(*it, this);
        if (!b)
            continue;
        if (GoTempl* s = b->findChild(childName))
            s->collectChildParents(out, name);
        b->collectGrandchildParents(out, childName, name);
    }
}

std::vector<EnvDir*> envDirContextStack;
std::vector<GameObject*> goContextStack;

// References resolve only while GoTempl::create runs, from the directory and object it pushes;
// outside a creation there is nothing to resolve against. The directory lookups that serve a
// creation under way arrive with GoTempl::create and EnvDir::findGo.
GameObject* findGoInContext(const std::string& path, bool create, EnvDir** outDir)
{
    return nullptr;
}

GoTempl* findTemplInContext(const std::string& path, EnvDir** outDir)
{
    return nullptr;
}

StrongPtr<GameObject> PropertyTraits<StrongPtr<GameObject>>::resolve(const Stored& path)
{
    return StrongPtr<GameObject>(findGoInContext(path, true, nullptr));
}

std::vector<StrongPtr<GameObject>> PropertyTraits<std::vector<StrongPtr<GameObject>>>::resolve(const Stored& paths)
{
    std::vector<StrongPtr<GameObject>> gos;
    gos.reserve(paths.size());
    for (const std::string& path : paths)
        gos.emplace_back(findGoInContext(path, true, nullptr));
    return gos;
}
