/*
 * Generates object templates for the exported sprites of every SWF file under /assets. When the
 * first template folder opens, generateSwfTemplates clears the record of written files and lets a
 * context walk all files. Old output is deleted only after the context is destroyed: its nodes
 * write their objects.xml in their destructors, so the record is complete only then. For each
 * file, generateTemplates finds every export's base template and adds a go per templated sprite to
 * its folder's document. A stale cache then has its shapes tessellated at the scales raised
 * meanwhile, and is rewritten.
 */
#include "swf/SwfTemplContext.h"

#include "base/Format.h"
#include "base/Log.h"
#include "core/CoTempl.h"
#include "core/GoTempl.h"
#include "core/PropertyValues.h"
#include "core/TemplDir.h"
#include "fs/fileSystem.h"
#include "swf/CoSwfRender.h"
#include "swf/Swf.h"
#include "swf/SwfShape.h"
#include "swf/SwfSprite.h"

#include <tinyxml.h>

#include <cmath>
#include <set>
#include <sstream>

namespace {

// The first template folder opened generates the SWF templates.
const bool s_swfTemplContextRegistered = [] {
    setFirstTemplDirOpenHook(&generateSwfTemplates);
    return true;
}();

std::vector<std::string> splitFolders(const std::string& path)
{
    std::vector<std::string> parts;
    std::stringstream in(path);
    for (std::string part; std::getline(in, part, '/');)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// The value of a "swfRender" property set in the template or the first parent that sets it.
template <class T>
T inheritedRenderValue(GoTempl* templ, const std::string& name, T fallback)
{
    // The template's own swfRender values come first, then the parents' in the order
    // collectCoTempls gives; a missing parent template is caught and ignored.
    std::vector<CoTemplProps*> found;
    auto own = templ->m_coTempls.find(CoSwfRender::elementName());
    if (own != templ->m_coTempls.end())
        found.push_back(dynamic_cast<CoTemplProps*>(own->second.get()));
    try {
        templ->collectCoTempls<CoTemplProps>(CoSwfRender::elementName(), found);
    } catch (const TemplNotFoundException&) {
    }
    for (CoTemplProps* t : found)
        if (t && t->isSet(name))
            if (const T* v = t->value<T>(name))
                return *v;
    return fallback;
}

// The template files the pass running now has written.
std::set<std::string>& writtenTemplates()
{
    static std::set<std::string> written;
    return written;
}

// Old output the pass did not write again goes once the new is in place: another game over the
// same data reading the templates meanwhile finds every file, old or new, never a gap.
void deleteGeneratedTemplates()
{
    std::vector<fs::GlobRet> files;
    fs::glob("/objects/swf", ".xml", &files);
    for (const fs::GlobRet& f : files) {
        const std::string path = "/objects/swf" + f.m_dir + f.m_name;
        if (!writtenTemplates().count(path))
            fs::remove(path);
    }
    writtenTemplates().clear();
}

void visitSwfFile(SwfTemplContext& context, const std::string& folder, const std::string& name)
{
    StrongPtr<Swf> swf = Swf::find(folder + name);
    swf->generateTemplates(context);
    // Tessellation and cache writing run only for a stale cache. Templates are generated either
    // way, and generation has already raised each shape's m_maxScale.
    if (!swf->m_cacheStale)
        return;
    for (auto& c : swf->m_chars)
        if (c && c->isShape()) {
            logFormat("tesing", "scale %f", double(c->m_maxScale * 1000.0f));
            Swf::tessellateShape(swf.get(), static_cast<SwfShape*>(c.get()));
            static_cast<SwfShape*>(c.get())->m_tessellated = true;
        }
    // Marks everything reachable from templated sprites as used before the cache is written.
    for (auto& c : swf->m_chars)
        if (c && c->isSprite() && static_cast<SwfSprite*>(c.get())->m_baseTempl) {
            c->m_used = true;
            c->markUsed();
        }
    swf->writeCache();
}

void visitAssets(SwfTemplContext& context)
{
    std::vector<fs::GlobRet> files;
    fs::glob("/assets", ".swf", &files);
    for (const fs::GlobRet& f : files)
        if (f.m_name.size() >= 4 && f.m_name.ends_with(".swf"))
            visitSwfFile(context, f.m_dir, f.m_name);
}

} // namespace

SwfTemplContext::Node::Node(std::string path) : m_path(std::move(path)), m_doc(new TiXmlDocument)
{
    m_doc->LinkEndChild(new TiXmlElement("gos"));
}

SwfTemplContext::Node::~Node()
{
    // The document is written atomically when the node is destroyed, and its path is recorded so
    // that deleteGeneratedTemplates keeps it.
    TiXmlPrinter printer;
    m_doc->Accept(&printer);
    fs::writeFileAtomic(m_path + "/objects.xml", std::string(printer.CStr()), true);
    writtenTemplates().insert(m_path + "/objects.xml");
    m_children.clear();
}

SwfTemplContext::SwfTemplContext() : m_root(new Node("/objects/swf")), m_templDir(new TemplDir)
{
    m_templDir->open("/objects/");
}

SwfTemplContext::~SwfTemplContext() = default;

TiXmlElement* SwfTemplContext::documentFor(const std::string& folders)
{
    Node* node = m_root.get();
    // Creates missing folder nodes on the way; an empty path gives the root, /objects/swf.
    for (const std::string& f : splitFolders(folders)) {
        StrongPtr<Node>& child = node->m_children[f];
        if (!child)
            child = new Node(node->m_path + "/" + f);
        node = child.get();
    }
    return node->m_doc->RootElement();
}

void Swf::generateTemplates(SwfTemplContext& context)
{
    for (const auto& [name, id] : m_exports) {
        SwfChar* c = charAt(id);
        if (!c || !c->isSprite())
            continue;
        auto* s = static_cast<SwfSprite*>(c);
        std::vector<std::string> folders = splitFolders(s->m_name);
        if (!folders.empty())
            folders.pop_back();
        // Such a path would write or look up templates outside their folders; the file's report
        // told it.
        if (hasDotFolder(s->m_name))
            continue;
        TemplDir* dir = context.m_templDir.get();
        std::vector<std::string> list = {"swfBases"};
        list.insert(list.end(), folders.begin(), folders.end());
        // Descends swfBases along the sprite's folders as far as they exist, loading each level
        // before looking into it.
        for (const std::string& f : list) {
            dir->load();
            auto it = dir->m_subdirs.find(f);
            if (it == dir->m_subdirs.end())
                break;
            dir = it->second.get();
        }
        // Then walks up to the root, taking at each level the template named like the sprite, or
        // else default. For /ui/menu/button with only swfBases/ui present, that is ui's button or
        // default, then swfBases', then the root's.
        for (; dir && !s->m_baseTempl; dir = dir->m_parent) {
            auto& templs = dir->templs();
            auto it = templs.find(s->m_shortName);
            if (it == templs.end())
                it = templs.find("default");
            if (it != templs.end())
                s->m_baseTempl = it->second;
        }
    }
    // Written in a second pass because a sprite's children are written only when their own base
    // template is known.
    for (const auto& [name, id] : m_exports) {
        SwfChar* c = charAt(id);
        if (c && c->isSprite())
            writeSpriteTemplate(context, static_cast<SwfSprite*>(c));
    }
}

void Swf::writeSpriteTemplate(SwfTemplContext& context, SwfSprite* s)
{
    if (!s->m_baseTempl)
        return;
    // /ui/menu/button goes into the document of /ui/menu, and /button into the root's.
    std::string folders = s->m_name.substr(0, s->m_name.rfind('/'));
    TiXmlElement* gos = context.documentFor(folders);
    auto* go = new TiXmlElement("go");
    gos->LinkEndChild(go);
    go->SetAttribute("name", s->m_shortName);
    go->SetAttribute("templs", s->m_baseTempl->fullName());
    float scale = inheritedRenderValue<float>(s->m_baseTempl.get(), "scale", 1.0f);
    bool instanceable = inheritedRenderValue<bool>(s->m_baseTempl.get(), "instanceable", false);
    go->LinkEndChild(new TiXmlElement("placement"));
    auto* source = new TiXmlElement("swfSource");
    auto* sprite = new TiXmlElement("sprite");
    sprite->LinkEndChild(new TiXmlText(s->m_name));
    source->LinkEndChild(sprite);
    go->LinkEndChild(source);
    // The template's scale raises the sprite's largest scale, which propagateScale passes to
    // everything the sprite places.
    if (scale > s->m_maxScale)
        s->m_maxScale = scale;
    s->propagateScale();
    s->m_instanceable = instanceable;
    int unnamed = 0;
    // Only frame 0's placements of templated sprites become child objects; unnamed ones get
    // auto00000, auto00001 and so on.
    for (const SwfPlace& c : s->frame(0)) {
        SwfChar* ch = c.m_hasChar ? charAt(c.m_charId) : nullptr;
        if (!ch || !ch->isSprite() || !static_cast<SwfSprite*>(ch)->m_baseTempl)
            continue;
        auto* child = new TiXmlElement("go");
        child->SetAttribute("name", c.m_name.empty() ? formatString("auto%05d", unnamed++) : c.m_name);
        child->SetAttribute("templs", "/swf" + static_cast<SwfSprite*>(ch)->m_name);
        auto* placement = new TiXmlElement("placement");
        auto* offset = new TiXmlElement("childOffset");
        Mat3 m = c.m_hasMatrix ? c.m_matrix : Mat3::identity();
        // Only the offset follows the template's scale: scale 2 turns an offset of (10, 5) into
        // (20, 10).
        m.m[6] *= scale;
        m.m[7] *= scale;
        writeTransformValue(m, offset);
        placement->LinkEndChild(offset);
        child->LinkEndChild(placement);
        go->LinkEndChild(child);
    }
}

void generateSwfTemplates()
{
    // The record starts empty so that deleteGeneratedTemplates removes every file this pass did
    // not write.
    writtenTemplates().clear();
    {
        SwfTemplContext context;
        visitAssets(context);
    }
    deleteGeneratedTemplates();
}
