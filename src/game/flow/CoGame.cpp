#include "flow/CoGame.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "base/Timer.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "core/TemplDoc.h"
#include "core/TemplGaps.h"
#include "flow/CoCutscene.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "flow/CoPlayerData.h"
#include "flow/LevelScript.h"
#include "fs/HeldSaves.h"
#include "fs/UnsavedFiles.h"
#include "fs/fileSystem.h"
#include "fs/XmlFile.h"
#include "platform/Config.h"
#include "platform/Input.h"
#include "platform/InputFocusGroup.h"
#include "platform/Localize.h"
#include "render/CoRenderLayer.h"
#include "render/CoTextRender.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

// The screen every cutscene plays in.
const char* const kCutsceneLevel = "/levels/cutscenes/base";

// A level's ship copy among the held saves, named by its level as the player knows it when the
// current screen has the level list at hand, else by its folder.
std::string heldShipWords(const std::string& heldPath)
{
    const std::string ships = fs::heldPathOf("/objects/save/playerShips") + "/levelShip_";
    if (heldPath.compare(0, ships.size(), ships) != 0)
        return std::string();
    const size_t end = heldPath.find('/', ships.size());
    if (end == std::string::npos)
        return std::string();
    const std::string key = heldPath.substr(ships.size(), end - ships.size());
    if (const auto* levels = CoLevelInfo::builtLevels(g_currentEnv.get())) {
        for (const StrongPtr<GameObject>& level : *levels) {
            const auto* info = componentOf<CoLevelInfo>(level.get());
            if (info && info->key() == key)
                return fs::saveWords("heldShip", "level", info->playerName());
        }
    }
    return fs::saveWords("heldShipPlain", "folder", fs::osPath(heldPath.substr(0, end)));
}

const bool s_heldShipWordsRegistered = [] {
    fs::addHeldSaveNaming(&heldShipWords);
    return true;
}();

} // namespace

HV_DEFINE_COMPONENT(CoGame)
{
    m_addToTypeList = true;
}

GameObject* CoGame::findGameGo(Env* env)
{
    return env ? env->findGoWithComponent(elementName()) : nullptr;
}

CoGame* CoGame::find(Env* env)
{
    GameObject* go = findGameGo(env);
    return go ? go->getComponentOrWarn<CoGame>() : nullptr;
}

void CoGame::requestLevel(const std::string& path, const Callback& onLoaded)
{
    m_nextLevel = path;
    m_onNextLoaded = onLoaded;
}

void CoGame::requestLevel(const std::string& path, const Params& params, const Callback& onLoaded)
{
    m_nextLevel = path;
    m_nextParams = params;
    m_onNextLoaded = onLoaded;
}

void CoGame::gotoLevelSelect(bool skipIntro)
{
    if (!skipIntro) {
        const auto& levels = CoLevelInfo::levels(env());
        CoLevelInfo* first = levels.empty() ? nullptr : componentOf<CoLevelInfo>(levels.front().get());
        if (first && !first->isStarted()) {
            playCutscene("intro", -1);
            return;
        }
    }
    m_nextLevel = "/levels/levelSelectMenu";
}

void CoGame::gotoStartScreen()
{
    m_nextLevel = "/levels/startScreen";
}

void CoGame::nextAttractShip()
{
    static const char* const kAttractShips[] = {"laserBoss", "mirvMan", "bigFish", "iceGun"};
    constexpr int kCount = int(sizeof(kAttractShips) / sizeof(kAttractShips[0]));
    if (m_attractIndex >= kCount || m_attractIndex < 0) {
        m_attractMode = false;
        // An attract callback recorded earlier in this frame must not make the start screen an
        // attract level.
        m_onNextLoaded = Callback();
        gotoStartScreen();
        return;
    }
    const std::string name = kAttractShips[m_attractIndex];
    const int index = ++m_attractIndex;
    Params params{{"/playerShip", formatString("/templs/attractShips/levelShip_%s", name)}};
    std::string path;
    for (const StrongPtr<GameObject>& go : CoLevelInfo::levels(env()))
        if (CoLevelInfo* info = componentOf<CoLevelInfo>(go.get()))
            if (info->key() == name)
                path = info->levelPath();
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    requestLevel(path + "/level", params, [index] { onAttractLevelLoaded(index); });
}

