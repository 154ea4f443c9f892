#include "flow/CoPlayerData.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/CoTempl.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "core/TemplDoc.h"
#include "fs/HeldSaves.h"
#include "fs/UnsavedFiles.h"
#include "fs/fileSystem.h"
#include "fs/XmlFile.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "core/ComponentOf.h"

#include <algorithm>
#include <set>

HV_DEFINE_COMPONENT(CoPlayerData)
{
    m_addToTypeList = true;
    addProperty("startedLevels", &CoPlayerData::m_startedLevels);
    addProperty("beatLevels", &CoPlayerData::m_beatLevels);
    addProperty("usedMaterial", &CoPlayerData::m_usedMaterial);
    addProperty("usedGun", &CoPlayerData::m_usedGun);
    addProperty("lastShipName", &CoPlayerData::m_lastShipName);
    addProperty("lastLevel", &CoPlayerData::m_lastLevel);
    addProperty("lastMaxLevel", &CoPlayerData::m_lastMaxLevel);
    addProperty("shownUnlocks", &CoPlayerData::m_shownUnlocks);
}

namespace {

// Progress files that exist but give no progress. One that was read but does not parse is moved
// to a name the template loader skips, so that the fresh progress does not land beside it and the
// bad file is not read again at every start; the player can still recover it by hand. A folder
// standing where the progress file belongs (where no save could ever be written) is renamed the
// same way. The folder is then read again without them. One that cannot be read at all, or not
// set aside, is left as it is, reported once while it stays so, and gives no templates (the
// parser keeps what it read of a damaged file): new progress then stands in for it in memory,
// never saved (see GoTempl::createDerived), and the file is read again by the next environment.
void setAsideUnreadable(TemplDir* dir)
{
    static std::set<std::string> s_reported;
    std::vector<StrongPtr<TemplDoc>> unreadable = dir->unreadDocs();
    std::vector<std::string> folders = dir->foldersInFilePlaces();
    // A file readable again is reported again should it become unreadable once more.
    std::erase_if(s_reported, [&](const std::string& where) {
        return std::none_of(unreadable.begin(), unreadable.end(),
                            [&where](const StrongPtr<TemplDoc>& doc) { return fs::osPath(doc->ValueStr()) == where; }) &&
               std::none_of(folders.begin(), folders.end(),
                            [&](const std::string& name) { return fs::osPath(dir->m_path + name) == where; });
    });
    // Each bad place: its path, what is wrong with it, and the document read from it (none for
    // a folder).
    struct Bad {
        std::string path;
        std::string what;
        StrongPtr<TemplDoc> doc;
    };
    std::vector<Bad> bad;
    for (const std::string& name : folders)
        bad.push_back({dir->m_path + name, "it is a folder, not a file", nullptr});
    for (const StrongPtr<TemplDoc>& doc : unreadable)
        bad.push_back({doc->ValueStr(), fs::xmlFault(*doc, doc->ValueStr()), doc});
    std::vector<std::string> keptAside;
    for (const Bad& b : bad) {
        const std::string where = fs::osPath(b.path);
        const bool opens = !b.doc || !fs::existsButCannotBeRead(b.path);
        std::string kept;
        // A copy that failed is not tried (and reported) again at every level.
        if (opens && !s_reported.count(where) && fs::setAside(b.path, kept)) {
            reportError(formatString("Your progress file %s\nis damaged: %s.\nIt was kept as %s,\nand the game starts "
                                     "from the beginning.",
                                     where, b.what, fs::osPath(kept)));
            keptAside.push_back(b.path);
            continue;
        }
        if (s_reported.insert(where).second)
            reportError(formatString("Your progress file %s\n%s.\nThe game goes on from the beginning, saves no progress "
                                     "while it is so,\nand leaves the file as it is.",
                                     where, opens ? "is damaged: " + b.what + ",\nand it could not be kept under another name"
                                                  : std::string("cannot be read")));
        StrongPtr<TemplDoc> doc = b.doc;
        if (!doc) {
            // Nothing was read from the folder: an empty document takes its place, never saved.
            doc = new TemplDoc(b.path);
            doc->LinkEndChild(new TiXmlElement("gos"));
            dir->m_docs.insert(dir->m_docs.begin(), doc);
        }
        // What the parser kept of it is not progress, and the document is never saved over it.
        std::erase_if(dir->m_templs, [&doc](const auto& named) { return TemplDoc::of(named.second->m_element) == doc.get(); });
        std::erase_if(dir->m_unnamed, [&doc](const StrongPtr<GoTempl>& t) { return TemplDoc::of(t->m_element) == doc.get(); });
        doc->m_standIn = true;
    }
    if (keptAside.empty())
        return;
    for (const std::string& path : keptAside) {
        const std::string name = path.substr(dir->m_path.size());
        std::erase(dir->m_files, name);
        dir->m_subdirs.erase(name);
    }
    dir->m_docs.clear();
    dir->m_templs.clear();
    dir->m_unnamed.clear();
    dir->m_loaded = false;
}

// The values of the progress files that could not be read, in the player's words, told once
// while the file stays as it is: they start afresh, and the rest of the progress stands.
void tellUnreadValues(TemplDir* dir)
{
    static std::set<std::pair<std::string, int64_t>> s_told;
    for (const StrongPtr<TemplDoc>& doc : dir->m_docs) {
        if (doc->m_unreadValues.empty() || doc->m_standIn ||
            !s_told.insert({doc->ValueStr(), fs::modTime(doc->ValueStr())}).second)
            continue;
        std::vector<std::string> what;
        for (const UnreadValue& v : doc->m_unreadValues) {
            const std::string words = v.property == "usedMaterial" || v.property == "usedGun" ? "your best results"
                                      : v.property == "lastLevel"                            ? "the level you played last"
                                      : v.property == "lastMaxLevel" ? "how far the level select has opened"
                                                                     : "other values";
            if (std::find(what.begin(), what.end(), words) == what.end())
                what.push_back(words);
        }
        std::string list;
        for (size_t i = 0; i < what.size(); ++i)
            list += (i == 0 ? "" : i + 1 == what.size() ? " and " : ", ") + what[i];
        reportError(formatString("Your progress file %s\nholds values the game cannot read: %s.\nThey start afresh; the "
                                 "rest of your progress is kept.",
                                 fs::osPath(doc->ValueStr()), list));
    }
}

// Progress that stands in for a file that could not be read: nothing of it is saved.
bool isStandIn(GameObject* go)
{
    GoTempl* templ = go ? go->templ() : nullptr;
    TemplDoc* doc = templ ? TemplDoc::of(templ->m_element) : nullptr;
    return doc && doc->m_standIn;
}

// The directory at a path below root when it exists, without reporting a missing one.
TemplDir* existingDir(TemplDir* root, const std::vector<std::string>& names)
{
    TemplDir* dir = root;
    for (const std::string& name : names) {
        if (!dir)
            return nullptr;
        auto it = dir->m_subdirs.find(name);
        dir = it == dir->m_subdirs.end() ? nullptr : it->second.get();
    }
    return dir;
}

// The progress among the held saves.
std::string heldProgressWords(const std::string& heldPath)
{
    const std::string folder = fs::heldPathOf("/objects/save/playerData") + "/";
    return heldPath.compare(0, folder.size(), folder) == 0 ? fs::saveWords("heldProgress", "", "") : std::string();
}

const bool s_heldProgressWordsRegistered = [] {
    fs::addHeldSaveNaming(&heldProgressWords);
    return true;
}();

} // namespace

