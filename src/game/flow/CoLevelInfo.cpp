/*
 * Holds one level's data and saved progress, builds each environment's ordered list of level-info
 * objects, and grades results. levels() collects every template under "/templs/levelInfos" and its
 * subfolders, stable-sorts them by the two numbers read from their names, instantiates them, and
 * keeps the list in the environment's area data under "levelList". start() derives the key from
 * the display name and reads the started, beaten and best-tier state from the player data.
 * markStarted and recordResult then update both this component and the player data, and save it.
 * levelPath matches the key against folder names under the production templates.
 */
#include "flow/CoLevelInfo.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "flow/CoPlayerData.h"
#include "fs/UnsavedFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

// Each name is the template property that fills the field; the other members are derived in start
// or on first use.
HV_DEFINE_COMPONENT(CoLevelInfo)
{
    addProperty("displayName", &CoLevelInfo::m_displayName);
    addProperty("maxMaterial", &CoLevelInfo::m_maxMaterial);
    addProperty("maxGuns", &CoLevelInfo::m_maxGuns);
    addProperty("newPieces", &CoLevelInfo::m_newPieces);
    addProperty("goldGun", &CoLevelInfo::m_goldGun);
    addProperty("goldMaterial", &CoLevelInfo::m_goldMaterial);
    addProperty("silverGun", &CoLevelInfo::m_silverGun);
    addProperty("silverMaterial", &CoLevelInfo::m_silverMaterial);
    addProperty("starsToEnter", &CoLevelInfo::m_starsToEnter);
}

