// What the shipped game puts in front of a player, checked over its own data built as a first
// start does: every text a screen shows names only strings the strings file holds (or values its
// screen supplies), the unlock messages name their pieces, and each level's camera keeps the
// player's ship in view while zooming in the builder and shows both ships when the battle begins.
#include "app/MainLoop.h"
#include "builder/CoBuilderTrayPiece.h"
#include "builder/CoShipBuilder.h"
#include "core/ComponentOf.h"
#include "core/GoTempl.h"
#include "core/Env.h"
#include "flow/CoCamera.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelInfo.h"
#include "flow/StateDisplayUnlocks.h"
#include "platform/Localize.h"
#include "render/CoTextRender.h"
#include "render/WoGraphical.h"
#include "ship/CoShip.h"
#include "ship/CoTeamOwned.h"

#include "support/ShippedGameTest.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace sfs = std::filesystem;

std::string readText(const sfs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The names of a text's "$(name)" references, read as the expander reads them: a backslash
// shields the next character, and a name without ")" runs to the end.
std::vector<std::string> referencesIn(const std::string& text)
{
    std::vector<std::string> names;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '$' && text[i + 1] == '(') {
            const size_t end = text.find(')', i + 2);
            names.push_back(text.substr(i + 2, end == std::string::npos ? std::string::npos : end - i - 2));
            if (end == std::string::npos)
                break;
            i = end;
        }
    }
    return names;
}

// Every text and attribute value of an XML node's elements (comments are not shown to anyone).
void collectXmlTexts(const TiXmlNode* node, std::vector<std::string>& out)
{
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlText* text = child->ToText())
            out.push_back(text->ValueStr());
        if (const TiXmlElement* element = child->ToElement()) {
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
                out.push_back(a->ValueStr());
            collectXmlTexts(element, out);
        }
    }
}

// The texts of the "<element>" elements of every template file below a folder.
std::vector<std::string> elementTextsBelow(const sfs::path& folder, const std::string& element)
{
    std::vector<std::string> texts;
    for (const auto& entry : sfs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".xml")
            continue;
        TiXmlDocument doc;
        doc.Parse(readText(entry.path()).c_str());
        std::vector<const TiXmlElement*> pending{doc.RootElement()};
        while (!pending.empty()) {
            const TiXmlElement* e = pending.back();
            pending.pop_back();
            for (; e; e = e->NextSiblingElement()) {
                if (e->ValueStr() == element && e->GetText())
                    texts.push_back(e->GetText());
                if (e->FirstChildElement())
                    pending.push_back(e->FirstChildElement());
            }
        }
    }
    return texts;
}

class ShippedPresentationTest : public ShippedGameTest {};

// The variables a screen supplies with the string it shows.
const std::map<std::string, std::set<std::string>> kScreenVariables = {
    {"resourceTooltip", {"material", "starsMaterial", "guns", "starsGuns"}},
    {"structureTooltip", {"name", "material"}},
    {"gunTooltip", {"name"}},
    {"unlockPiece", {"name"}},
    {"stargateStars", {"stars"}},
};

