#include "core/TemplDir.h"

#include "fs/HeldSaves.h"
#include "fs/XmlFile.h"
#include "fs/fileSystem.h"
#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "base/Paths.h"

#include <tinyxml.h>

#include <algorithm>
#include <set>
#include <utility>

namespace {

bool isTemplFileName(const std::string& name)
{
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".xml") == 0;
}

// The files directly in a folder, in listing order; subfolders are not entered.
std::vector<std::string> listFiles(const std::string& folder)
{
    std::vector<std::string> names;
    fs::walk(folder, fs::WalkInfo([&names](const std::string& name) { names.push_back(name); },
                                  [](const std::string&) { return fs::WalkInfo(1); }));
    return names;
}

// The player's own files (the template folder "save" is the user's save folder) are checked by
// the code that reads them, which sets a damaged one aside with a report of its own.
bool isPlayersOwn(const std::string& relPath)
{
    return relPath.rfind("/save/", 0) == 0;
}

// A damaged template file is reported once per run for as long as it stays as it is: every level
// load reads its folders again, and a file that changes is told again.
void reportDamaged(const TemplDoc& doc, const std::string& path, bool noTemplate = false)
{
    static std::set<std::pair<std::string, int64_t>> told;
    const std::string what = templFileFault(doc);
    if (what.empty() || !told.insert({path, fs::modTime(path)}).second)
        return;
    if (noTemplate)
        reportError(formatString("The template file %s cannot be used: %s. The game goes on as if the file were empty.",
                                 fs::osPath(path), what));
    else
        reportError(formatString("The template file %s is damaged: %s. The game goes on without the templates of "
                                 "this file, so what they make is missing.",
                                 fs::osPath(path), what));
}

// Why a file that parsed holds no template (an SVG drawing put in place of a template file); empty
// when it holds one. A bare "gos" is an empty template file, as the game writes one (the SWF pass
// for a folder without templates, a file whose last template was removed).
std::string noTemplateFault(const TiXmlElement& root, const std::string& relPath)
{
    if (relPath.rfind("/swf/", 0) == 0 || root.FirstChildElement("go") ||
        (root.ValueStr() == "gos" && !root.FirstChildElement()))
        return std::string();
    if (root.ValueStr() != "gos")
        return formatString("it holds no template (its root element is \"%s\", where a template file has \"gos\" "
                            "holding \"go\" elements)",
                            root.ValueStr());
    return "it holds no template (its root element \"gos\" holds no \"go\" element)";
}

// The length of the UTF-8 sequence at p (1 to 4), or 0 when it is not one: a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate or a code point beyond U+10FFFF.
int utf8SequenceLength(const unsigned char* p)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int n = 0;
    unsigned int cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (p[i] & 0x3F);
    }
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return n;
}

bool isUtf8(const std::string& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.c_str());
    const auto* end = p + text.size();
    while (p < end) {
        const int n = utf8SequenceLength(p);
        if (n == 0 || n > end - p)
            return false;
        p += n;
    }
    return true;
}

// The line of the first name, attribute or text below the node that is not UTF-8, or 0. The
// game shows its texts as UTF-8: such a text would show as something else than was written.
int firstNonUtf8Line(const TiXmlNode* node)
{
    if (!isUtf8(node->ValueStr()))
        return node->Row();
    if (const TiXmlElement* e = node->ToElement())
        for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
            if (!isUtf8(a->NameTStr()) || !isUtf8(a->ValueStr()))
                return a->Row() > 0 ? a->Row() : e->Row();
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
        if (int line = firstNonUtf8Line(child))
            return line;
    return 0;
}

// Property values of a file that are not values of their type, in one report per file, told once
// per run like a damaged file.
void reportUnreadValues(const std::vector<UnreadValue>& values, const std::string& path)
{
    static std::set<std::pair<std::string, int64_t>> told;
    if (values.empty() || !told.insert({path, fs::modTime(path)}).second)
        return;
    constexpr size_t kListed = 10;
    std::string listed;
    for (size_t i = 0; i < values.size() && i < kListed; ++i)
        listed += "\n" + values[i].playerLine() + ".";
    if (values.size() > kListed)
        listed += formatString("\nand %d more (the log has them all)", int(values.size() - kListed));
    // The templates and properties they belong to are the developer's: the log has them, before
    // the report.
    std::string developer;
    for (const UnreadValue& v : values)
        developer += v.line() + "\n";
    ErrorContext context(developer);
    reportError(formatString("The template file %s holds numbers the game cannot use:%s\n%s", fs::osPath(path), listed,
                             kUnreadValuesOutcome));
}