void CoGame::onAttractLevelLoaded(int index)
{
    if (CoGame* game = find(g_currentEnv.get())) {
        game->m_attractMode = true;
        game->m_attractIndex = index;
    }
}

void CoGame::editEnemyShip(const std::string& name)
{
    startLevel(-1, false);
    enemyEditShipName = name;
}

void CoGame::checkDeveloperKeys()
{
    if (inputButton("cheatRealLevelSelect"))
        gotoLevelSelect(false);
    if (inputButton("restartLevel")) {
        CoLevelLogic* logic = CoLevelLogic::find(env());
        if (logic && !logic->m_battleOver) {
            logic->m_battleOver = true;
            logic->m_loserTeam = 1;
            logic->m_materialUsed = 8000;
            logic->m_gunsUsed = 40;
            logic->endBattle(true);
        }
    }
}

void CoGame::startLevel(int index, bool skipCutscene)
{
    Env* e = env();
    const auto& levels = CoLevelInfo::levels(e);
    CoPlayerData* data = CoPlayerData::of(e);
    if (index < 0)
        index = data ? data->m_lastLevel : 0;
    if (index < 0 || size_t(index) >= levels.size()) {
        reportError(formatString("startLevel: no level %d in a list of %d", index, int(levels.size())));
        return;
    }
    GameObject* levelGo = levels[size_t(index)].get();
    CoLevelInfo* info = levelGo->getComponentOrWarn<CoLevelInfo>();
    if (!info)
        return;
    std::string path = info->levelPath();
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    if (!skipCutscene && !info->isStarted()) {
        if (cutscenePlays(levelGo->templName())) {
            // A level that cannot be built is told at Go, not after its cutscene: it is built
            // here, beside the current screen, and kept while its cutscene plays, which then
            // leads into it.
            const Params params = prepareEntry(index, path, info->key());
            if (params.empty())
                return;
            StrongPtr<Env> level = buildBattleLevel(nullptr, path + "/level", params);
            if (!level) {
                // The player stays on the level select, or goes there as after a level that
                // could not be entered.
                if (e->getEnvDir("/activeLevel") != e->getEnvDir("/levels/levelSelectMenu"))
                    requestLevel("/levels/levelSelectMenu", Params(), Callback());
                return;
            }
            keepLevel(level, path + "/level", params);
        }
        playCutscene(levelGo->templName(), index);
        return;
    }

    const Params params = prepareEntry(index, path, info->key());
    if (params.empty())
        return;
    m_nextParams = params;
    m_nextLevel = path + "/level";
}

CoGame::Params CoGame::prepareEntry(int index, const std::string& levelPath, const std::string& key)
{
    const std::string ship = ensurePlayerShip(levelPath, key);
    if (ship.empty())
        return Params();
    Env* e = env();
    if (CoPlayerData* data = CoPlayerData::of(e)) {
        data->m_lastLevel = std::clamp(index, 0, int(CoLevelInfo::levels(e).size()) - 1);
        data->save();
    }
    return {{"/playerShip", ship}};
}

