// The game's own data walked as a whole, built as a first start builds it, so that a fault in the
// data is caught like a fault in the code: every template reference resolves, every effect and
// behaviour that only data places is used by something the game makes in play, the shipped pieces
// keep the builder's placement rules, and every level of the level list, entered as a player
// enters it, holds what its tutorial points at, trays of real pieces, ships that keep the
// builder's rules and are riveted as the builder rivets, guns whose aim answers the battle AI, and
// a crew on every ship; the ice gun ices what it hits; some ship carries a hull that spreads its
// hits; and the level list, two worlds long, unlocks every tray piece under a shown name and runs
// every tutorial somewhere.
#include "builder/BuilderOverlapChecks.h"
#include "builder/BuilderPlacement.h"
#include "builder/CoBuilderTrayPiece.h"
#include "builder/CoTutorial.h"
#include "core/CoPlacement.h"
#include "core/ComponentDef.h"
#include "core/ComponentOf.h"
#include "core/CoTempl.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "core/TemplGaps.h"
#include "core/WoThinker.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "flow/LevelScript.h"
#include "flow/StateDisplayUnlocks.h"
#include "os/Random.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "physical/CoShapeSource.h"
#include "physical/Shape.h"
#include "physical/SimulationPass.h"
#include "platform/Localize.h"
#include "ship/CoHealth.h"
#include "ship/CoPiece.h"
#include "weapons/CoGunManager.h"
#include "ship/CoTeamOwned.h"
#include "ship/CoWeld.h"
#include "swf/SwfSprite.h"
#include "weapons/CoGun.h"
#include "weapons/ScoreShotInfo.h"

#include "phPhysics.h"
#include "support/DirectorPhases.h"
#include "support/ShippedGameTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {
constexpr float kDt = 1.0f / 60;
// How far from an enemy piece each aiming gun is asked for a score shot: a distance the ships
// close to in every battle.
constexpr float kShotDistance = 600;
// Gun pieces that carry no aim: the rocket steers itself onto the ship's target, the saplin
// launcher throws by a search of its own, and the gun mount is the stand every gun is built on.
const std::set<std::string> kGunsWithoutAim = {"gunMount", "rocketLauncher", "saplinLauncher"};

// What each tutorial points at: its boxes, the enemy piece it names below "enemyShip000" and the
// gun tray's pieces it looks for (any one of them).
struct TutorialNeeds {
    const char* name;
    std::vector<std::string> boxes;
    const char* enemyPiece;
    std::vector<std::string> trayGuns;
};
const TutorialNeeds kTutorials[] = {
    {"firstLevel", {"firstLevelIntro", "firstLevelGunGui"}, nullptr, {"peaGunLv0"}},
    {"aim", {"aimShipArrow", "aimPiece"}, "name1096", {}},
    {"material",
     {"materialIntro", "materialPiece", "materialPieceTip", "materialSelectGuns", "materialGun", "materialGunTip"},
     "piece352",
     {"peaGunLv0", "cannonLv0"}},
    {"tier", {"tierIntro", "tierTip"}, nullptr, {}},
};

std::string nameOf(GameObject* go)
{
    return go ? go->templName() : std::string("(none)");
}

// The world box of an object's shape.
Rect boxOf(GameObject* go)
{
    auto* source = go ? componentOf<CoShapeSource>(go) : nullptr;
    if (!source || !source->shape() || !go->getPlacement())
        return Rect();
    return source->shape()->bounds(go->getPlacement()->parallaxedTransform());
}

// The template a reference names, seen from the template that holds it; null when it names none.
GoTempl* resolve(GoTempl* from, const std::string& ref)
{
    try {
        return from->m_dir ? from->m_dir->resolveTemplPath(ref, from) : nullptr;
    } catch (const TemplNotFoundException&) {
        return nullptr;
    }
}

// The value a template gives a property of one of its components, inherited or its own; S is the
// property's kept type (text for strings and paths).
template <class S = std::string>
const S* inheritedValue(GoTempl* templ, const std::string& element, const std::string& property)
{
    std::vector<CoTemplProps*> chain;
    if (auto it = templ->m_coTempls.find(element); it != templ->m_coTempls.end())
        chain.push_back(dynamic_cast<CoTemplProps*>(it->second.get()));
    templ->collectCoTempls<CoTemplProps>(element, chain);
    for (CoTemplProps* c : chain)
        if (c && c->isSet(property))
            return c->value<S>(property);
    return nullptr;
}
const std::string* inheritedText(GoTempl* templ, const std::string& element, const std::string& property)
{
    return inheritedValue(templ, element, property);
}

// Every template a template's components name, inherited ones included.
std::vector<GoTempl*> namedTemplates(GoTempl* templ)
{
    std::vector<GoTempl*> chain{templ};
    templ->collectParents(chain);
    std::vector<GoTempl*> out;
    for (GoTempl* t : chain)
        for (const auto& [element, coTempl] : t->m_coTempls)
            if (auto* props = dynamic_cast<CoTemplProps*>(coTempl.get()))
                for (const StrongPtr<PropertyDef>& def : props->m_def->propertiesInOrder())
                    if (def->namesTemplate() && props->isSet(def->m_name))
                        if (GoTempl* named = resolve(t, *props->value<std::string>(def->m_name)))
                            out.push_back(named);
    return out;
}