TEST_F(ShippedPresentationTest, EveryShownTextNamesOnlyStringsOrTheValuesItsScreenGives)
{
    const StringTable& strings = loadStrings();
    ASSERT_FALSE(strings.empty());
    // A line break is a continuation line: the expander turns a written "\n" into "n".
    for (const auto& [key, value] : strings)
        EXPECT_EQ(value.find("\\n"), std::string::npos) << key << " = " << value;

    // The texts shown: the templates' texts, the level scripts, the keys the program names, the
    // levels' names on the level select and the unlock messages' piece names.
    const sfs::path tree(s_tree->m_tree);
    std::vector<std::pair<std::string, std::string>> shown;  // where, text
    for (const auto& entry : sfs::recursive_directory_iterator(tree / "objects")) {
        if (entry.path().extension() != ".xml")
            continue;
        TiXmlDocument doc;
        doc.Parse(readText(entry.path()).c_str());
        EXPECT_FALSE(doc.Error()) << entry.path();
        std::vector<std::string> texts;
        collectXmlTexts(&doc, texts);
        for (const std::string& t : texts)
            shown.emplace_back(entry.path().lexically_relative(tree).string(), t);
    }
    {
        std::ifstream script(tree / "assets/text/enScript.txt");
        std::string line;
        ASSERT_TRUE(script.good());
        while (std::getline(script, line))
            shown.emplace_back("enScript.txt", line);
    }
    const std::regex literal("\"\\$\\(([A-Za-z0-9_]+)\\)\"");
    size_t programKeys = 0;
    for (const auto& entry : sfs::recursive_directory_iterator(sfs::path(HV_SOURCE_DIR) / "src/game")) {
        std::ifstream source(entry.path());
        std::string line;
        while (std::getline(source, line)) {
            const size_t comment = line.find("//");
            for (std::sregex_iterator m(line.begin(), line.end(), literal), end; m != end; ++m)
                if (comment == std::string::npos || size_t(m->position()) < comment) {
                    shown.emplace_back(entry.path().filename().string(), m->str().substr(1, m->length() - 2));
                    ++programKeys;
                }
        }
    }
    EXPECT_GT(programKeys, 20u);
    const std::vector<StrongPtr<GameObject>>& levels = CoLevelInfo::levels(g_currentEnv.get());
    ASSERT_FALSE(levels.empty());
    for (const StrongPtr<GameObject>& level : levels) {
        shown.emplace_back("level select", "$(levelName" + level->templName() + ")");
        for (const std::string& piece : componentOf<CoLevelInfo>(level.get())->newPieceList())
            shown.emplace_back("unlock of " + piece, StateDisplayUnlocks::displayTextOf(piece));
    }

    // Each reference, followed through the strings it names, must reach a string or a variable of
    // the screen that shows it.
    std::set<std::string> reported;
    std::function<void(const std::string&, const std::string&, const std::set<std::string>&, std::set<std::string>&)>
        follow = [&](const std::string& where, const std::string& name, const std::set<std::string>& variables,
                     std::set<std::string>& path) {
            if (variables.count(name) || path.count(name))
                return;
            auto it = strings.find(name);
            if (it == strings.end()) {
                if (reported.insert(where + ": " + name).second)
                    ADD_FAILURE() << where << ": \"$(" << name << ")\" is in neither the strings file nor its screen's values";
                return;
            }
            path.insert(name);
            for (const std::string& inner : referencesIn(it->second))
                follow(where + " > " + name, inner, variables, path);
            path.erase(name);
        };
    for (const auto& [where, text] : shown)
        for (const std::string& name : referencesIn(text)) {
            auto vars = kScreenVariables.find(name);
            std::set<std::string> path;
            follow(where, name, vars == kScreenVariables.end() ? std::set<std::string>() : vars->second, path);
        }
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// The words of a text, lower-cased.
std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> words(1);
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            words.back() += char(std::tolower(static_cast<unsigned char>(c)));
        else if (!words.back().empty())
            words.emplace_back();
    }
    if (words.back().empty())
        words.pop_back();
    return words;
}

TEST_F(ShippedPresentationTest, UnlockMessagesNameTheirPiecesAndFreeTrayPieces)
{
    const std::vector<StrongPtr<GameObject>>& levels = CoLevelInfo::levels(g_currentEnv.get());
    ASSERT_GE(levels.size(), 2u);
    std::set<std::string> unlocked;
    for (size_t i = 0; i < levels.size(); ++i) {
        auto* info = componentOf<CoLevelInfo>(levels[i].get());
        ASSERT_NE(info, nullptr);
        for (const std::string& piece : info->newPieceList()) {
            unlocked.insert(piece);
            // The first level of the list shows no unlock messages.
            if (i == 0)
                continue;
            const std::string display = StateDisplayUnlocks::displayTextOf(piece);
            EXPECT_NE(display, "") << info->m_displayName << " unlocks \"" << piece << "\", which has no display text";
            if (!display.empty()) {
                EXPECT_NE(localize(display, nullptr), "") << info->m_displayName << ": " << piece;
            }
            const StringTable name{{"name", display}};
            const std::vector<std::string> words = wordsOf(localize("$(unlockPiece)", &name));
            const std::set<std::string> distinct(words.begin(), words.end());
            EXPECT_EQ(distinct.size(), words.size())
                << info->m_displayName << ": \"" << localize("$(unlockPiece)", &name) << "\" repeats a word";
        }
    }
    // Every unlocked name frees a tray piece.
    const std::vector<std::string> trays = elementTextsBelow(sfs::path(s_tree->m_tree) / "objects", "unlockName");
    const std::set<std::string> trayNames(trays.begin(), trays.end());
    for (const std::string& name : unlocked)
        EXPECT_TRUE(trayNames.count(name)) << "\"" << name << "\" is unlocked, but no tray piece carries it";
}

