#include "flow/CoPlayerData.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/CoTempl.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "fs/OpenOpts.h"
#include "fs/fileSystem.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "core/ComponentOf.h"

#include <algorithm>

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
}

namespace {

bool fileExists(const std::string& path)
{
    fs::OpenOpts opts(path);
    opts.m_reportErrors = false;
    StrongPtr<fs::File> f = opts.open();
    if (f)
        f->close();
    return bool(f);
}

// A progress file that exists but does not parse is moved to a name the template loader skips,
// so that the fresh progress does not land beside it and the bad file is not read again at every
// start. The player can still recover it by hand. The folder is then read again without it.
void setAsideUnreadable(TemplDir* dir)
{
    dir->load();
    std::vector<std::string> unreadable;
    for (const StrongPtr<TemplDoc>& doc : dir->m_docs)
        if (doc->Error() && fileExists(doc->ValueStr()))
            unreadable.push_back(doc->ValueStr());
    if (unreadable.empty())
        return;
    for (const std::string& path : unreadable) {
        std::string kept = path + ".unreadable";
        for (int n = 2; fileExists(kept); ++n)
            kept = formatString("%s.unreadable%d", path, n);
        if (fs::copyFile(kept, path))
            fs::remove(path);
        reportError(formatString("Unreadable player progress %s was kept as %s", path, kept));
        std::erase(dir->m_files, path.substr(dir->m_path.size()));
    }
    dir->m_docs.clear();
    dir->m_templs.clear();
    dir->m_unnamed.clear();
    dir->m_loaded = false;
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
    if (s_env.get() != env) {
        s_env = env;
        s_go = nullptr;
    }
    if (TemplDir* saved = existingDir(env->m_rootTemplDir.get(), {"save", "playerData"}))
        setAsideUnreadable(saved);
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
    if (CoPlayerData* data = s_go ? s_go->getComponentOrWarn<CoPlayerData>() : nullptr)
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