// The templates the game's code makes by their paths (a path ending in "/" stands for the
// templates of that folder, which the code picks from by name): screens, the builder and its
// tools, menus, tutorial boxes, talking heads and the effects pieces make by themselves. The
// attract battles are left out: nothing in play starts them.
const char* const kTemplatesTheCodeMakes[] = {
    "/templs/game/game", "/templs/levelInfos/", "/templs/playerData/playerData", "/levels/cutscenes/base",
    "/templs/builder/shipBuilder", "/templs/builder/tools/", "/templs/builder/tools/rotateHelpers/",
    "/templs/builder/grabDingus/grabDingus", "/templs/tutorial/", "/templs/ui/gameHud/hud", "/templs/ui/drawFps",
    "/templs/ui/credits/credits", "/templs/ui/scoreAttack/leaderboard", "/templs/ui/builderHud/unlockDisplay",
    "/templs/ui/builderHud/tooltipResources", "/templs/ui/builderHud/tooltipPiece",
    "/templs/ui/builderHud/tooltipGun", "/templs/ui/builderHud/clearConfirm", "/templs/pauseMenus/victory/menu",
    "/templs/pauseMenus/fail/menu", "/templs/ship/weld", "/templs/ship/motor", "/templs/ship/targetFlags/flag",
    "/templs/ship/pieces/base/gunMount/chair", "/templs/ship/enemyIndicator/left",
    "/templs/ship/enemyIndicator/right", "/templs/ship/enemyIndicator/arrow", "/templs/vfx/simpleExplosion",
    "/templs/vfx/dumbFire", "/templs/vfx/iceBlock", "/templs/vfx/lightDriveDust", "/templs/vfx/heavyDriveDust",
    "/templs/vfx/disconnectedPiece", "/swf/ui/options/options", "/swf/ui/buttonCheat", "/swf/ui/heads/",
    "/swf/ui/heads/talkingBox", "/swf/cutscenes/textBox", "/swf/ui/scoreAttack/leaderboard/leaderboardRow",
    "/swf/ui/levelSelect/thenumbers/", "/swf/ui/levelSelect/starGateInfoBox",
    "/swf/ui/levelSelect/theBigWheel/theLevelBubbles/medal/", "/swf/ui/levelSelect/theBigWheel/theLenseHousing/medals/",
    "/swf/ui/levelSelect/paperscroll/levelArt/", "/swf/ui/levelSelect/lvlbugWorldImgs/",
    "/swf/ui/builder/materialHint/damageTypeIcons/",
};

// The folder a "/"-separated path names below the root, or null.
TemplDir* folderAt(TemplDir* root, const std::string& path)
{
    TemplDir* dir = root;
    std::string part;
    for (char c : path + "/") {
        if (c != '/') {
            part += c;
            continue;
        }
        if (part.empty())
            continue;
        auto it = dir->m_subdirs.find(part);
        if (it == dir->m_subdirs.end())
            return nullptr;
        dir = it->second.get();
        part.clear();
    }
    return dir;
}

// What the game can make in play from the templates it starts with. Each object is the list of
// templates applied to it, parents first as it is made; it leads on to its child objects (the
// same-named children of all its templates make one object) and to what its components' values
// name, the last template that sets a value winning: templates (shots, effects, deaths, joints,
// spawnees...) and folders of them (crews). A tray piece leads on only when some level unlocks it.
class PlayableTemplates {
public:
    PlayableTemplates(TemplDir* root, std::set<std::string> unlocked) : m_root(root), m_unlocked(std::move(unlocked)) {}

    void placeTemplate(GoTempl* templ)
    {
        std::vector<GoTempl*> applied;
        appliedBy(templ, applied, 0);
        place(applied);
    }
    // The templates of a folder; a level's folder makes those of its subfolders too, and skips
    // the templates that are not instances.
    void placeFolder(TemplDir* dir, bool asLevel)
    {
        if (!dir)
            return;
        if (asLevel)
            for (auto& [name, sub] : dir->m_subdirs)
                placeFolder(sub.get(), true);
        dir->forEachTempl([&](const std::string&, StrongPtr<GoTempl> templ) {
            if (!asLevel || templ->isInstance())
                placeTemplate(templ.get());
        });
    }
    // A path from the root: a template, or (ending in "/") a folder's templates; false when it
    // names neither.
    bool placePath(const std::string& path)
    {
        if (!path.empty() && path.back() == '/') {
            TemplDir* dir = folderAt(m_root, path);
            placeFolder(dir, false);
            return dir != nullptr;
        }
        GoTempl* templ = resolveFromRoot(path);
        if (templ)
            placeTemplate(templ);
        return templ != nullptr;
    }

    // The component element names of every object met.
    std::set<std::string> m_elements;

private:
    using Applied = std::vector<GoTempl*>;

    GoTempl* resolveFromRoot(const std::string& path)
    {
        try {
            return m_root->resolveTemplPath(path, nullptr);
        } catch (const TemplNotFoundException&) {
            return nullptr;
        }
    }

    void appliedBy(GoTempl* templ, Applied& out, int depth)
    {
        // A chain this long has looped (the reference check reports loops).
        if (depth > 32)
            return;
        for (const std::string& ref : templ->m_templs)
            if (GoTempl* parent = resolve(templ, ref))
                appliedBy(parent, out, depth + 1);
        out.push_back(templ);
    }

    void place(const Applied& applied)
    {
        if (applied.empty() || !m_seen.insert(applied).second)
            return;
        // Per element and property, the template that sets the value last and its values.
        std::map<std::string, std::map<std::string, std::pair<GoTempl*, CoTemplProps*>>> setBy;
        for (GoTempl* t : applied)
            for (const auto& [element, coTempl] : t->m_coTempls) {
                m_elements.insert(element);
                if (auto* props = dynamic_cast<CoTemplProps*>(coTempl.get()))
                    for (const StrongPtr<PropertyDef>& def : props->m_def->propertiesInOrder())
                        if (props->isSet(def->m_name))
                            setBy[element][def->m_name] = {t, props};
            }
        for (const auto& [element, values] : setBy)
            for (const auto& [property, holder] : values) {
                if (element == "builderTrayPiece" && property == "pieceTempl") {
                    auto unlock = values.find("unlockName");
                    const std::string* name =
                        unlock == values.end() ? nullptr : unlock->second.second->value<std::string>("unlockName");
                    if (!name || !m_unlocked.count(*name))
                        continue;
                }
                follow(holder.first, *holder.second, property);
            }
        // The child objects: one per name over all the templates, in the order they are applied.
        std::vector<std::pair<std::string, Applied>> children;
        for (GoTempl* t : applied)
            for (const StrongPtr<GoTempl>& child : t->m_children) {
                if (!child->isInstance())
                    continue;
                auto same = std::find_if(children.begin(), children.end(), [&](const auto& c) {
                    return !child->m_name.empty() && c.first == child->m_name;
                });
                if (same == children.end())
                    same = children.insert(children.end(), {child->m_name, {}});
                appliedBy(child.get(), same->second, 0);
            }
        for (const auto& [name, childApplied] : children)
            place(childApplied);
    }

    void follow(GoTempl* holder, CoTemplProps& props, const std::string& property)
    {
        std::vector<std::string> texts;
        if (const std::string* text = props.value<std::string>(property))
            texts.push_back(*text);
        else if (const auto* list = props.value<std::vector<std::string>>(property))
            texts = *list;
        const PropertyDef* def = nullptr;
        for (const StrongPtr<PropertyDef>& d : props.m_def->propertiesInOrder())
            if (d->m_name == property)
                def = d.get();
        for (const std::string& text : texts) {
            if (def && def->namesTemplate()) {
                if (GoTempl* named = resolve(holder, text))
                    placeTemplate(named);
            } else if (!text.empty() && text[0] == '/') {
                if (GoTempl* named = resolveFromRoot(text))
                    placeTemplate(named);
                else
                    placeFolder(folderAt(m_root, text), false);
            }
        }
    }