GameObject* CoPlayerData::get(Env* env)
{
    // The object, and with it its environment, stays cached until another environment asks.
    static StrongPtr<Env> s_env;
    static StrongPtr<GameObject> s_go;
    if (!env)
        return nullptr;
    if (s_env.get() == env && s_go)
        return s_go.get();
    // The progress of the run so far, when it could not be saved.
    StrongPtr<GameObject> unsaved;
    if (s_env.get() != env) {
        if (isStandIn(s_go.get()))
            unsaved = s_go;
        s_env = env;
        s_go = nullptr;
    }
    if (TemplDir* saved = existingDir(env->m_rootTemplDir.get(), {"save", "playerData"})) {
        setAsideUnreadable(saved);
        saved->load();
        tellUnreadValues(saved);
    }
    s_go = env->findGo("/save/playerData/playerData");
    if (s_go)
        return s_go.get();

    GoTempl* base = env->findTempl("/templs/playerData/playerData");
    if (!base) {
        reportError("Missing template /templs/playerData/playerData: no player progress");
        return nullptr;
    }
    TemplDir* dir = env->m_rootTemplDir->getOrCreateDir("save/playerData");
    StrongPtr<GoTempl> templ = base->createDerived(dir, nullptr);
    if (!templ)
        return nullptr;
    templ->rename("playerData");
    s_go = templ->instantiate(env->getEnvDir("/save/playerData"), true);
    CoPlayerData* data = s_go ? s_go->getComponentOrWarn<CoPlayerData>() : nullptr;
    if (data && isStandIn(s_go.get())) {
        // The file still cannot be read: the run goes on with the progress it made so far.
        if (CoPlayerData* before = unsaved ? unsaved->getComponentOrWarn<CoPlayerData>() : nullptr) {
            data->m_startedLevels = before->m_startedLevels;
            data->m_beatLevels = before->m_beatLevels;
            data->m_usedMaterial = before->m_usedMaterial;
            data->m_usedGun = before->m_usedGun;
            data->m_lastShipName = before->m_lastShipName;
            data->m_lastLevel = before->m_lastLevel;
            data->m_lastMaxLevel = before->m_lastMaxLevel;
            data->m_shownUnlocks = before->m_shownUnlocks;
        }
    }
    if (data)
        data->save();
    return s_go.get();
}