namespace {

bool isSpace(char c)
{
    // The cast matters: std::isspace on a negative char, which is any byte above 0x7f where char
    // is signed, is undefined.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The directory's own templates in name order, then each subdirectory's, recursively.
void collectLevelTempls(TemplDir* dir, std::vector<CoLevelInfo::LevelOrderEntry>& out)
{
    // A name without numbers still enters the list as (0, 0), so it sorts before every level
    // numbered 1 or more.
    for (auto& [name, templ] : dir->templs()) {
        auto [first, second] = CoLevelInfo::levelOrderOf(name);
        out.push_back({templ.get(), first, second});
    }
    for (auto& [name, sub] : dir->m_subdirs)
        collectLevelTempls(sub.get(), out);
}

// Depth first in name order: a folder that matches is taken before its own subfolders.
TemplDir* findLevelDir(TemplDir* dir, const std::string& key)
{
    for (auto& [name, sub] : dir->m_subdirs) {
        // levelNameOfDir drops the trailing "/" and everything up to the last "/" or "_", so
        // "world1_03_bigFish/" matches the key "bigFish".
        if (CoLevelInfo::levelNameOfDir(name) == key)
            return sub.get();
        if (TemplDir* found = findLevelDir(sub.get(), key))
            return found;
    }
    return nullptr;
}

} // namespace

std::pair<int, int> CoLevelInfo::levelOrderOf(const std::string& templName)
{
    // Runs of "-" count as one and a leading "-" is skipped.
    std::vector<std::string> parts;
    size_t at = 0;
    // Trace of "1-10": start 0 and end 1 give "1", and at moves to 1; start 2 and end npos give
    // "10". The loop stops after two parts, so "1-2-3" reads as (1, 2).
    while (parts.size() < 2 && at < templName.size()) {
        size_t start = templName.find_first_not_of('-', at);
        if (start == std::string::npos)
            break;
        size_t end = templName.find('-', start);
        parts.push_back(templName.substr(start, end == std::string::npos ? std::string::npos : end - start));
        at = end == std::string::npos ? templName.size() : end;
    }
    // atoi reads only leading digits: "3a" gives 3, "a" gives 0.
    int first = parts.size() > 0 ? std::atoi(parts[0].c_str()) : 0;
    int second = parts.size() > 1 ? std::atoi(parts[1].c_str()) : 0;
    return {first, second};
}

bool CoLevelInfo::levelOrderLess(const LevelOrderEntry& a, const LevelOrderEntry& b)
{
    // Equal pairs compare false both ways, so stable_sort leaves them in collection order.
    if (a.first != b.first)
        return a.first < b.first;
    return a.second < b.second;
}

std::string CoLevelInfo::keyOf(const std::string& displayName)
{
    std::string key;
    for (char c : displayName)
        if (!isSpace(c))
            key += c;
    // Only the first character changes, and a non-letter stays as it is.
    if (!key.empty())
        key[0] = char(std::tolower(static_cast<unsigned char>(key[0])));
    return key;
}

bool CoLevelInfo::isSafeKey(const std::string& key)
{
    return std::none_of(key.begin(), key.end(), [](char c) {
        unsigned char u = static_cast<unsigned char>(c);
        // Bytes 0x80 and above pass, so keys with UTF-8 names stay usable.
        return c == '/' || c == '\\' || u < 0x20 || u == 0x7f;
    });
}

std::string CoLevelInfo::levelNameOfDir(const std::string& dirName)
{
    std::string name = dirName;
    if (!name.empty() && name.back() == '/')
        name.pop_back();
    size_t cut = name.find_last_of("/_");
    // Without "/" or "_", the whole name (less its trailing "/") is the key: "bigFish/" gives
    // "bigFish".
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

namespace {

// The ordered level list of one environment.
struct LevelList : RefCounted {
    std::vector<StrongPtr<GameObject>> gos;
};

// The list the environment keeps, or null before the first; built while the marker object
// "stub" is there.
LevelList* keptList(Env* env)
{
    // The area data keeps the list alive between calls; the cast relies on "levelList" holding a
    // LevelList.
    auto it = env->m_areaData.find("levelList");
    return it != env->m_areaData.end() ? static_cast<LevelList*>(it->second.get()) : nullptr;
}

bool isBuilt(Env* env, const LevelList* list)
{
    // Both must hold: the list exists and the stub marker is still present. Once the marker is
    // gone, the next levels call rebuilds.
    return list && env->m_rootDir->findGo("/templs/levelInfos/stub", false);
}

} // namespace

std::vector<StrongPtr<GameObject>>& CoLevelInfo::levels(Env* env)
{
    static std::vector<StrongPtr<GameObject>> s_none;
    if (!env)
        return s_none;
    // Each environment keeps its own: a level built beside the current screen (and kept while a
    // cutscene plays) neither takes the screen's list nor gives it its own.
    LevelList* list = keptList(env);
    // On a rebuild the same vector is cleared and refilled, so a reference handed out earlier sees
    // the new contents.
    if (isBuilt(env, list))
        return list->gos;
    if (!list) {
        list = new LevelList;
        // From here the environment's area data holds the list, so it lives as long as that
        // environment keeps it.
        env->m_areaData["levelList"] = list;
    }
    std::vector<StrongPtr<GameObject>>& levels = list->gos;
    levels.clear();
    TemplDir* dir = env->findTemplDir("/templs/levelInfos");
    // The list stays kept but empty, and later calls try again until the marker makes it count as
    // built.
    if (!dir)
        return levels;

    std::vector<LevelOrderEntry> entries;
    collectLevelTempls(dir, entries);
    // Stable, so levels with equal numbers keep their template order from run to run.
    std::stable_sort(entries.begin(), entries.end(), levelOrderLess);
    EnvDir* envDir = env->getEnvDir("/templs/levelInfos");
    for (const LevelOrderEntry& entry : entries) {
        StrongPtr<GameObject> go = entry.templ->instantiate(envDir, true);
        // Objects without the level-info component are dropped, so list indexes count only real
        // levels.
        if (go && go->hasComponent(elementName()))
            levels.push_back(go);
    }
    return levels;
}

const std::vector<StrongPtr<GameObject>>* CoLevelInfo::builtLevels(Env* env)
{
    // Never builds: a missing or stale list returns null.
    const LevelList* list = env ? keptList(env) : nullptr;
    return isBuilt(env, list) ? &list->gos : nullptr;
}

std::string CoLevelInfo::playerName() const
{
    const std::string number = m_owner ? m_owner->templName() : std::string();
    std::string name = fs::stringsText("levelName" + number);
    if (name.empty())
        name = m_displayName;
    // Number "1-1" with name "Alpha" gives "1-1, Alpha". Without a number it gives the name alone,
    // and without a name the number alone.
    return number.empty() ? name : name.empty() ? number : number + ", " + name;
}

int CoLevelInfo::materialTier(int material) const
{
    // Less material is better. With gold 100 and silver 150: 90 gives 2, 120 gives 1, 200 gives 0.
    return material <= m_goldMaterial ? 2 : material <= m_silverMaterial ? 1 : 0;
}

int CoLevelInfo::gunTier(int guns) const
{
    return guns <= m_goldGun ? 2 : guns <= m_silverGun ? 1 : 0;
}

int CoLevelInfo::tier(int material, int guns) const
{
    // The weaker part sets the grade: gold material with bronze guns grades 0.
    return std::min(materialTier(material), gunTier(guns));
}

std::string CoLevelInfo::levelPath()
{
    Env* e = env();
    TemplDir* production = e ? e->findTemplDir("/levels/spLevels/production") : nullptr;
    // The search stops at the first folder whose name matches the key, taking folders depth first
    // in name order.
    TemplDir* found = production ? findLevelDir(production, m_key) : nullptr;
    return found ? found->m_relPath : std::string();
}

const std::vector<std::string>& CoLevelInfo::newPieceList()
{
    // Parsed once: a later change to m_newPieces does not show in the list.
    if (!m_newPiecesParsed) {
        m_newPiecesParsed = true;
        std::string word;
        // The appended space flushes the last word: "gun  armor" gives ["gun", "armor"].
        for (char c : m_newPieces + " ") {
            if (!isSpace(c)) {
                word += c;
            } else if (!word.empty()) {
                m_newPieceList.push_back(word);
                word.clear();
            }
        }
    }
    return m_newPieceList;
}

void CoLevelInfo::start(int phase)
{
    m_key = keyOf(m_displayName);
    // The key stays in use for the progress lookups below; only isKeySafe tells callers not to use
    // it as a path.
    if (!isSafeKey(m_key)) {
        // The key names the level's saved ship folder: it must not reach outside it.
        m_keySafe = false;
        reportError(formatString("Level \"%s\" has a key that cannot name a folder: %s", m_displayName, m_key));
    }
    CoPlayerData* data = CoPlayerData::of(env());
    // The at-load copies stay as read here, while markStarted and recordResult change only
    // m_started and m_beaten. Callers can therefore tell what changed since start.
    m_started = m_startedAtLoad = data && data->isLevelStarted(m_key);
    m_beaten = m_beatenAtLoad = data && data->isLevelBeaten(m_key);
    // Without player data, a usage far above ordinary thresholds grades 0 unless a threshold is
    // that high.
    m_bestTier = data ? tier(data->usedMaterialOf(m_key), data->usedGunOf(m_key)) : tier(99999, 99999);
}

void CoLevelInfo::markStarted()
{
    // m_started may already come from the saved progress, so the key is not appended a second
    // time.
    if (m_started)
        return;
    m_started = true;
    if (CoPlayerData* data = CoPlayerData::of(env())) {
        data->m_startedLevels.push_back(m_key);
        data->save();
    }
}

void CoLevelInfo::recordResult(int material, int guns)
{
    CoPlayerData* data = CoPlayerData::of(env());
    if (!m_beaten) {
        m_beaten = true;
        if (data)
            data->m_beatLevels.push_back(m_key);
    }
    int t = tier(material, guns);
    // With ">=", an equal tier still overwrites the stored usage with the latest result.
    if (t >= m_bestTier) {
        m_bestTier = t;
        if (data) {
            data->m_usedMaterial[m_key] = material;
            data->m_usedGun[m_key] = guns;
        }
    }
    // Saves even when neither the beaten list nor the usage changed.
    if (data)
        data->save();
}