std::string CoGame::ensurePlayerShip(const std::string& levelPath, const std::string& key)
{
    if (!CoLevelInfo::isSafeKey(key)) {
        // The key becomes a folder name below the save folder.
        reportError(formatString("Level key %s cannot name a ship folder", key));
        return std::string();
    }
    const std::string name = formatString("levelShip_%s", key);
    const std::string result = formatString("/save/playerShips/%s", name);
    Env* e = env();
    TemplDir* root = e ? e->m_rootTemplDir.get() : nullptr;
    if (!root)
        return std::string();
    TemplDir* ships = root->getOrCreateDir("/save/playerShips");
    auto existing = ships->m_subdirs.find(name);
    // A folder without template files is what an interrupted first copy leaves: copy again. A
    // folder standing in a file's place is the level load's to set aside (makePlayerShip).
    if (existing == ships->m_subdirs.end() ||
        (existing->second->m_files.empty() && existing->second->foldersInFilePlaces().empty())) {
        // The source first, so that a level without a ship leaves no empty copy behind.
        TemplDir* source = root->getSubdir(levelPath + "/playerShip");
        if (!source)
            return std::string();
        TemplDir* destination = root->getOrCreateDir(result);
        {
            // Why the copy failed is the log's: the player is told below what it means.
            HeldReports held;
            destination->copyTo(source);
        }
        // A save folder that takes no copy (no right to write there, a full disk) holds it in
        // memory, and the level starts with it as with any copy: the player's changes are kept
        // until the copy can be written. Told once for its cause, while it lasts.
        if (destination->hasHeldFile())
            tellShipHeld(destination->m_path);
        // A copy neither written nor held (its source could not be read) would keep the player
        // out of the level: the level's own files stand in for the copy and are never written.
        if (destination->m_files.empty()) {
            fs::tellUnsaved(destination->m_path, formatString("Your ship for this level cannot be saved in\n%s:\nthe "
                                                              "level starts with its starting ship, and changes to it "
                                                              "are not saved.",
                                                              fs::osPath(destination->m_path)));
            return levelPath + "/playerShip";
        }
    }
    if (CoPlayerData* data = CoPlayerData::of(e)) {
        data->m_lastShipName = name;
        data->save();
    }
    return result;
}

void CoGame::tellShipHeld(const std::string& folder)
{
    fs::tellUnsaved(folder, fs::saveWords("saveShipUnwritable", "folder", fs::osPath(folder)));
}

bool CoGame::cutscenePlays(const std::string& name)
{
    const bool enabled = !g_config || g_config->getBool("playCutscenes", true);
    return enabled && findLevelScript(name + "cutscene");
}

void CoGame::playCutscene(const std::string& name, int index)
{
    if (!cutscenePlays(name)) {
        afterCutscene(index);
        return;
    }
    requestLevel(kCutsceneLevel, [name, index] { onCutsceneLevelLoaded(name, index); });
}

void CoGame::onCutsceneLevelLoaded(const std::string& name, int index)
{
    Env* e = g_currentEnv.get();
    if (!e)
        return;
    // A later request of the same frame may have replaced the cutscene level but kept this
    // callback: only the cutscene level plays it.
    if (e->getEnvDir("/activeLevel") != e->getEnvDir(kCutsceneLevel))
        return;
    GameObject* go = e->findGo(kCutsceneLevel);
    CoCutscene* cutscene = go ? go->getComponentOrWarn<CoCutscene>() : nullptr;
    if (cutscene) {
        cutscene->play(name, index);
        return;
    }
    // No player: go on as if the cutscene had ended rather than stay on an empty level.
    if (CoGame* game = find(e))
        game->afterCutscene(index);
}

void CoGame::afterCutscene(int index)
{
    if (index < 0)
        gotoLevelSelect(true);
    else
        startLevel(index, true);
}