    TemplDir* m_root;
    std::set<std::string> m_unlocked;
    std::set<Applied> m_seen;
};

// A piece made from a template as a child of the ship, at a point of the world.
StrongPtr<GameObject> place(GoTempl* templ, GameObject* ship, const Vec2& at)
{
    StrongPtr<GameObject> piece = templ->instantiateChild(ship, false);
    if (piece) {
        piece->getPlacement()->setTransform(makeTranslation(at));
        piece->init();
    }
    return piece;
}

// The live objects with a component filed in a directory of the environment and below it.
void collectInDir(EnvDir* dir, const std::string& element, std::vector<GameObject*>& out, std::set<EnvDir*>& seen)
{
    if (!dir || !seen.insert(dir).second)
        return;
    for (const auto& [name, go] : dir->m_gosByName)
        if (go && !go->isDestroyed() && go->hasComponent(element))
            out.push_back(go.get());
    for (const auto& [name, sub] : dir->m_subdirs)
        collectInDir(sub.get(), element, out, seen);
}

std::vector<OverlapViolation> violationsOf(GameObject* piece)
{
    std::vector<OverlapViolation> out;
    findOverlapViolations({piece}, out);
    return out;
}

bool riveted(GameObject* a, GameObject* b)
{
    std::vector<RivetSpot> spots;
    findRivetSpots({a, b}, spots);
    return std::any_of(spots.begin(), spots.end(), [&](const RivetSpot& s) {
        return std::count(s.pieces.begin(), s.pieces.end(), a) && std::count(s.pieces.begin(), s.pieces.end(), b);
    });
}

// A joint, or a rivet spot, by the pieces it holds and whether it is a motor.
std::string jointOf(std::vector<GameObject*> pieces)
{
    std::vector<std::string> names;
    bool motor = false;
    for (GameObject* p : pieces) {
        names.push_back(nameOf(p));
        motor = motor || CoPiece::isWheel(p);
    }
    std::sort(names.begin(), names.end());
    std::string out = motor ? "motor(" : "weld(";
    for (const std::string& n : names)
        out += n + " ";
    return out + ")";
}

class ShippedDataTest : public ShippedGameTest {
protected:
    // Enters each level of the level list in turn, as a player enters it (cutscene skipped), and
    // hands check the player's ship; failures name the level.
    template <class Check>
    static void forEachLevel(Check&& check)
    {
        const int count = int(CoLevelInfo::levels(g_currentEnv.get()).size());
        ASSERT_GT(count, 0);
        for (int index = 0; index < count; ++index) {
            GameObject* ship = enterLevel(index);
            CoLevelLogic* logic = CoLevelLogic::find(g_currentEnv.get());
            auto* info = logic ? componentOf<CoLevelInfo>(logic->levelInfo()) : nullptr;
            SCOPED_TRACE("level " + std::to_string(index) + " " + (info ? info->key() : std::string("?")));
            ASSERT_NE(ship, nullptr);
            check(ship);
        }
    }

    static std::vector<GameObject*> ships()
    {
        std::vector<GameObject*> out;
        for (const StrongPtr<GameObject>& s : g_currentEnv->gosWithComponent("ship"))
            if (!s->isDestroyed())
                out.push_back(s.get());
        return out;
    }

    // The first enemy ship's victory piece.
    static GameObject* enemyCore()
    {
        for (GameObject* s : ships())
            if (CoTeamOwned::teamOf(s) != 0)
                if (GameObject* core = s->findDescendantWithComponent("victoryPiece"))
                    return core;
        return nullptr;
    }

    // The level's ground.
    // A point of the room the level's build zones leave together (pieces must lie in every zone)
    // clear of the starting ship, which stands on the ground: above the room's middle, halfway
    // between its top and the ground's.
    static Vec2 zoneMiddle()
    {
        Rect room = Rect::unbounded();
        bool any = false;
        for (const StrongPtr<GameObject>& zone : g_currentEnv->gosWithComponent("buildZone")) {
            const Rect box = boxOf(zone.get());
            room = Rect(std::max(room.x0, box.x0), std::max(room.y0, box.y0), std::min(room.x1, box.x1),
                        std::min(room.y1, box.y1));
            any = true;
        }
        const float floor = groundTopAt(room.center().m[0]);
        if (!any || std::isnan(floor))
            return Vec2(0, -400);
        return Vec2(room.center().m[0], (room.y0 + std::min(room.y1, floor)) * 0.5f);
    }

    // Every shipped piece template below /templs/ship/pieces that the level could make.
    static std::vector<GoTempl*> pieceTemplates()
    {
        std::vector<GoTempl*> out;
        std::vector<TemplDir*> dirs{g_currentEnv->findTemplDir("/templs/ship/pieces")};
        while (!dirs.empty()) {
            TemplDir* dir = dirs.back();
            dirs.pop_back();
            if (!dir)
                continue;
            for (auto& [name, sub] : dir->m_subdirs)
                dirs.push_back(sub.get());
            dir->load();
            for (auto& [name, templ] : dir->templs())
                if (templ->isInstance() && templ->hasCoTempl("piece"))
                    out.push_back(templ.get());
        }
        return out;
    }

    static std::vector<GoTempl*> gunTemplates()
    {
        std::vector<GoTempl*> out;
        for (GoTempl* t : pieceTemplates())
            if (t->hasCoTempl("gun"))
                out.push_back(t);
        return out;
    }

    static void checkReferences(GoTempl* templ, std::vector<std::string>& faults, int& references)
    {
        for (const std::string& ref : templ->m_templs) {
            ++references;
            if (!resolve(templ, ref))
                faults.push_back(templ->fullName() + " inherits from " + ref + ", which is no template");
        }
        for (const auto& [element, coTempl] : templ->m_coTempls) {
            auto* props = dynamic_cast<CoTemplProps*>(coTempl.get());
            if (!props)
                continue;
            for (const StrongPtr<PropertyDef>& def : props->m_def->propertiesInOrder()) {
                const std::string* path = def->namesTemplate() && props->isSet(def->m_name)
                                              ? props->value<std::string>(def->m_name)
                                              : nullptr;
                if (!path || path->empty())
                    continue;
                ++references;
                if (!resolve(templ, *path))
                    faults.push_back(templ->fullName() + " " + element + "." + def->m_name + " names " + *path +
                                     ", which is no template");
            }
        }
        for (const StrongPtr<GoTempl>& child : templ->m_children)
            checkReferences(child.get(), faults, references);
    }
};