CoPlayerData* CoPlayerData::of(Env* env)
{
    GameObject* go = get(env);
    return go ? go->getComponentOrWarn<CoPlayerData>() : nullptr;
}

bool CoPlayerData::save()
{
    GoTempl* templ = m_owner ? m_owner->templ() : nullptr;
    if (!templ)
        return false;
    auto* co = dynamic_cast<CoTemplProps*>(templ->getOrCreateCoTempl(elementName()));
    if (!co)
        return false;
    co->setValue("startedLevels", m_startedLevels);
    co->setValue("beatLevels", m_beatLevels);
    co->setValue("usedMaterial", m_usedMaterial);
    co->setValue("usedGun", m_usedGun);
    co->setValue("lastShipName", m_lastShipName);
    co->setValue("lastLevel", m_lastLevel);
    co->setValue("lastMaxLevel", m_lastMaxLevel);
    co->setValue("shownUnlocks", m_shownUnlocks);
    co->m_inDocument = true;
    return templ->save();
}

bool CoPlayerData::isLevelStarted(const std::string& key) const
{
    return std::find(m_startedLevels.begin(), m_startedLevels.end(), key) != m_startedLevels.end();
}

bool CoPlayerData::isLevelBeaten(const std::string& key) const
{
    return std::find(m_beatLevels.begin(), m_beatLevels.end(), key) != m_beatLevels.end();
}

int CoPlayerData::usedMaterialOf(const std::string& key) const
{
    auto it = m_usedMaterial.find(key);
    return it == m_usedMaterial.end() ? 99999 : it->second;
}

int CoPlayerData::usedGunOf(const std::string& key) const
{
    auto it = m_usedGun.find(key);
    return it == m_usedGun.end() ? 99999 : it->second;
}

void CoPlayerData::refreshLevelLimits()
{
    if (m_limitsRead)
        return;
    m_limitsRead = true;
    CoLevelLogic* logic = CoLevelLogic::find(env());
    CoLevelInfo* level = componentOf<CoLevelInfo>(logic ? logic->levelInfo() : nullptr);
    if (!level)
        return;
    m_maxMaterial = level->m_maxMaterial;
    m_maxGuns = level->m_maxGuns;
    // A level unlocks its own new pieces and those of every level before it.
    for (const StrongPtr<GameObject>& go : CoLevelInfo::levels(env())) {
        CoLevelInfo* info = componentOf<CoLevelInfo>(go.get());
        if (!info)
            continue;
        const std::vector<std::string>& pieces = info->newPieceList();
        m_unlockedPieces.insert(m_unlockedPieces.end(), pieces.begin(), pieces.end());
        if (info == level)
            break;
    }
}

int CoPlayerData::getMaxMaterial()
{
    refreshLevelLimits();
    return m_maxMaterial;
}

int CoPlayerData::getMaxGuns()
{
    refreshLevelLimits();
    return m_maxGuns;
}

bool CoPlayerData::isPieceUnlocked(const std::string& name)
{
    refreshLevelLimits();
    return std::find(m_unlockedPieces.begin(), m_unlockedPieces.end(), name) != m_unlockedPieces.end();
}

bool CoPlayerData::wasUnlockShown(const std::string& name) const
{
    return std::find(m_shownUnlocks.begin(), m_shownUnlocks.end(), name) != m_shownUnlocks.end();
}

void CoPlayerData::markUnlockShown(const std::string& name)
{
    if (wasUnlockShown(name))
        return;
    m_shownUnlocks.push_back(name);
    save();
}