// Cleared before the SWF templates are generated, so the directory that pass opens does not
// start it again.
bool s_firstOpen = true;
void (*s_firstOpenHook)() = nullptr;

} // namespace

void setFirstTemplDirOpenHook(void (*hook)())
{
    s_firstOpenHook = hook;
}

TemplDir::TemplDir() = default;

TemplDir::~TemplDir() = default;

void TemplDir::open(const std::string& path)
{
    if (s_firstOpen) {
        s_firstOpen = false;
        logFormat("tlog", "%s %d", "src/game/TemplDir", 83);
        if (s_firstOpenHook)
            s_firstOpenHook();
        logFormat("tlog", "%s %d", "src/game/TemplDir", 85);
    }
    m_root = this;
    m_parent = nullptr;
    m_loaded = false;
    m_path = path;
    m_relPath = "/";
    fs::walk(path, fs::WalkInfo([this](const std::string& name) { onFile(name); },
                                [this](const std::string& name) { return onDir(name); }));
}

void TemplDir::onFile(const std::string& name)
{
    if (isTemplFileName(name))
        m_files.push_back(name);
}

TemplDir* TemplDir::makeSubdir(const std::string& name)
{
    StrongPtr<TemplDir>& slot = m_subdirs[name];
    if (!slot) {
        slot = new TemplDir;
        slot->m_parent = this;
        slot->m_root = m_root;
        slot->m_path = m_path + name + "/";
        slot->m_relPath = m_relPath + name + "/";
    }
    return slot.get();
}

fs::WalkInfo TemplDir::onDir(const std::string& name)
{
    TemplDir* sub = makeSubdir(name);
    return fs::WalkInfo([sub](const std::string& n) { sub->onFile(n); },
                        [sub](const std::string& n) { return sub->onDir(n); });
}

void TemplDir::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    for (const std::string& name : m_files) {
        StrongPtr<TemplDoc> doc(new TemplDoc);
        // A game file that cannot be read or parsed contributes no template: what the parser
        // made of a damaged file is a guess (a file cut short ends in half a template). The
        // player's own files go to the code that reads them as they are.
        bool parsed = fs::loadXml(*doc, m_path + name);
        m_docs.push_back(doc);
        const bool own = isPlayersOwn(m_relPath);
        bool noTemplate = false;
        if (parsed && !own) {
            // Text that is not UTF-8 is refused like a file the parser stops in: its templates
            // would show, and name, something else than the file says. A file that holds no
            // template is taken as one that could not be read: what it was to hold is missing for
            // that reason.
            if (const int line = firstNonUtf8Line(doc.get())) {
                fs::refuseXml(*doc, formatString("its text at line %d is not UTF-8, which is the only text the game reads", line));
                parsed = false;
            } else if (const std::string why = noTemplateFault(*doc->RootElement(), m_relPath); !why.empty()) {
                fs::refuseXml(*doc, why);
                parsed = false;
                noTemplate = true;
            }
        }
        if (!parsed && !own) {
            reportDamaged(*doc, m_path + name, noTemplate);
            if (m_root)
                m_root->m_damagedFiles.push_back(doc);
        }
        TiXmlElement* root = parsed || own ? doc->FirstChildElement() : nullptr;
        if (!root)
            continue;
        UnreadValues unread;
        for (TiXmlElement* e = root->FirstChildElement("go"); e; e = e->NextSiblingElement("go")) {
            StrongPtr<GoTempl> t(new GoTempl(this, e));
            if (e->Attribute("name"))
                m_templs[t->m_name] = t;
            else
                m_unnamed.push_back(t);
        }
        // The player's own files are told in the player's words by the code that reads them; a
        // game file's values are told now, and the file is among the likely causes of what a
        // level could not build whole.
        doc->m_unreadValues = std::move(unread.m_values);
        if (!own && !doc->m_unreadValues.empty()) {
            reportUnreadValues(doc->m_unreadValues, m_path + name);
            if (m_root)
                m_root->m_damagedFiles.push_back(doc);
        }
    }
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