namespace {

// The player's copy of a level's ship of which a file is damaged or cannot be read, or where a
// folder stands in a file's place: the level starts with its starting ship instead. Damaged
// files and such folders are kept aside and the starting ship is copied in their place, to be
// built on and saved as before; a file that cannot be read at all (or not kept aside) is left as
// it is, and the starting ship is used from the level's own folder without ever being saved.
// Null when the copy has no such file or the level has no starting ship.
GoTempl* startingShipInstead(Env* env, const std::string& shipPath, const std::string& levelPath)
{
    static std::set<std::string> s_reported;
    TemplDir* root = env->m_rootTemplDir.get();
    TemplDir* saved = shipPath.rfind("/save/playerShips/", 0) == 0 && root ? root->findSubdir(shipPath) : nullptr;
    const std::string startPath = levelPath.substr(0, levelPath.rfind('/')) + "/playerShip";
    TemplDir* start = saved ? root->findSubdir(startPath) : nullptr;
    if (!start || start->m_files.empty())
        return nullptr;
    // Each file with what is wrong with it.
    std::vector<std::pair<std::string, std::string>> damaged;
    for (const std::string& name : saved->foldersInFilePlaces())
        damaged.emplace_back(saved->m_path + name, "it is a folder, not a file");
    for (const StrongPtr<TemplDoc>& doc : saved->unreadDocs())
        damaged.emplace_back(doc->ValueStr(), fs::xmlFault(*doc, doc->ValueStr()));
    // The game writes only numbers it reads back: a ship with others is damaged too, and parts of
    // it would be built where nothing put them.
    for (const StrongPtr<TemplDoc>& doc : saved->m_docs)
        if (!doc->Error() && !doc->m_unreadValues.empty())
            damaged.emplace_back(doc->ValueStr(), "it holds numbers the game cannot read");
    // A file readable again is reported again should it become unreadable once more.
    const std::string folder = fs::osPath(saved->m_path);
    std::erase_if(s_reported, [&](const std::string& where) {
        return where.rfind(folder, 0) == 0 &&
               std::none_of(damaged.begin(), damaged.end(), [&where](const auto& d) { return fs::osPath(d.first) == where; });
    });
    if (damaged.empty())
        return nullptr;

    // What the player reads: each file, what became of it, and what the level starts with. A
    // file left as it is is reported at the first try of the run only.
    std::string files;
    bool left = false;
    for (const auto& [path, what] : damaged) {
        const std::string where = fs::osPath(path);
        const bool triedBefore = s_reported.count(where) != 0;
        const bool opens = !fs::existsButCannotBeRead(path);
        std::string kept;
        if (!triedBefore && opens && fs::setAside(path, kept)) {
            files += formatString("\n%s\nis damaged: %s.\nIt was kept as %s.", where, what, fs::osPath(kept));
            saved->m_subdirs.erase(path.substr(saved->m_path.size()));
            continue;
        }
        left = true;
        if (!triedBefore) {
            s_reported.insert(where);
            files += formatString("\n%s\n%s.", where, opens ? "is damaged: " + what + ",\nand it could not be kept aside" : std::string("cannot be read"));
        }
    }
    GoTempl* ship = nullptr;
    const bool copied = !left && saved->copyTo(start);
    if (copied)
        ship = env->findTempl(shipPath + "/ship");
    if (!ship) {
        // The level's own files stand in for the player's and are never written.
        start->load();
        for (const StrongPtr<TemplDoc>& doc : start->m_docs)
            doc->m_standIn = true;
        env->m_rootDir->link("/playerShip", startPath);
        ship = env->findTempl("/playerShip/ship");
    }
    const char* startsWith = copied  ? "\nThe level starts with its starting ship."
                             : left  ? "\nThe level starts with its starting ship, and changes to it are not saved\n"
                                       "while that file is so."
                                     : "\nThe level starts with its starting ship, which could not be saved in its "
                                       "place:\nchanges to it are not saved.";
    if (!files.empty())
        reportError("Your saved ship for this level could not be read:" + files + startsWith);
    return ship;
}

} // namespace