// Every template of the shipped tree (the player's saves aside) inherits only from templates that
// exist, and every property that names a template (projectiles, effects, tray pieces, joints,
// crews' chairs...) names one that exists.
TEST_F(ShippedDataTest, EveryTemplateReferenceResolves)
{
    std::vector<std::string> faults;
    int references = 0;
    forEachShippedTempl([&](GoTempl* templ) { checkReferences(templ, faults, references); });
    EXPECT_GT(references, 200);
    EXPECT_TRUE(faults.empty()) << joinLines(faults);
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// Every SWF art the templates and the code name is exported by a shipped SWF file: a modder's
// file that lacks art is told with the names the game uses, so none may be a name the game's own
// files lack.
TEST_F(ShippedDataTest, EveryArtTheGameNamesIsExported)
{
    std::vector<std::string> faults;
    const std::vector<std::string> paths = namedTemplPaths("/swf/");
    for (const std::string& path : paths) {
        std::string name = path.substr(4);
        name = name.substr(0, name.find('.', name.rfind('/')));
        if (!findSwfSprite(name) || !g_currentEnv->findTempl(path))
            faults.push_back(path);
    }
    EXPECT_GT(paths.size(), 100u);
    EXPECT_TRUE(faults.empty()) << joinLines(faults);
}

// The effects and behaviours that only data places in the game: the kinds of particle change,
// the trails and lines, the hazards' spawner, path, timer and lamp, the homing and lobbed shots'
// steering, the crews and the reticle. Each is met in the shipped game only while something the
// game makes in play leads to a template that uses it (a level, a template a level or the code
// places, what those name), so losing the last such use in an edit of the data is caught here; a
// template that nothing leads to does not count.
TEST_F(ShippedDataTest, EveryEffectAndBehaviourIsUsedByWhatTheGameMakes)
{
    const std::vector<std::string> kinds = {
        "particleEmitter", "particleSystem", "particleModAccel", "particleModColor", "particleModDrag",
        "particleModGravity", "particleModScale", "particleModToColor", "particleModToScale",
        "pieceDeathEffect", "tileLineBetween", "trailFx", "spawner", "timedKill", "splineFollower",
        "randomAnimator", "mine", "lobChaser", "targetChaser", "turnToVelocity", "spoolingText",
        "crewManager", "crewManSpot", "shipReticle", "balloonBase", "enemyShipAi", "playerShipAi",
        "gunTraceAi",
    };
    TemplDir* root = g_currentEnv->m_rootTemplDir.get();
    ASSERT_NE(root, nullptr);
    std::set<std::string> unlocked;
    const std::vector<StrongPtr<GameObject>>& levels = CoLevelInfo::levels(g_currentEnv.get());
    ASSERT_FALSE(levels.empty());
    for (const StrongPtr<GameObject>& level : levels)
        if (auto* info = componentOf<CoLevelInfo>(level.get()))
            for (const std::string& piece : info->newPieceList())
                unlocked.insert(piece);
    PlayableTemplates made(root, unlocked);
    for (const char* screen : {"/levels/startScreen/", "/levels/levelSelectMenu/"})
        made.placeFolder(folderAt(root, screen), true);
    for (const StrongPtr<GameObject>& level : levels) {
        auto* info = componentOf<CoLevelInfo>(level.get());
        TemplDir* folder = info ? folderAt(root, info->levelPath()) : nullptr;
        EXPECT_NE(folder, nullptr) << level->templName();
        made.placeFolder(folder, true);
    }
    for (const char* path : kTemplatesTheCodeMakes)
        EXPECT_TRUE(made.placePath(path)) << path << " names no template or folder";
    for (const std::string& kind : kinds)
        EXPECT_TRUE(made.m_elements.count(kind)) << "nothing the game makes uses \"" << kind << "\"";
}

// Each shipped piece, dropped onto a block or pushed well into it, is refused; put against the
// block (edge to edge, or a few units short of it or into it; a wheel with its hub near the
// block's bottom edge), it is accepted and riveted to it; a block dropped onto the piece is
// refused. So no piece can be stacked on or into another, as a player expects, and pieces that
// meet are joined.
TEST_F(ShippedDataTest, ShippedPiecesCannotBeStackedButAreRivetedWhereTheyMeet)
{
    GameObject* ship = enterLevel(0);
    ASSERT_NE(ship, nullptr);
    GoTempl* block = g_currentEnv->findTempl("/templs/ship/pieces/blocks/woodBlock");
    ASSERT_NE(block, nullptr);
    const Vec2 at = zoneMiddle();
    StrongPtr<GameObject> base = place(block, ship, at);
    ASSERT_TRUE(base);
    ASSERT_TRUE(violationsOf(base.get()).empty()) << "the test's block is clear of the ship and the ground";

    const std::vector<GoTempl*> pieces = pieceTemplates();
    EXPECT_GT(pieces.size(), 10u);
    for (GoTempl* templ : pieces) {
        SCOPED_TRACE(templ->fullName());
        std::vector<GoTempl*> chain{templ};
        templ->collectParents(chain);
        const bool wheel = std::any_of(chain.begin(), chain.end(), [](GoTempl* t) { return t->m_name == "wheel"; });
        StrongPtr<GameObject> stacked = place(templ, ship, at);
        ASSERT_TRUE(stacked);
        EXPECT_FALSE(violationsOf(stacked.get()).empty()) << "dropped onto a block";
        stacked->kill();

        // Beside the block: edge to edge, a little short of it or a little into it; a wheel by
        // its hub, near the block's bottom edge or its outer bottom corner.
        const std::vector<Vec2> joins = wheel ? std::vector<Vec2>{{0, 40}, {-15, 47.5f}, {45, 40}}
                                              : std::vector<Vec2>{{100, 0}, {105, 0}, {90, 0}, {0, -95}};
        for (const Vec2& offset : joins) {
            StrongPtr<GameObject> beside = place(templ, ship, at + offset);
            EXPECT_TRUE(violationsOf(beside.get()).empty()) << "put against a block at " << offset.m[0] << ", " << offset.m[1];
            EXPECT_TRUE(riveted(base.get(), beside.get())) << "put against a block at " << offset.m[0] << ", " << offset.m[1];
            beside->kill();
        }
        if (!wheel) {
            StrongPtr<GameObject> into = place(templ, ship, at + Vec2(85, 0));
            EXPECT_FALSE(violationsOf(into.get()).empty()) << "pushed 15 units into a block";
            into->kill();
        }

        StrongPtr<GameObject> under = place(templ, ship, at + Vec2(0, -500));
        StrongPtr<GameObject> onTop = place(block, ship, at + Vec2(0, -500));
        EXPECT_FALSE(violationsOf(onTop.get()).empty()) << "a block dropped onto it";
        onTop->kill();
        under->kill();
    }
    base->kill();
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// In every level the builder's rules hold for the shipped ships, the player's and the enemies':
// no piece offends them (the player's also lie in the build zone), each weld holds every piece it
// lists by a rivetable part with mass under it, and the welds are exactly the joints a rebuild
// would make; and the ground itself refuses a piece built into it, wherever the zone lies.
TEST_F(ShippedDataTest, EveryShippedShipKeepsTheBuildersRulesAndIsRivetedAsTheBuilderRivets)
{
    forEachLevel([](GameObject* playerShip) {
        for (GameObject* ship : ships()) {
            SCOPED_TRACE(nameOf(ship));
            const bool player = CoTeamOwned::teamOf(ship) == 0;
            std::vector<GameObject*> pieces;
            ship->collectWithComponent("piece", pieces);
            EXPECT_FALSE(pieces.empty());
            std::vector<std::string> faults;
            for (GameObject* piece : pieces)
                for (const OverlapViolation& v : violationsOf(piece)) {
                    GameObject* other = v.objects.size() > 1 ? v.objects[1] : nullptr;
                    if (!player && other && other->hasComponent("buildZone"))
                        continue;
                    GameObject* otherPiece = other ? other->findAncestorWithComponent("piece") : nullptr;
                    faults.push_back(nameOf(piece) + " overlaps " + nameOf(otherPiece ? otherPiece : other));
                }
            EXPECT_TRUE(faults.empty()) << joinLines(faults);

            std::vector<GameObject*> welds;
            ship->collectWithComponent("weld", welds);
            std::vector<std::string> joints;
            for (GameObject* w : welds) {
                auto* weld = componentOf<CoWeld>(w);
                std::vector<GameObject*> held;
                for (const StrongPtr<GameObject>& p : weld->m_pieces) {
                    held.push_back(p.get());
                    EXPECT_NE(CoWeld::findRivetTarget(p.get(), goPosition(w)), nullptr)
                        << nameOf(w) << " has no rivetable part of " << nameOf(p.get()) << " under it";
                }
                joints.push_back(jointOf(held));
            }
            std::vector<RivetSpot> spots;
            findRivetSpots(pieces, spots);
            std::vector<std::string> rebuilt;
            for (const RivetSpot& s : spots)
                rebuilt.push_back(jointOf(s.pieces));
            std::sort(joints.begin(), joints.end());
            std::sort(rebuilt.begin(), rebuilt.end());
            EXPECT_EQ(joinLines(joints), joinLines(rebuilt));

            // The power manager's forward drive turns each motor's joints one way round: the ship
            // rolls forward only when every driven joint turns its wheel against its block, the
            // wheel first, whichever piece the weld anchors on.
            for (GameObject* w : welds) {
                if (!w->hasComponent("motor"))
                    continue;
                for (const StrongPtr<GameObject>& j : componentOf<CoWeld>(w)->m_joints) {
                    auto* pin = componentOf<CoRevoluteJoint>(j.get());
                    if (!pin)
                        continue;
                    CoPiece* first = CoPiece::owning(pin->body0());
                    EXPECT_TRUE(first && CoPiece::isWheel(first->m_owner))
                        << nameOf(w) << " turns " << nameOf(first ? first->m_owner : nullptr) << " first";
                }
            }
        }

        GameObject* floor = ground();
        ASSERT_NE(floor, nullptr);
        GoTempl* block = g_currentEnv->findTempl("/templs/ship/pieces/blocks/woodBlock");
        ASSERT_NE(block, nullptr);
        StrongPtr<GameObject> sunk = place(block, playerShip, Vec2(zoneMiddle().m[0], groundTopAt(zoneMiddle().m[0]) - 25));
        const std::vector<OverlapViolation> v = violationsOf(sunk.get());
        EXPECT_TRUE(std::any_of(v.begin(), v.end(), [&](const OverlapViolation& o) {
            return std::count(o.objects.begin(), o.objects.end(), floor);
        })) << "a block sunk into the ground";
        sunk->kill();
    });
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// A hull that spreads its hits is met in some level: an enemy ship carries one, welded to pieces
// that take what it passes on, so the player can see what hitting it does.
TEST_F(ShippedDataTest, SomeShippedShipCarriesAHullThatSpreadsItsHits)
{
    std::vector<std::string> found;
    forEachLevel([&](GameObject*) {
        for (GameObject* ship : ships()) {
            std::vector<GameObject*> pieces;
            ship->collectWithComponent("piece", pieces);
            for (GameObject* piece : pieces) {
                auto* health = componentOf<CoHealth>(piece);
                if (!health || !health->m_damageSpreader)
                    continue;
                std::set<GameObject*> receivers;
                for (const StrongPtr<GameObject>& w : componentOf<CoPiece>(piece)->getWelds())
                    for (const StrongPtr<GameObject>& other : componentOf<CoWeld>(w.get())->m_pieces)
                        if (auto* h = componentOf<CoHealth>(other.get()); other.get() != piece && h && !h->m_damageSpreader)
                            receivers.insert(other.get());
                if (receivers.size() >= 2)
                    found.push_back(nameOf(ship) + "/" + nameOf(piece));
            }
        }
    });
    EXPECT_FALSE(found.empty()) << "no shipped ship carries a hull that spreads its hits over two or more pieces";
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// In every level each tray piece places a real piece, and the level's tutorial finds its boxes,
// the gun it points at in the tray and the enemy piece it names.
TEST_F(ShippedDataTest, EveryTrayPieceIsAPieceAndEveryTutorialFindsItsTargets)
{
    std::set<std::string> taught;
    forEachLevel([&](GameObject*) {
        CoDirector* director = CoDirector::find(g_currentEnv.get());
        ASSERT_NE(director, nullptr);
        ASSERT_TRUE(director->setStateByName("build"));
        g_currentEnv->m_woThinker->think(kDt);
        GameObject* bar = g_currentEnv->findGoWithComponent("builderLeftBar");
        ASSERT_NE(bar, nullptr);
        std::vector<GameObject*> tray;
        bar->collectWithComponent("builderTrayPiece", tray);
        EXPECT_GT(tray.size(), 10u);
        for (GameObject* t : tray) {
            GoTempl* piece = componentOf<CoBuilderTrayPiece>(t)->getPieceTempl();
            EXPECT_TRUE(piece && piece->hasCoTempl("piece")) << nameOf(t);
        }

        std::vector<GameObject*> tutorials;
        std::set<EnvDir*> seen;
        collectInDir(g_currentEnv->getEnvDir("/activeLevel"), "tutorial", tutorials, seen);
        for (GameObject* t : tutorials) {
            const std::string name = componentOf<CoTutorial>(t)->m_tutorialName;
            taught.insert(name);
            SCOPED_TRACE("tutorial " + name);
            auto needs = std::find_if(std::begin(kTutorials), std::end(kTutorials),
                                      [&](const TutorialNeeds& n) { return name == n.name; });
            ASSERT_NE(needs, std::end(kTutorials)) << "no such tutorial";
            for (const std::string& box : needs->boxes)
                EXPECT_NE(g_currentEnv->findTempl("/templs/tutorial/" + box), nullptr) << box;
            if (needs->enemyPiece) {
                GameObject* enemy = g_currentEnv->findGo("/activeLevel/enemyShip000");
                EXPECT_TRUE(enemy && enemy->findDescendant(needs->enemyPiece)) << needs->enemyPiece;
            }
            if (needs->trayGuns.empty())
                continue;
            GameObject* gunTray = bar->findDescendant("pieceTrayGun");
            ASSERT_NE(gunTray, nullptr);
            bool found = false;
            for (const StrongPtr<GameObject>& c : gunTray->m_children)
                if (auto* piece = componentOf<CoBuilderTrayPiece>(c.get()))
                    if (GoTempl* templ = piece->getPieceTempl())
                        found = found || std::count(needs->trayGuns.begin(), needs->trayGuns.end(), templ->m_name);
            EXPECT_TRUE(found) << "the gun tray holds none of the guns the tutorial points at";
        }
    });
    // Each tutorial is taught on some level.
    for (const TutorialNeeds& needs : kTutorials)
        EXPECT_TRUE(taught.count(needs.name)) << "no level runs the tutorial " << needs.name;
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// The level list holds two worlds of at least three levels each, numbered from 1 without a gap;
// between them the levels unlock every tray piece of the builder, and every piece a level after
// the first unlocks has a name its unlock message shows.
TEST_F(ShippedDataTest, TheLevelsOfTwoWorldsUnlockEveryTrayPieceUnderAShownName)
{
    std::map<int, int> levelsOfWorld;
    std::set<std::string> unlocked;
    const std::vector<StrongPtr<GameObject>>& levels = CoLevelInfo::levels(g_currentEnv.get());
    for (size_t i = 0; i < levels.size(); ++i) {
        const std::string name = levels[i]->templName();
        ++levelsOfWorld[CoLevelInfo::levelOrderOf(name).first];
        auto* info = componentOf<CoLevelInfo>(levels[i].get());
        ASSERT_NE(info, nullptr) << name;
        for (const std::string& piece : info->newPieceList()) {
            unlocked.insert(piece);
            if (i == 0)
                continue;
            const std::string shown = localize(StateDisplayUnlocks::displayTextOf(piece), nullptr);
            EXPECT_TRUE(!shown.empty() && shown.find("$(") == std::string::npos)
                << name << " unlocks \"" << piece << "\", shown as \"" << shown << "\"";
        }
    }
    EXPECT_GE(levelsOfWorld.size(), 2u);
    int world = 1;
    for (const auto& [number, count] : levelsOfWorld) {
        EXPECT_EQ(number, world++);
        EXPECT_GE(count, 3) << "world " << number;
    }

    GoTempl* builder = g_currentEnv->findTempl("/templs/builder/shipBuilder");
    ASSERT_NE(builder, nullptr);
    std::vector<GoTempl*> templs{builder};
    int trayPieces = 0;
    while (!templs.empty()) {
        GoTempl* t = templs.back();
        templs.pop_back();
        for (const StrongPtr<GoTempl>& child : t->m_children)
            templs.push_back(child.get());
        const std::string* name = inheritedText(t, "builderTrayPiece", "unlockName");
        if (!name)
            continue;
        ++trayPieces;
        EXPECT_TRUE(unlocked.count(*name)) << "no level unlocks the tray piece " << t->m_name << " (\"" << *name << "\")";
    }
    EXPECT_GT(trayPieces, 15);
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// Entering each level of a fresh save, the unlock messages shown between its dialogue and the
// builder, one click each: never more than four in a level.
TEST_F(ShippedDataTest, NoLevelShowsMoreThanFourUnlockMessages)
{
    const int count = int(CoLevelInfo::levels(g_currentEnv.get()).size());
    int shownInAll = 0;
    for (int index = 0; index < count; ++index) {
        ASSERT_NE(enterLevel(index), nullptr) << index;
        CoDirector* director = CoDirector::find(g_currentEnv.get());
        ASSERT_NE(director, nullptr) << index;
        ASSERT_TRUE(director->setStateByName("displayUnlocks")) << index;
        // With nothing to show the state hands over to the builder at once.
        auto* unlocks = dynamic_cast<StateDisplayUnlocks*>(director->m_state.get());
        const size_t shown = unlocks ? unlocks->m_unlocks.size() : 0;
        shownInAll += int(shown);
        EXPECT_LE(shown, 4u) << CoLevelInfo::levels(g_currentEnv.get())[size_t(index)]->templName() << " shows "
                             << shown << " unlock messages in a row";
    }
    EXPECT_GT(shownInAll, 0);
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// The words that tell of a piece the crew gets come right before the messages that unlock it: in
// the level's own dialogue, or in the closing dialogue of the level before it (the last thing a
// player reads before the next level's messages).
TEST_F(ShippedDataTest, TheDialogueThatTellsOfAPieceComesWithTheLevelThatUnlocksIt)
{
    const struct {
        const char* script;
        const char* words;
        const char* piece;
    } tellings[] = {
        {"1-2", "Brass will keep our core alive", "brass"},
        {"1-2end", "lend us their balloons", "balloon"},
        {"1-3", "Balloons to lift our guns", "balloon"},
        {"1-3", "steel below to take the hits", "steel"},
        {"2-1end", "I pulled their ice gun out of the wreck", "ice"},
        {"2-2end", "Load the stone", "stone"},
        {"2-2end", "left their bones in the yard", "bone"},
    };
    const std::vector<StrongPtr<GameObject>>& levels = CoLevelInfo::levels(g_currentEnv.get());
    for (const auto& t : tellings) {
        SCOPED_TRACE(std::string(t.script) + ": " + t.words);
        LevelScript* script = findLevelScript(t.script);
        ASSERT_NE(script, nullptr);
        std::string text;
        for (const StrongPtr<LevelScriptBlock>& block : script->m_blocks)
            text += block->m_text;
        EXPECT_NE(text.find(t.words), std::string::npos) << "the dialogue no longer says so";
        // The level whose messages follow: this one, or after a closing dialogue the next.
        const std::string name = t.script;
        const bool closing = name.size() > 3 && name.compare(name.size() - 3, 3, "end") == 0;
        const std::string level = closing ? name.substr(0, name.size() - 3) : name;
        auto at = std::find_if(levels.begin(), levels.end(),
                               [&](const StrongPtr<GameObject>& go) { return go->templName() == level; });
        ASSERT_NE(at, levels.end());
        if (closing)
            ++at;
        ASSERT_NE(at, levels.end()) << "no level follows " << level;
        auto* info = componentOf<CoLevelInfo>(at->get());
        ASSERT_NE(info, nullptr);
        const std::vector<std::string>& pieces = info->newPieceList();
        EXPECT_NE(std::find(pieces.begin(), pieces.end(), t.piece), pieces.end())
            << (*at)->templName() << " does not unlock " << t.piece;
        for (auto before = levels.begin(); before != at; ++before) {
            auto* earlier = componentOf<CoLevelInfo>(before->get());
            const std::vector<std::string>& had = earlier->newPieceList();
            EXPECT_EQ(std::find(had.begin(), had.end(), t.piece), had.end())
                << (*before)->templName() << " unlocks " << t.piece << " already";
        }
    }
}

// In every level each gun piece that aims answers a score shot at the enemy's core from a battle's
// distance with at least one hit on the enemy, so the battle AI can choose targets for it, and
// its barrel's joint follows the angle the aim writes; every other gun piece is one of those the
// weapons give no aim. And some gun fires ice.
TEST_F(ShippedDataTest, EveryGunThatAimsAnswersScoreShotsAndTurnsItsBarrel)
{
    std::set<std::string> shotTypes;
    for (GoTempl* gun : gunTemplates())
        for (GoTempl* shot : namedTemplates(gun))
            for (const char* element : {"cannonShell", "explosive"})
                if (const std::string* type = inheritedText(shot, element, "damageType"))
                    shotTypes.insert(*type);
    EXPECT_TRUE(shotTypes.count("ice")) << "no gun fires ice";

    forEachLevel([&](GameObject* playerShip) {
        // The level's own templates: each level is a new environment over a new template tree.
        const std::vector<GoTempl*> guns = gunTemplates();
        EXPECT_GT(guns.size(), 10u);
        GameObject* core = enemyCore();
        ASSERT_NE(core, nullptr);
        const Vec2 target = goPosition(core);
        const float side = goPosition(playerShip).m[0] < target.m[0] ? -1.0f : 1.0f;
        for (GoTempl* templ : guns) {
            SCOPED_TRACE(templ->fullName());
            const bool aims = templ->hasCoTempl("cannonTargetSource") || templ->hasCoTempl("lobTargetSource");
            if (!aims) {
                EXPECT_TRUE(kGunsWithoutAim.count(templ->m_name)) << "a gun without an aim";
                continue;
            }
            StrongPtr<GameObject> gun = place(templ, playerShip, target + Vec2(side * kShotDistance, 0));
            ASSERT_TRUE(gun);
            ScoreShotInfo info;
            componentOf<CoGun>(gun.get())->requestScoreShot(core, info);
            EXPECT_TRUE(std::any_of(info.m_hits.begin(), info.m_hits.end(), [](const ScoreShotInfo::Hit& h) {
                return CoTeamOwned::teamOf(h.m_go.get()) != 0;
            })) << "no hit on the enemy";
            auto* joint = componentOf<CoRevoluteJoint>(gun->findChild("joint"));
            ASSERT_NE(joint, nullptr);
            EXPECT_TRUE(joint->enableTargetAngle() && joint->targetAngleGain() > 0) << "its barrel never turns";
            gun->kill();
        }
    });
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// The gun that fires ice, standing on the first level's ground a battle's distance from the enemy:
// once the battle runs, the enemy piece its shell strikes takes ice and shows it.
TEST_F(ShippedDataTest, TheIceGunIcesWhatItStrikes)
{
    GameObject* ship = enterLevel(0);
    ASSERT_NE(ship, nullptr);
    GoTempl* iceGun = nullptr;
    for (GoTempl* t : gunTemplates())
        for (GoTempl* shot : namedTemplates(t))
            if (const std::string* type = inheritedText(shot, "cannonShell", "damageType"))
                if (*type == "ice")
                    iceGun = t;
    ASSERT_NE(iceGun, nullptr);
    GameObject* core = enemyCore();
    ASSERT_NE(core, nullptr);
    GameObject* floor = ground();
    ASSERT_NE(floor, nullptr);
    os::srand(66);
    DirectorPhases::setPhase(g_currentEnv.get(), "battleIntro");
    for (int i = 0; i < 30; ++i)
        simulationPass(*g_currentEnv, kDt);
    DirectorPhases::setPhase(g_currentEnv.get(), "battle");
    // Put in once the battle runs, and its guns started again with it: welded to nothing, it would
    // be cut loose at the battle's start.
    simulationPass(*g_currentEnv, kDt);
    // Standing on the ground: a gun piece is 40 units tall.
    const float gunX = goPosition(core).m[0] - kShotDistance;
    StrongPtr<GameObject> gun = place(iceGun, ship, Vec2(gunX, groundTopAt(gunX) - 20));
    ASSERT_TRUE(gun);
    componentOf<CoGunManager>(ship)->m_gunsStarted = false;
    std::vector<GameObject*> enemyPieces;
    core->m_parent->collectWithComponent("piece", enemyPieces);
    GameObject* iced = nullptr;
    for (int i = 0; i < 240 && !iced; ++i) {
        simulationPass(*g_currentEnv, kDt);
        for (GameObject* p : enemyPieces)
            if (!p->isDestroyed() && componentOf<CoPiece>(p)->m_freezeLevel > 0)
                iced = p;
    }
    ASSERT_NE(iced, nullptr) << "no enemy piece iced within 4 seconds";
    simulationPass(*g_currentEnv, kDt);
    EXPECT_FALSE(componentOf<CoPiece>(iced)->m_iceBlocks.empty());
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// Ice slows a gun and never silences it for good: every gun thaws faster than two ice guns lay ice
// on it together, and in every level faster than all the ice guns of the other ship. A ship whose
// guns left fire only ice, which harms nothing, would otherwise hold its enemy's guns silent and
// the battle would never end.
TEST_F(ShippedDataTest, IceSlowsAGunButNeverFreezesItForGood)
{
    // Ice per second: each shot lays the gun's damage per shot, and the ice of a second is its dps.
    auto iceRate = [](GoTempl* gun) {
        const std::string* type = inheritedText(gun, "gun", "hintDamageType");
        const float* dps = inheritedValue<float>(gun, "gun", "dps");
        return type && *type == "ice" && dps ? *dps : 0.0f;
    };
    // A piece without its own thaw rate thaws half a unit a second.
    auto thawRate = [](GoTempl* piece) {
        const float* thaw = inheritedValue<float>(piece, "piece", "thawRate");
        return thaw ? *thaw : 0.5f;
    };
    float mostIce = 0;
    for (GoTempl* gun : gunTemplates())
        mostIce = std::max(mostIce, iceRate(gun));
    ASSERT_GT(mostIce, 0) << "no gun fires ice";
    for (GoTempl* gun : gunTemplates())
        EXPECT_GT(thawRate(gun), 2 * mostIce) << gun->fullName() << " freezes for good under two ice guns";

    forEachLevel([&](GameObject*) {
        for (GameObject* s : ships()) {
            std::vector<GameObject*> guns;
            s->collectWithComponent("gun", guns);
            float ice = 0;
            for (GameObject* g : guns)
                if (componentOf<CoGun>(g)->m_hintDamageType == "ice")
                    ice += componentOf<CoGun>(g)->m_dps;
            for (GameObject* other : ships()) {
                if (other == s)
                    continue;
                std::vector<GameObject*> targets;
                other->collectWithComponent("gun", targets);
                for (GameObject* g : targets)
                    EXPECT_GT(componentOf<CoPiece>(g)->m_thawRate, ice)
                        << nameOf(g) << " freezes for good under the ice guns of the other ship";
            }
        }
    });
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// A ship's shots pass through its own pieces and strike the other ship's: each gun gives its shot
// the ship's second group, and the world leaves shots out of a shared second group. A barrel laid
// against a piece of its own ship (a gun beside a taller one, a ship on its side) then still fires
// at the enemy, as the guns' aim reckons, instead of throwing every shot into the ground.
TEST_F(ShippedDataTest, AShipsShotsPassThroughItsOwnPiecesAndStrikeTheOthers)
{
    // By name: each level loads the templates anew.
    std::set<std::string> shots;
    for (GoTempl* gun : gunTemplates())
        for (GoTempl* t : namedTemplates(gun))
            if (t->fullName().rfind("/templs/weapons/", 0) == 0 && t->m_coTempls.count("body"))
                shots.insert(t->fullName());
    ASSERT_FALSE(shots.empty());

    std::vector<std::string> faults;
    forEachLevel([&](GameObject*) {
        const std::vector<GameObject*> all = ships();
        ASSERT_GE(all.size(), 2u);
        for (GameObject* shooter : all) {
            auto* core = componentOf<CoBody>(shooter->findDescendantWithComponent("victoryPiece"));
            ASSERT_NE(core, nullptr);
            for (const std::string& name : shots) {
                GoTempl* t = g_currentEnv->findTempl(name);
                ASSERT_NE(t, nullptr) << name;
                // Made as a gun makes it: its second group is its ship's, set before it starts.
                StrongPtr<GameObject> shot = t->instantiate(shooter->m_envDir, false);
                ASSERT_TRUE(shot);
                auto* body = componentOf<CoBody>(shot.get());
                ASSERT_NE(body, nullptr) << t->fullName();
                body->m_filterGroup2 = core->m_filterGroup2;
                shot->getPlacement()->setTransform(makeTranslation(Vec2(0, -20000)));
                shot->init();
                ASSERT_TRUE(body->body() && body->body()->GetFixtureList()) << t->fullName();
                phFixture* shotFixture = body->body()->GetFixtureList();
                std::vector<GameObject*> pieces;
                for (GameObject* s : all)
                    s->collectWithComponent("piece", pieces);
                for (GameObject* p : pieces) {
                    auto* pieceBody = componentOf<CoBody>(p);
                    if (!pieceBody || !pieceBody->body())
                        continue;
                    const bool own = p->findAncestorWithComponent("ship") == shooter;
                    const bool aimsAtShips = (body->m_collideWith & pieceBody->m_collideBelong) != 0;
                    for (phFixture* f = pieceBody->body()->GetFixtureList(); f; f = f->GetNext())
                        if (ph_defaultFilter.ShouldCollide(shotFixture, f) != (!own && aimsAtShips)) {
                            faults.push_back(name + " from " + nameOf(shooter) + (own ? " strikes " : " passes ") + nameOf(p));
                            break;
                        }
                }
                shot->kill();
            }
        }
    });
    EXPECT_TRUE(faults.empty()) << faults.size() << " shot and piece pairs wrong, the first: " << faults[0];
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// In every level, once the build is over, every ship seats a gunner at each of its guns: the
// enemy's crews are there to give up when their side loses its last gun.
TEST_F(ShippedDataTest, EveryShipSeatsAGunnerAtEachGunOnceTheBuildIsOver)
{
    forEachLevel([](GameObject*) {
        DirectorPhases::setPhase(g_currentEnv.get(), "battleIntro");
        g_currentEnv->m_woThinker->think(kDt);
        for (GameObject* ship : ships()) {
            SCOPED_TRACE(nameOf(ship));
            std::vector<GameObject*> guns;
            ship->collectWithComponent("gun", guns);
            // The first level's ship starts without a gun: placing one is what it teaches.
            if (CoTeamOwned::teamOf(ship) == 0 && guns.empty())
                continue;
            EXPECT_FALSE(guns.empty());
            for (GameObject* gun : guns) {
                if (gun->findChild("chairSpot")) {
                    EXPECT_NE(gun->findChild("chair"), nullptr) << nameOf(gun) << " has no chair";
                }
            }
            std::vector<GameObject*> seats;
            std::vector<GameObject*> crew;
            ship->collectWithComponent("crewManSpot", seats);
            ship->collectWithComponent("crewMan", crew);
            EXPECT_FALSE(seats.empty());
            EXPECT_EQ(crew.size(), seats.size());
        }
    });
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

} // namespace