TemplDir* TemplDir::getSubdir(const std::string& path)
{
    TemplDir* dir = this;
    for (const std::string& part : splitNonEmpty(path, '/')) {
        auto it = dir->m_subdirs.find(part);
        dir = it == dir->m_subdirs.end() ? nullptr : it->second.get();
        ZIB_ASSERT(dir);
        if (!dir)
            return nullptr;
    }
    return dir;
}

TemplDir* TemplDir::getOrCreateDir(const std::string& path)
{
    TemplDir* dir = this;
    for (const std::string& part : splitNonEmpty(path, '/'))
        dir = dir->makeSubdir(part);
    return dir;
}

TemplDir* TemplDir::findSubdir(const std::string& path)
{
    TemplDir* dir = this;
    for (const std::string& part : splitNonEmpty(path, '/')) {
        auto it = dir->m_subdirs.find(part);
        if (it == dir->m_subdirs.end())
            return nullptr;
        dir = it->second.get();
    }
    return dir;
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

bool TemplDir::copyTo(TemplDir* source)
{
    // Every source file is read before anything here changes, each copy replaces its file
    // whole, and the files the source lacks go only once every copy is in place: a failure on
    // the way leaves the old files (or whole new ones), never a folder emptied of them.
    std::vector<std::string> names = source ? listFiles(source->m_path) : std::vector<std::string>();
    std::vector<std::string> contents(names.size());
    bool complete = true;
    for (size_t i = 0; i < names.size() && complete; ++i)
        complete = fs::readFile(fs::OpenOpts(source->m_path + names[i]), contents[i]);
    // A copy the save folder could not take is held in its place until it can (fs::writeSave).
    for (size_t i = 0; i < names.size() && complete; ++i)
        complete = fs::writeSave(m_path + names[i], contents[i]) || fs::isHeld(m_path + names[i]);
    if (complete) {
        std::set<std::string> copied(names.begin(), names.end());
        for (const std::string& name : listFiles(m_path))
            if (!copied.count(name) && isTemplFileName(name))
                fs::remove(m_path + name);
    }

    // Read again on next use, from the folder as it is now: the documents read before no longer
    // match its files, and saving one of them would write over a copy.
    m_templs.clear();
    m_unnamed.clear();
    m_docs.clear();
    m_loaded = false;
    m_files.clear();
    for (const std::string& name : listFiles(m_path))
        onFile(name);
    return complete;
}

bool TemplDir::hasHeldFile() const
{
    return std::any_of(m_files.begin(), m_files.end(), [this](const std::string& name) { return fs::isHeld(m_path + name); });
}

std::vector<std::string> TemplDir::foldersInFilePlaces() const
{
    std::vector<std::string> names;
    for (const auto& [name, sub] : m_subdirs)
        if (isTemplFileName(name))
            names.push_back(name);
    return names;
}

std::string templFileFault(const TemplDoc& doc)
{
    return fs::xmlFault(doc, doc.ValueStr());
}

std::vector<StrongPtr<TemplDoc>> TemplDir::unreadDocs()
{
    load();
    std::vector<StrongPtr<TemplDoc>> docs;
    for (const StrongPtr<TemplDoc>& doc : m_docs)
        if (doc->Error() && fs::modTime(doc->ValueStr()) != 0)
            docs.push_back(doc);
    return docs;
}

void TemplDir::forEachTempl(const std::function<void(const std::string& name, StrongPtr<GoTempl> templ)>& visitor)
{
    load();
    std::vector<std::pair<std::string, StrongPtr<GoTempl>>> all;
    all.reserve(m_templs.size() + m_unnamed.size());
    for (const auto& [name, t] : m_templs)
        all.emplace_back(name, t);
    for (const StrongPtr<GoTempl>& t : m_unnamed)
        all.emplace_back(std::string(), t);
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.second->m_serial < b.second->m_serial; });
    for (const auto& [name, t] : all)
        visitor(name, t);
}