void CoGame::makePlayerShip(Env* env, const std::string& shipPath, const std::string& levelPath)
{
    EnvDir* level = env->getEnvDir("/activeLevel");
    TemplDir* own = level->templDir();
    if ((own && own->templs().count("ship")) || level->m_gosByName.count("ship"))
        return;
    // A damaged file may still give a ship: the parser keeps what it read of it.
    GoTempl* ship = startingShipInstead(env, shipPath, levelPath);
    if (!ship) {
        // Only the save folder takes the player's changes: a ship read from the game's own files
        // (the save folder took no copy of it) is never written.
        if (TemplDir* own = shipPath.rfind("/save/", 0) == 0 ? nullptr : env->m_rootTemplDir->findSubdir(shipPath)) {
            own->load();
            for (const StrongPtr<TemplDoc>& doc : own->m_docs)
                doc->m_standIn = true;
        }
        ship = env->findTempl("/playerShip/ship");
    }
    if (!ship) {
        reportError("The player's ship folder has no template ship");
        return;
    }
    ship->instantiate(level, true);
}

void CoGame::start(int phase)
{
    if (g_config && g_config->getBool("drawFps", false)) {
        GoTempl* templ = env()->findTempl("/templs/ui/drawFps");
        ZIB_ASSERT(templ);
        if (templ) {
            m_fpsDisplay = templ->instantiateChild(m_owner, false);
            if (CoPlacement* placement = m_fpsDisplay->getComponentOrWarn<CoPlacement>())
                placement->setTransform(makeTranslation(Vec2(1800, 1000)));
            // Above everything else of the level.
            if (CoRenderLayer* layer = m_fpsDisplay->getComponentOrWarn<CoRenderLayer>())
                layer->setLayer(100000);
            m_fpsDisplay->init();
        }
    }
    registerThinker(0);
}

void CoGame::think(float dt)
{
    if (!m_fpsDisplay)
        return;
    m_fpsTimes[m_fpsIndex++] = perfCounter();
    if (m_fpsIndex == 10) {
        double ms = perfCounterToMs(m_fpsTimes[9] - m_fpsTimes[0]);
        m_fps = float(9 / ms * 1000);
        m_fpsIndex = 0;
    }
    if (CoTextRender* text = m_fpsDisplay->getComponentOrWarn<CoTextRender>())
        text->setText(formatString("%0.1f", m_fps));
}

void CoGame::tick()
{
    if (!g_currentEnv)
        loadLevel("/levels/startScreen", Params(), Callback());

    // One change per step. When the first level's start hooks asked for another level, this
    // carries it out at once.
    CoGame* game = find(g_currentEnv.get());
    if (game && !game->m_nextLevel.empty())
        loadLevel(game->m_nextLevel, game->m_nextParams, game->m_onNextLoaded);

    if (CoGame* now = find(g_currentEnv.get()))
        now->checkDeveloperKeys();
}