// A tray piece's tooltip begins with the piece's name, the one its unlock message gives: no two
// pieces of the trays share one (every gun read "Guns" once).
TEST_F(ShippedPresentationTest, EveryTrayPieceTooltipNamesItsOwnPiece)
{
    g_skipIntro = true;
    ASSERT_NE(enterLevel(0), nullptr);
    Env* env = g_currentEnv.get();
    for (int i = 0; i < 10 && !env->findGoWithComponent("shipBuilder"); ++i)
        mainLoop().runFrame();
    GameObject* builder = env->findGoWithComponent("shipBuilder");
    GameObject* bar = env->findGoWithComponent("builderLeftBar");
    ASSERT_TRUE(builder && bar);
    std::vector<GameObject*> tray;
    bar->collectWithComponent("builderTrayPiece", tray);
    EXPECT_GT(tray.size(), 10u);
    std::map<std::string, std::string> pieceOfName;
    for (GameObject* t : tray) {
        GoTempl* piece = componentOf<CoBuilderTrayPiece>(t)->getPieceTempl();
        ASSERT_NE(piece, nullptr) << t->templName();
        StrongPtr<GameObject> panel = CoShipBuilder::makePieceInfo(piece, builder);
        GameObject* label = panel ? panel->findDescendant("label") : nullptr;
        auto* text = label ? componentOf<CoTextRender>(label) : nullptr;
        ASSERT_NE(text, nullptr) << piece->fullName();
        const std::string shown = localize(text->m_text, &text->m_variables);
        const std::string name = shown.substr(0, shown.find(':'));
        EXPECT_FALSE(name.empty()) << piece->fullName() << ": \"" << shown << "\"";
        auto [it, fresh] = pieceOfName.emplace(name, piece->fullName());
        EXPECT_TRUE(fresh) << piece->fullName() << " and " << it->second << " are both called \"" << name << "\"";
        panel->kill();
    }
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// The bounds of the level's ships, the player's first.
std::vector<Rect> shipBounds(Env* env)
{
    std::vector<Rect> ships;
    for (const StrongPtr<GameObject>& go : env->gosWithComponent("ship"))
        if (auto* ship = componentOf<CoShip>(go.get()))
            ships.insert(CoTeamOwned::teamOf(go.get()) == 0 ? ships.begin() : ships.end(), ship->getBounds());
    return ships;
}

bool holds(const Rect& outer, const Rect& inner)
{
    return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 && inner.y1 <= outer.y1;
}

TEST_F(ShippedPresentationTest, EachLevelKeepsTheShipInViewWhileZoomingAndOpensTheBattleOnBothShips)
{
    // The wheel steps from the builder's first view that take the starting ships past a sixth of
    // the screen's width.
    constexpr int kWheelSteps = 13;
    const size_t count = CoLevelInfo::levels(g_currentEnv.get()).size();
    ASSERT_GE(count, 3u);
    for (int level = 0; level < int(count); ++level) {
        // Straight to the builder, as a restart does: the camera ends the intro where it ends it
        // after the pan and the dialogue.
        g_skipIntro = true;
        ASSERT_NE(enterLevel(level), nullptr) << level;
        Env* env = g_currentEnv.get();
        for (int i = 0; i < 10 && !env->findGoWithComponent("shipBuilder"); ++i)
            mainLoop().runFrame();
        ASSERT_NE(env->findGoWithComponent("shipBuilder"), nullptr) << level;
        mainLoop().runFrame();
        WoGraphical* world = env->getWoGraphical("default");
        EXPECT_FLOAT_EQ(world->m_zoom, 0.5f) << level;

        CoCamera* camera = CoCamera::find(env);
        ASSERT_NE(camera, nullptr);
        for (int i = 0; i < kWheelSteps; ++i)
            camera->zoomStep(1);
        mainLoop().runFrame();
        Rect view = world->visibleRect();
        std::vector<Rect> ships = shipBounds(env);
        ASSERT_EQ(ships.size(), 2u) << level;
        const Rect& player = ships[0];
        // Right of the builder's left bar, and at least a sixth of the screen wide.
        Rect free = view;
        free.x0 += view.width() * 0.19f;
        EXPECT_TRUE(holds(free, player)) << level << ": ship " << player.x0 << ", " << player.y0 << " - " << player.x1
                                         << ", " << player.y1 << " outside the view " << free.x0 << ", " << free.y0
                                         << " - " << free.x1 << ", " << free.y1;
        EXPECT_GE(player.width() * 6.0f, view.width()) << level;

        // The go button's request; the battle's first frame shows both ships.
        CoDirector::changeState(env, "battleIntro");
        for (int i = 0; i < 120 && !CoDirector::isBattleRunning(env); ++i)
            mainLoop().runFrame();
        ASSERT_TRUE(CoDirector::isBattleRunning(env)) << level;
        view = world->visibleRect();
        for (const Rect& ship : shipBounds(env))
            EXPECT_TRUE(holds(view, ship)) << level << ": ship " << ship.x0 << ", " << ship.y0 << " - " << ship.x1 << ", "
                                           << ship.y1 << " outside the battle's view " << view.x0 << ", " << view.y0
                                           << " - " << view.x1 << ", " << view.y1;
    }
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

} // namespace