namespace {

bool isInLevel(const EnvDir* dir, const EnvDir* level)
{
    for (; dir; dir = dir->m_parent)
        if (dir == level)
            return true;
    return false;
}

// The files of a level's folder that could not be read: by path, each with its line of the report.
void collectUnreadFiles(TemplDir* dir, std::vector<std::pair<std::string, std::string>>& out)
{
    if (!dir)
        return;
    for (const StrongPtr<TemplDoc>& doc : dir->unreadDocs()) {
        const std::string path = fs::osPath(doc->ValueStr());
        out.emplace_back(path, formatString("%s: %s.", path, templFileFault(*doc)));
    }
    for (const auto& [name, sub] : dir->m_subdirs)
        collectUnreadFiles(sub.get(), out);
}

// What of a battle level could not be built as its files say, each by the file (and line) a
// player or modder mends and a line of the report: the files of its folder that could not be read
// (an enemy's ship, the ground), and its objects built incomplete (a template they name is
// missing, a shape made no body), at the place in its files that describes them. Its battle
// could not end as the level means it to; all empty when it is whole. The damaged files
// elsewhere that were read for it are the likely causes of its incomplete objects; an object that
// lacks only what another file lacks (art an SWF file does not export) is told by that file
// alone. The objects' names in the template tree are the developer's: the log has them.
struct UnbuiltParts {
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::pair<std::string, std::string>> objects;
    std::vector<std::pair<std::string, std::string>> causes;
    bool empty() const { return files.empty() && objects.empty() && causes.empty(); }
};

UnbuiltParts unbuiltParts(Env* env, const TemplGaps& gaps)
{
    UnbuiltParts parts;
    EnvDir* level = env->getEnvDir("/activeLevel");
    collectUnreadFiles(level->templDir(), parts.files);
    std::set<std::string> named;
    for (const StrongPtr<GameObject>& go : env->m_gos) {
        if (!go || go->isDestroyed() || !go->m_builtIncomplete)
            continue;
        GameObject* top = go.get();
        while (top->m_parent)
            top = top->m_parent;
        if (!isInLevel(top->m_envDir, level))
            continue;
        // An object left without what a file lacks (the art of an SWF file) is told by that
        // file, not by the place in the level's files that names the object.
        if (const TemplGap* gap = gaps.gapOf(go.get())) {
            const auto same = [gap](const auto& file) { return file.first == gap->file; };
            if (std::none_of(parts.causes.begin(), parts.causes.end(), same))
                parts.causes.emplace_back(gap->file, gap->told);
            continue;
        }
        GoTempl* templ = top->templ();
        const std::string name = templ ? templ->fullName() : std::string("an object");
        if (!named.insert(name).second)
            continue;
        logFormat("game", "%s could not be built whole", name);
        const TemplDoc* doc = templ ? TemplDoc::of(templ->m_element) : nullptr;
        const std::string path = doc ? fs::osPath(doc->ValueStr()) : std::string();
        if (path.empty())
            parts.objects.emplace_back(path, "A part of the level could not be built.");
        else
            parts.objects.emplace_back(path, formatString("%s, line %d: the part of the level there could not be built.",
                                                          path, templ->m_element->Row()));
    }
    if (parts.objects.empty())
        return parts;
    for (const StrongPtr<TemplDoc>& doc : env->m_rootTemplDir->m_damagedFiles) {
        const std::string where = fs::osPath(doc->ValueStr());
        const auto same = [&where](const auto& file) { return file.first == where; };
        if (std::none_of(parts.files.begin(), parts.files.end(), same) && std::none_of(parts.causes.begin(), parts.causes.end(), same))
            parts.causes.emplace_back(where, doc->Error() ? formatString("%s: %s.", where, templFileFault(*doc))
                                                          : formatString("%s, %s.", where,
                                                                         doc->m_unreadValues.front().playerLine()));
    }
    return parts;
}

// The player's words for a level that is not entered, from the strings file, then what could not
// be built and the reports its building raised (those that name a file already listed left out).
std::string levelNotBuiltText(const UnbuiltParts& parts, const std::vector<std::string>& reports)
{
    char words[2000];
    int length = 0;
    expandText(words, length, int(sizeof(words)), "$(levelNotBuilt)", nullptr, loadStrings());
    std::string text(words, size_t(length));
    // The strings file may be what is damaged.
    if (text.empty())
        text = "This level could not be built from its files, so it is not started.";
    std::vector<std::string> lines;
    const auto listed = [&parts](const std::string& report) {
        const auto names = [&report](const auto& file) {
            return (!file.first.empty() && report.find(file.first) != std::string::npos) || report == file.second;
        };
        return std::any_of(parts.files.begin(), parts.files.end(), names) ||
               std::any_of(parts.causes.begin(), parts.causes.end(), names);
    };
    for (const auto& [path, line] : parts.files)
        lines.push_back(line);
    for (const auto& [path, line] : parts.causes)
        lines.push_back(line);
    // The reports that name none of those files are listed as they are, after them. An object
    // whose file is told already, or whose report names its file, needs no line.
    std::vector<std::string> others;
    for (const std::string& report : reports)
        if (!listed(report))
            others.push_back(report);
    for (const auto& [path, line] : parts.objects) {
        const bool named = !path.empty() && (listed(path) || std::any_of(others.begin(), others.end(), [&path](const std::string& r) {
                                                 return r.find(path) != std::string::npos;
                                             }));
        if (!named && std::find(lines.begin(), lines.end(), line) == lines.end())
            lines.push_back(line);
    }
    lines.insert(lines.end(), others.begin(), others.end());
    constexpr size_t kListed = 6;
    for (size_t i = 0; i < lines.size() && i < kListed; ++i)
        text += "\n" + lines[i];
    if (lines.size() > kListed)
        text += formatString("\nand %d more (the log has them all)", int(lines.size() - kListed));
    return text;
}

} // namespace

StrongPtr<Env> CoGame::buildBattleLevel(Env* oldEnv, const std::string& path, const Params& params)
{
    HeldReports held;
    TemplGaps gaps;
    // The old environment's objects are killed and its physics world torn down first; the new
    // one's objects start while the old environment is still current.
    StrongPtr<Env> env = buildLevelEnv(oldEnv, path, params);
    // The old level's objects are all killed by now.
    releaseDeadInputOwners();
    // After the level's own objects, before anything else sees them.
    auto ship = params.find("/playerShip");
    makePlayerShip(env.get(), ship == params.end() ? std::string() : ship->second, path);
    const UnbuiltParts parts = unbuiltParts(env.get(), gaps);
    const std::vector<std::string> reports = held.end();
    if (!parts.empty()) {
        logFormat("game", "level %s not entered: it could not be built whole", path);
        env->killAll();
        env = nullptr;
        releaseDeadInputOwners();
        reportError(levelNotBuiltText(parts, reports));
        return nullptr;
    }
    held.release();
    return env;
}

namespace {

// The battle level built at Go, with what it was built from, while its cutscene plays.
struct KeptLevel {
    StrongPtr<Env> env;
    std::string path;
    CoGame::Params params;
};

KeptLevel& keptLevel()
{
    static KeptLevel s_kept;
    return s_kept;
}

} // namespace

void CoGame::keepLevel(const StrongPtr<Env>& level, const std::string& path, const Params& params)
{
    dropKeptLevel();
    keptLevel() = KeptLevel{level, path, params};
}

void CoGame::dropKeptLevel()
{
    KeptLevel& kept = keptLevel();
    StrongPtr<Env> level = kept.env;
    const std::string path = kept.path;
    kept = KeptLevel();
    if (!level)
        return;
    // Its objects hold each other through their events until they are killed, and its focus
    // groups wait on the stack below the screens after it.
    logFormat("game", "level %s built at Go let go: it was not entered", path);
    level->killAll();
    level = nullptr;
    releaseDeadInputOwners();
}

void CoGame::loadLevel(std::string path, Params params, Callback onLoaded)
{
    // A battle level (it comes with the player's ship) whose ships or ground could not be built
    // would start with a battle that never ends: it is reported once, in the player's words with
    // what its building reported, and the level select is loaded in its place.
    StrongPtr<Env> env;
    KeptLevel& kept = keptLevel();
    if (kept.env && kept.path == path && kept.params == params) {
        // Built at Go, before its cutscene, and checked then: entered as it was built. The
        // screen before it is put down as a level change puts one down.
        env = kept.env;
        kept = KeptLevel();
        if (g_currentEnv)
            g_currentEnv->killAll();
        releaseDeadInputOwners();
        g_currentEnv = env;
        if (onLoaded)
            onLoaded();
        return;
    }
    // The level built at Go waits behind its cutscene's screen only: any other level lets it go.
    if (path != kCutsceneLevel)
        dropKeptLevel();
    if (params.count("/playerShip") != 0) {
        env = buildBattleLevel(g_currentEnv.get(), path, params);
        if (!env) {
            loadLevel("/levels/levelSelectMenu", Params(), Callback());
            return;
        }
    } else {
        env = buildLevelEnv(g_currentEnv.get(), path, params);
        releaseDeadInputOwners();
    }
    g_currentEnv = env;
    if (onLoaded)
        onLoaded();
}
