// Damaged data never stops the game. A shared developer's tree is built once (the data build, and
// a run to the level select that writes the SWF caches); each case copies it, damages one file
// where the game reads it (cut short, overwritten with noise of a fixed seed, edited, or replaced
// by a modder's art that lacks what the game uses), starts the game
// over the copy with a fresh save folder and plays it by keys to the level select: the damage is
// reported where it can be seen, the start screen appears, and the level select steps and starts
// the first level's cutscene, or, when the damage keeps that level from being built, says so at
// Go before any cutscene. Each case is a program run of its own (the window is once per program);
// the cases and the shared build are separate test entries.
#include "app/MainLoop.h"
#include "builder/CoShipBuilder.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "flow/CoCutscene.h"
#include "flow/CoDirector.h"
#include "flow/CoGame.h"
#include "flow/CoLevelSelectMenu.h"
#include "flow/CoPlayerData.h"
#include "flow/CoStartScreen.h"
#include "flow/LevelScript.h"
#include "os/Random.h"
#include "platform/Config.h"
#include "platform/Input.h"
#include "platform/Localize.h"
#include "platform/LoopRequests.h"
#include "ui/CoOptionsMenu.h"

#include "support/DevTreeCopy.h"
#include "support/ErrorCapture.h"
#include "support/GlStart.h"
#include "support/PlayerInput.h"
#include "support/GameTeardown.h"
#include "support/LogRecorder.h"
#include "support/RefusingMount.h"

#include "SwfWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace sfs = std::filesystem;

// The shared build: "tree" is the developer's tree (sources, install folder, sprite packs) and
// "save" the save folder its run left (the configuration file).
const std::string kBase = HV_DAMAGED_BASE;

// Looked up without making it: a lookup that makes it would open the cutscene's screen over the
// one that runs.
CoCutscene* cutscene()
{
    return componentOf<CoCutscene>(g_currentEnv->m_rootDir->findGo("/levels/cutscenes/base", false));
}
// Only while the level select is the level running: looking its menu up in another level would
// make one there.
CoLevelSelectMenu* levelSelect()
{
    if (!g_currentEnv || g_currentEnv->getEnvDir("/activeLevel") != g_currentEnv->getEnvDir("/levels/levelSelectMenu"))
        return nullptr;
    return componentOf<CoLevelSelectMenu>(g_currentEnv->findGo("/levels/levelSelectMenu/levelSelectMenu"));
}
CoStartScreen* startScreen()
{
    return g_currentEnv ? componentOf<CoStartScreen>(g_currentEnv->findGo("/levels/startScreen/startScreen")) : nullptr;
}
bool cutscenePlaying(const std::string& name)
{
    return g_currentEnv && cutscene() && cutscene()->m_script && cutscene()->m_script->m_name == name;
}

std::string readBytes(const sfs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
void writeBytes(const sfs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The SWF file saved as a compressed one is: signature "CWS", and everything after the first
// eight bytes in a zlib stream (of stored blocks: the game reads the signature only).
std::string compressedSwf(const std::string& swf)
{
    std::string out = "CWS" + swf.substr(3, 5);
    out += "\x78\x01";
    const std::string body = swf.substr(8);
    uint32_t a = 1, b = 0;
    for (size_t at = 0; at == 0 || at < body.size(); at += 65535) {
        const size_t n = std::min<size_t>(65535, body.size() - at);
        out += char(at + n >= body.size() ? 1 : 0);
        out += {char(n & 0xff), char(n >> 8), char(~n & 0xff), char((~n >> 8) & 0xff)};
        out += body.substr(at, n);
    }
    for (char c : body) {
        a = (a + uint8_t(c)) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = (b << 16) | a;
    out += {char(adler >> 24), char(adler >> 16), char(adler >> 8), char(adler)};
    return out;
}

// Copies a folder tree keeping the files' times, so the data build of the copy finds its products
// up to date.
void copyTree(const sfs::path& from, const sfs::path& to)
{
    const std::string command = "cp -a '" + from.string() + "' '" + to.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Starts the game over the mounted folders and plays it by keys: Enter on the start screen, Esc
// through the opening cutscene, then the level select's lens opens.
void startAndReachLevelSelect(bool& sawStartScreen, bool& reachedLevelSelect)
{
    startGl({.dataBuild = true});
    // The limiter waits a millisecond; every pass still steps the world by 1/60 s.
    mainLoop().maxFrameRate = 1000;
    os::srand(1);
    Player::frames(2);
    sawStartScreen = startScreen() != nullptr;
    Player::enter();
    Player::framesUntil([] { return cutscenePlaying("introcutscene") || levelSelect(); }, 30);
    Player::frames(5);
    Player::escape();
    reachedLevelSelect = Player::framesUntil([] { return levelSelect() && levelSelect()->m_lensOpen; }, 240);
}

// Enter with a button under the pointer: the cases leave the display's pointer to the tests that
// show their window, so the game's pointer is put on the button as the poll leaves it, where the
// key's press then counts; the key takes the game's own way to the button.
void pressByKey(GameObject* button)
{
    ASSERT_NE(button, nullptr);
    StrongPtr<GameObject> keep(button);
    Vec2 on;
    ASSERT_TRUE(pointOn(button, on)) << "the button is not drawn";
    mousePosition = on;
    Player::keyEvent(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN);
    Player::frames(1);
    // The release goes to the button the press landed on, wherever the pointer is.
    Player::keyEvent(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN);
    Player::frames(1);
}

void pressGoByKey()
{
    GameObject* owner = g_currentEnv->findGo("/levels/levelSelectMenu/levelSelectMenu");
    ASSERT_NE(owner, nullptr);
    pressByKey(owner->findDescendant("buttonGo"));
}

// The shared build, run once before the cases.
TEST(DamagedDataBase, BuildsTheTreeTheCasesCopy)
{
    sfs::remove_all(kBase);
    sfs::create_directories(kBase);
    const sfs::path made = makeDevTreeCopy(HV_SOURCE_DIR);
    copyTree(made, sfs::path(kBase) / "tree");
    sfs::remove_all(made);
    sfs::create_directories(sfs::path(kBase) / "save");
    fs::initMounts(kBase + "/tree/install/", kBase + "/save");
    ErrorCapture errors;
    bool sawStartScreen = false, reachedLevelSelect = false;
    startAndReachLevelSelect(sawStartScreen, reachedLevelSelect);
    EXPECT_TRUE(sawStartScreen);
    ASSERT_TRUE(reachedLevelSelect);
    // The caches of what the first level's cutscene draws, too.
    pressGoByKey();
    EXPECT_TRUE(Player::framesUntil([] { return cutscenePlaying("1-1cutscene"); }, 60));
    Player::frames(5);
    Player::escape();
    EXPECT_TRUE(Player::framesUntil([] { return g_currentEnv && g_currentEnv->findGo("/activeLevel/director"); }, 240));
    for (const std::string& m : errors.messages())
        ADD_FAILURE() << m;
    letGoOfTheGame();
    // The cases start from a save folder that holds only the configuration.
    for (const auto& entry : sfs::directory_iterator(sfs::path(kBase) / "save"))
        if (entry.path().filename() != "config")
            sfs::remove_all(entry.path());
}

enum class Damage { CutShort, Noise, Missing, Edit, Foreign };

struct DamageCase {
    const char* name;
    // Relative to the shared build's folder.
    const char* file;
    Damage damage;
    // What a report names, when the game tells: a cache that does not check out is made again
    // from its SWF without a word.
    const char* reportNames;
    // Whether the case goes on into the first level, which reads the damaged file and so cannot
    // be built whole.
    bool enterLevel = false;
    // Whether exactly one report names the damaged file by its own path (the copy in the data
    // folder, which the data build keeps because it is newer than its source), however often the
    // game reads it; a level that cannot be built because of it may name it again in its own
    // report.
    bool namesTheFile = false;
    // The install folder as a player has it, without the data build (no "setup.py").
    bool installed = false;
    // An edit: the first "from" in the file becomes "to".
    const char* from = nullptr;
    const char* to = nullptr;
    // Whether every level shares the damaged file, so that the second level cannot be built
    // either.
    bool shared = false;
    // Whether the file's report is the only one: what is missing because of it (the templates an
    // SWF file makes, and what they make) is the log's.
    bool alone = false;
    // A foreign SWF file in the file's place: our writer's description of a modder's art that
    // reads cleanly but exports other names than the game uses.
    const char* foreign = nullptr;
    // The exports the game uses that the foreign file lacks, as a modder exports them: one report
    // names the file and every one of them, and a level that is not entered for want of them
    // names the file again.
    std::vector<std::string> lacks = {};
    // Another SWF file saved compressed, relative to the shared build's folder.
    const char* compressed = nullptr;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedDataTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedDataTest, TheGameGoesOn)
{
    // Each case is a run of its own, picked by name; a run of the whole program only builds.
    if (::testing::GTEST_FLAG(filter) == "*")
        GTEST_SKIP() << "run one case per program";
    const DamageCase& c = GetParam();
    ASSERT_TRUE(sfs::exists(sfs::path(kBase) / "tree/install/data")) << "the shared build is missing: run its test first";
    char tmpl[] = "/tmp/hvDamagedXXXXXX";
    const sfs::path work = mkdtemp(tmpl);
    copyTree(sfs::path(kBase) / "tree", work / "tree");
    copyTree(sfs::path(kBase) / "save", work / "save");
    const sfs::path target = work / c.file;
    ASSERT_TRUE(sfs::is_regular_file(target)) << target;
    if (c.installed) {
        ASSERT_TRUE(sfs::remove(work / "tree/install/setup.py"));
    }

    if (c.compressed) {
        const sfs::path other = work / c.compressed;
        writeBytes(other, compressedSwf(readBytes(other)));
        sfs::last_write_time(other, sfs::file_time_type::clock::now() + std::chrono::seconds(2));
    }
    if (c.damage == Damage::Missing) {
        sfs::remove(target);
    } else if (c.damage == Damage::Foreign) {
        const std::vector<uint8_t> art = swfw::swfFromDescription(c.foreign);
        writeBytes(target, std::string(art.begin(), art.end()));
        sfs::last_write_time(target, sfs::file_time_type::clock::now() + std::chrono::seconds(2));
    } else {
        std::string bytes = readBytes(target);
        ASSERT_GT(bytes.size(), 16u);
        if (c.damage == Damage::CutShort) {
            bytes.resize(bytes.size() / 2);
        } else if (c.damage == Damage::Edit) {
            const size_t at = bytes.find(c.from);
            ASSERT_NE(at, std::string::npos) << c.from;
            bytes.replace(at, std::strlen(c.from), c.to);
        } else {
            std::mt19937 noise(1234);
            for (char& b : bytes)
                b = char(noise() & 0xff);
        }
        writeBytes(target, bytes);
        // Newer than every source, so that the data build keeps it.
        sfs::last_write_time(target, sfs::file_time_type::clock::now() + std::chrono::seconds(2));
    }

    fs::initMounts(work.string() + "/tree/install/", work.string() + "/save");
    ErrorCapture errors;
    LogRecorder log("zibError");
    bool sawStartScreen = false, reachedLevelSelect = false;
    startAndReachLevelSelect(sawStartScreen, reachedLevelSelect);
    EXPECT_TRUE(sawStartScreen);
    ASSERT_TRUE(reachedLevelSelect);

    // The level select: its tiles, a step key, and Enter.
    CoLevelSelectMenu* menu = levelSelect();
    EXPECT_FALSE(menu->m_tiles.empty());
    EXPECT_FALSE(menu->m_levels.empty());
    EXPECT_EQ(menu->m_target, 0.0f);
    // A beaten first level opens the second, as winning it does.
    CoPlayerData* data = CoPlayerData::of(g_currentEnv.get());
    ASSERT_NE(data, nullptr);
    data->m_beatLevels.push_back("alpha");
    data->save();
    CoGame::find(g_currentEnv.get())->gotoLevelSelect(true);
    Player::frames(2);
    ASSERT_TRUE(Player::framesUntil([] { return levelSelect() && levelSelect()->m_lensOpen; }, 240));
    EXPECT_EQ(levelSelect()->m_maxLevel, 1);
    Player::key(SDLK_RIGHT, SDL_SCANCODE_RIGHT);
    EXPECT_EQ(levelSelect()->m_target, 1.0f);
    Player::key(SDLK_LEFT, SDL_SCANCODE_LEFT);
    EXPECT_EQ(levelSelect()->m_target, 0.0f);
    Player::frames(30);
    // The player's words for a level that cannot be built (the strings file may be what is
    // damaged).
    const std::string notBuilt = c.enterLevel ? localize("$(levelNotBuilt)", nullptr) : std::string("\x01");
    const size_t beforeGo = errors.count();
    pressGoByKey();
    if (c.enterLevel) {
        // Go tells at once that the level cannot be built, once, in the player's words, before
        // its cutscene would play: the level select stays and answers the keys.
        ASSERT_FALSE(notBuilt.empty());
        ASSERT_EQ(errors.count(), beforeGo + 1) << ::testing::PrintToString(errors.messages());
        EXPECT_EQ(errors.messages().back().rfind(notBuilt + "\n", 0), 0u) << errors.messages().back();
        // What follows from the damage is the log's, not the player's.
        EXPECT_EQ(errors.messages().back().find("Requested missing component"), std::string::npos) << errors.messages().back();
        EXPECT_FALSE(Player::framesUntil([] { return cutscenePlaying("1-1cutscene") || !levelSelect(); }, 30));
        ASSERT_TRUE(levelSelect() && levelSelect()->m_lensOpen);
        EXPECT_EQ(errors.count(), beforeGo + 1) << ::testing::PrintToString(errors.messages());
        Player::key(SDLK_RIGHT, SDL_SCANCODE_RIGHT);
        EXPECT_EQ(levelSelect()->m_target, 1.0f);
        Player::frames(30);
        const size_t beforeSecond = errors.count();
        pressGoByKey();
        if (c.shared) {
            EXPECT_EQ(errors.count(), beforeSecond + 1) << ::testing::PrintToString(errors.messages());
            EXPECT_FALSE(Player::framesUntil([] { return cutscenePlaying("1-2cutscene") || !levelSelect(); }, 30));
        } else {
            // Esc skips the second level's cutscene: a whole level is entered, with its ground.
            ASSERT_TRUE(Player::framesUntil([] { return cutscenePlaying("1-2cutscene"); }, 60));
            Player::frames(5);
            Player::escape();
            EXPECT_TRUE(Player::framesUntil(
                [] { return g_currentEnv && g_currentEnv->findGo("/activeLevel/director") && g_currentEnv->findGo("/activeLevel/ground"); },
                240));
            EXPECT_EQ(g_currentEnv->getEnvDir("/activeLevel"),
                      g_currentEnv->getEnvDir("/levels/spLevels/production/01_jungle/02_bigFish/level"));
            EXPECT_EQ(errors.count(), beforeSecond) << ::testing::PrintToString(errors.messages());
        }
    } else {
        ASSERT_TRUE(Player::framesUntil([] { return cutscenePlaying("1-1cutscene"); }, 60));
    }
    if (*c.reportNames) {
        EXPECT_TRUE(errors.contains(c.reportNames)) << ::testing::PrintToString(errors.messages());
    }
    if (c.namesTheFile) {
        // Once, by the path of the file that is damaged, however often the game reads it.
        // A missing source is named where it belongs, among the sources a developer mends.
        const std::string path = target.string();
        size_t naming = 0;
        for (const std::string& m : errors.messages())
            naming += m.find(path) != std::string::npos && m.rfind(notBuilt, 0) != 0;
        EXPECT_EQ(naming, 1u) << path << " " << ::testing::PrintToString(errors.messages());
    }
    if (c.alone) {
        EXPECT_EQ(errors.count(), 1u) << ::testing::PrintToString(errors.messages());
    }
    if (c.foreign) {
        // Foreign art is told by the file that lacks it, once, with every export it lacks; a level
        // not entered for want of them names that file, not the level's files that name the art.
        const std::string messages = ::testing::PrintToString(errors.messages());
        const std::string path = target.string();
        size_t naming = 0;
        for (const std::string& m : errors.messages()) {
            const size_t at = m.find(path + " lacks art the game uses: it does not export ");
            if (at == std::string::npos)
                continue;
            naming += m.rfind(notBuilt, 0) != 0;
            for (const std::string& name : c.lacks)
                EXPECT_NE(m.find(name, at), std::string::npos) << name << " in " << m;
            if (m.rfind(notBuilt, 0) == 0) {
                EXPECT_EQ(m.find("scenery.xml"), std::string::npos) << m;
            }
        }
        EXPECT_EQ(naming, c.enterLevel ? 0u : 1u) << messages;
        if (c.enterLevel) {
            const auto names = [&](const std::string& m) { return m.rfind(notBuilt, 0) == 0 && m.find(path) != std::string::npos; };
            EXPECT_EQ(size_t(std::count_if(errors.messages().begin(), errors.messages().end(), names)), c.shared ? 2u : 1u)
                << messages;
        }
        if (c.compressed) {
            const std::string other = (work / c.compressed).string();
            EXPECT_TRUE(errors.contains(other + " cannot be read: it is compressed (zlib)")) << messages;
        }
        // Every art the log says is missing, a box told: by the export's name, or by the file that
        // could not be read.
        for (const std::string& line : log.texts()) {
            const size_t at = line.find(" /swf/");
            if (at == std::string::npos)
                continue;
            std::string name = line.substr(at + 6, line.find(' ', at + 1) - at - 6);
            name = name.substr(0, name.find('.', name.rfind('/')));
            const bool told = std::any_of(errors.messages().begin(), errors.messages().end(), [&](const std::string& m) {
                return m.find(" " + name + ",") != std::string::npos || m.find(" " + name + " (") != std::string::npos ||
                       (c.compressed && name.rfind("ui/", 0) == 0 && m.find("cannot be read") != std::string::npos);
            });
            EXPECT_TRUE(told) << line << " only in the log; the boxes: " << messages;
        }
        // The boxes speak to modders: no template path of the game's own.
        for (const std::string& m : errors.messages())
            for (const char* developers : {"/swf/", "templ", "GoTempl"})
                EXPECT_EQ(m.find(developers), std::string::npos) << m;
    }
    // The boxes speak to players and modders: the names of objects, components and properties in
    // the template tree are the log's.
    for (const std::string& m : errors.messages())
        for (const char* developers : {"could not be built whole", "placement.", "shapeSource.", "the rest of it stands"})
            EXPECT_EQ(m.find(developers), std::string::npos) << m;

    letGoOfTheGame();
    sfs::remove_all(work);
}

// A modder's art as our SWF writer describes it: it reads cleanly and exports sprites, under
// names of the modder's own.
const char* const kForeignCutscenes = R"(
shape 1
  fill solid 40 60 90
  use 0 1
  rect -19200 -10800 19200 10800
end
sprite 2 frames 1
  place 1 1
  show
end
export 2 cutscenes/openingTitle
export 2 cutscenes/firstPicture
)";
const char* const kForeignJungle = R"(
shape 1
  fill solid 60 120 60
  use 0 1
  rect -30000 -20000 30000 0
end
sprite 2 frames 1
  place 1 1
  show
end
export 2 scenery/jungle/backdrop
)";

// Each file cut short and filled with noise.
#define HV_DAMAGE_BOTH(name, file, reportNames, enter, namesTheFile) \
    {name "CutShort", file, Damage::CutShort, reportNames, enter, namesTheFile}, \
    {name "Noise", file, Damage::Noise, reportNames, enter, namesTheFile}
const DamageCase kCases[] = {
    HV_DAMAGE_BOTH("Level", "tree/install/data/objects/levels/spLevels/production/01_jungle/01_alpha/level/ground.xml",
                   "01_alpha/level/ground.xml", true, true),
    {.name = "TemplateCutShort", .file = "tree/install/data/objects/templs/level/ground.xml", .damage = Damage::CutShort,
     .reportNames = "templs/level/ground.xml", .enterLevel = true, .namesTheFile = true, .shared = true},
    {.name = "TemplateNoise", .file = "tree/install/data/objects/templs/level/ground.xml", .damage = Damage::Noise,
     .reportNames = "templs/level/ground.xml", .enterLevel = true, .namesTheFile = true, .shared = true},
    HV_DAMAGE_BOTH("SpriteFile", "tree/install/data/assets/startScreen/sky.png", "startScreen/sky.png", false, true),
    // A SWF without its signature is told as not an SWF file.
    {.name = "SwfCutShort", .file = "tree/install/data/assets/cutscenes/cutscenes.swf", .damage = Damage::CutShort,
     .reportNames = "cutscenes.swf is damaged at byte ", .namesTheFile = true, .alone = true},
    {.name = "SwfNoise", .file = "tree/install/data/assets/cutscenes/cutscenes.swf", .damage = Damage::Noise,
     .reportNames = "cutscenes.swf cannot be read: ", .namesTheFile = true, .alone = true},
    HV_DAMAGE_BOTH("SwfCache", "tree/install/data/swfCache/ui/levelSelect.swf", "", false, false),
    HV_DAMAGE_BOTH("Pack", "tree/install/data/assets/spritePack/startScreen/pack.png", "startScreen/pack.png", false, true),
    HV_DAMAGE_BOTH("Strings", "tree/install/data/assets/text/enStrings.txt", "text/enStrings.txt", false, true),
    HV_DAMAGE_BOTH("Config", "save/config/config.xml", "config/config.xml\nis damaged: ", false, true),
    // A player's install folder reads its data as it is.
    {"InstalledLevelCutShort", "tree/install/data/objects/levels/spLevels/production/01_jungle/01_alpha/level/ground.xml",
     Damage::CutShort, "01_alpha/level/ground.xml: ", true, false, true},
    {"InstalledLevelNoise", "tree/install/data/objects/levels/spLevels/production/01_jungle/01_alpha/level/ground.xml",
     Damage::Noise, "01_alpha/level/ground.xml: ", true, false, true},
    // The game's own font damaged: told once, however many texts ask for it, and the game goes on.
    HV_DAMAGE_BOTH("Font", "tree/install/data/assets/fonts/DejaVuSans.ttf", "fonts/DejaVuSans.ttf cannot be used: ",
                   false, true),
    // The font's source is gone: the data build takes its copy away too.
    {"FontMissing", "tree/assets/fonts/DejaVuSans.ttf", Damage::Missing, "assets/fonts/DejaVuSans.ttf", false, true},
    // The level's enemy: its file cut short, or naming a template that does not exist.
    {.name = "EnemiesCutShort", .file = "tree/install/data/objects/levels/spLevels/production/01_jungle/01_alpha/level/enemyShip000.xml",
     .damage = Damage::CutShort, .reportNames = "01_alpha/level/enemyShip000.xml: ", .enterLevel = true,
     .namesTheFile = true},
    {.name = "EnemyNamesAMissingTemplate",
     .file = "tree/install/data/objects/levels/spLevels/production/01_jungle/01_alpha/level/enemyShip000.xml",
     .damage = Damage::Edit, .reportNames = "Parent templ /templs/ship/enemies/noSuchRaft not found, named by "
                                            "/levels/spLevels/production/01_jungle/01_alpha/level/enemyShip000",
     .enterLevel = true, .from = "/templs/ship/enemies/raft", .to = "/templs/ship/enemies/noSuchRaft"},
    // A word in the enemy's translation: its transform keeps its mirror, but the enemy is not
    // where its file puts it, so the level is not entered.
    {.name = "EnemyTranslationAWord",
     .file = "tree/install/data/objects/levels/spLevels/production/01_jungle/01_alpha/level/enemyShip000.xml",
     .damage = Damage::Edit, .reportNames = "enemyShip000.xml, line 7: a position, \"far\", is not a number.",
     .enterLevel = true, .namesTheFile = true, .from = "<translate>1850, -107.5</translate>",
     .to = "<translate>far, -107.5</translate>"},
    // A number of the ground's outline that is not one: its body could not be made.
    {.name = "GroundOutlineNaN", .file = "tree/install/data/objects/templs/level/ground.xml", .damage = Damage::Edit,
     .reportNames = "templs/level/ground.xml, line 29: a point of a shape, \"nan\", is not a number.",
     .enterLevel = true, .from = "<entry>-9000, 1250</entry>", .to = "<entry>nan, 1250</entry>", .shared = true},
    // One bad end tag in the blocks every ship is made of: one report names the file, and what
    // follows from it (pieces without their templates, lookups of what those gave) is logged.
    {.name = "BlocksBadEndTag", .file = "tree/install/data/objects/templs/ship/pieces/blocks/blocks.xml",
     .damage = Damage::Edit, .reportNames = "blocks/blocks.xml is damaged", .enterLevel = true, .namesTheFile = true,
     .from = "</go>", .to = "</og>", .shared = true},
    // A modder's cutscene art under names of its own: the file is told once, with every picture,
    // overlay and caption box the game's cutscenes use, at the first cutscene; the second one
    // plays as far as it can without a word.
    {.name = "SwfForeignCutscenes", .file = "tree/install/data/assets/cutscenes/cutscenes.swf", .damage = Damage::Foreign,
     .reportNames = "cutscenes.swf lacks art the game uses", .alone = true,
     .foreign = kForeignCutscenes,
     .lacks = {"cutscenes/fg", "cutscenes/textBox", "cutscenes/intro/harbour", "cutscenes/intro/storm",
               "cutscenes/intro/fleet", "cutscenes/alpha/camp", "cutscenes/alpha/enemy", "cutscenes/bigFish/road",
               "cutscenes/drift/hunter", "cutscenes/harbour/quay"}},
    // A compressed SWF file of the interface, told by itself, does not hide that a modder's
    // jungle scenery lacks all seven layers: the first jungle level is not entered, and its box
    // names the scenery file and what it lacks, as the second one's does.
    {.name = "SwfForeignSceneryBesideACompressedOne", .file = "tree/install/data/assets/scenery/jungle.swf",
     .damage = Damage::Foreign, .reportNames = "jungle.swf lacks art the game uses", .enterLevel = true, .shared = true,
     .foreign = kForeignJungle,
     .lacks = {"scenery/jungle/sky", "scenery/jungle/sun", "scenery/jungle/clouds", "scenery/jungle/far",
               "scenery/jungle/mid", "scenery/jungle/near", "scenery/jungle/ground"},
     .compressed = "tree/install/data/assets/ui/common.swf"},
};
#undef HV_DAMAGE_BOTH

INSTANTIATE_TEST_SUITE_P(Files, DamagedDataTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// The player's own files in the save folder: settings, progress and a saved ship, damaged
// together in one run (the settings cut short and noise are among the cases above): cut short or
// noise, whole but unreadable by the player (a mount that refuses to read them, which works for a
// test run as root too), a folder in a file's place, which cannot be written, or nested far deeper
// than the game reads (100,000 levels overflowed the parser's stack at every start). Each file is
// reported once, by its path, in the player's words; the game goes on into the builder with the
// defaults, fresh progress and the level's starting ship; a damaged file, and a folder where the
// progress or a ship belongs, is kept aside (a folder in the settings' place stays, and the
// settings live in memory), and nothing is written beside or over a file that could not be read.
enum class SaveDamage { CutShort, Noise, Unreadable, Folder, Nested };

struct SaveFile {
    // Relative to the save folder.
    const char* file;
    SaveDamage damage;
    // What the one report naming the file says after its path.
    const char* reported;
};

struct SaveCase {
    const char* name;
    std::vector<SaveFile> files;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

const char* const kConfig = "config/config.xml";
const char* const kProgress = "objects/playerData/objects.xml";
const char* const kShip = "objects/playerShips/levelShip_alpha/ship.xml";

class DamagedSaveTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(DamagedSaveTest, TheGameGoesOn)
{
    if (::testing::GTEST_FLAG(filter) == "*")
        GTEST_SKIP() << "run one case per program";
    const SaveCase& c = GetParam();
    ASSERT_TRUE(sfs::exists(sfs::path(kBase) / "tree/install/data")) << "the shared build is missing: run its test first";
    char tmpl[] = "/tmp/hvDamagedXXXXXX";
    const sfs::path work = mkdtemp(tmpl);
    copyTree(sfs::path(kBase) / "tree", work / "tree");
    copyTree(sfs::path(kBase) / "save", work / "save");
    const sfs::path save = work / "save";
    // Progress of a player who has seen the opening, and the saved ship: the level's own.
    sfs::create_directories((save / kProgress).parent_path());
    writeBytes(save / kProgress, "<gos><go name=\"playerData\" templs=\"/templs/playerData/playerData\"><playerData>"
                                 "<lastShipName>levelShip_alpha</lastShipName></playerData></go></gos>\n");
    sfs::create_directories((save / kShip).parent_path());
    sfs::copy_file(work / "tree/install/data/objects/levels/spLevels/production/01_jungle/01_alpha/playerShip/ship.xml",
                   save / kShip);

    std::vector<std::string> bytes;
    StrongPtr<RefusingMount> mount(new RefusingMount(save.string()));
    for (const SaveFile& f : c.files) {
        const sfs::path target = save / f.file;
        ASSERT_TRUE(sfs::is_regular_file(target)) << target;
        bytes.push_back(readBytes(target));
        std::string& b = bytes.back();
        if (f.damage == SaveDamage::CutShort) {
            b.resize(b.size() / 2);
        } else if (f.damage == SaveDamage::Noise) {
            std::mt19937 noise(1234);
            for (char& ch : b)
                ch = char(noise() & 0xff);
        } else if (f.damage == SaveDamage::Unreadable) {
            mount->m_unreadable.insert(f.file);
        } else if (f.damage == SaveDamage::Nested) {
            constexpr int kLevels = 100000;
            b = "<gos>";
            for (int i = 0; i < kLevels; ++i)
                b += "<go>";
            for (int i = 0; i < kLevels; ++i)
                b += "</go>";
            b += "</gos>";
        }
        if (f.damage == SaveDamage::Folder) {
            sfs::remove(target);
            sfs::create_directories(target / "inside");
        } else {
            writeBytes(target, b);
        }
    }

    fs::initMounts(work.string() + "/tree/install/", save.string());
    fs::mount("/save", mount);
    ErrorCapture errors;
    bool sawStartScreen = false, reachedLevelSelect = false;
    startAndReachLevelSelect(sawStartScreen, reachedLevelSelect);
    EXPECT_TRUE(sawStartScreen);
    ASSERT_TRUE(reachedLevelSelect);
    // Into the first level (its cutscene skipped when the progress is new), and on to building,
    // where the builder finds the ship it builds on, and a few changes of settings.
    Player::frames(30);
    pressGoByKey();
    auto director = [] { return g_currentEnv ? CoDirector::find(g_currentEnv.get()) : nullptr; };
    ASSERT_TRUE(Player::framesUntil([&] { return cutscenePlaying("1-1cutscene") || director(); }, 60));
    if (!director()) {
        Player::frames(5);
        Player::escape();
    }
    ASSERT_TRUE(Player::framesUntil([&] { return director() != nullptr; }, 240));
    director()->setStateByName("build");
    EXPECT_TRUE(Player::framesUntil(
        [] {
            CoShipBuilder* builder = CoShipBuilder::find(g_currentEnv.get());
            return builder && builder->m_ship;
        },
        60));
    for (bool on : {false, true}) {
        g_config->setBool("sound.sfxOn", on);
        g_config->setBool("sound.musicOn", on);
    }

    const std::string messages = ::testing::PrintToString(errors.messages());
    EXPECT_FALSE(errors.contains("Assertion failed")) << messages;
    for (size_t i = 0; i < c.files.size(); ++i) {
        const SaveFile& f = c.files[i];
        const sfs::path target = save / f.file;
        SCOPED_TRACE(f.file);
        // Once, by its path, however often the game reads or writes it.
        size_t naming = 0;
        for (const std::string& m : errors.messages())
            naming += m.find(target.string()) != std::string::npos;
        EXPECT_EQ(naming, 1u) << messages;
        EXPECT_TRUE(errors.contains(target.string() + f.reported)) << messages;
        if (f.damage == SaveDamage::Folder && std::string(f.file) == kConfig) {
            EXPECT_TRUE(sfs::is_directory(target / "inside"));
            EXPECT_EQ(std::count_if(errors.texts().begin(), errors.texts().end(),
                                    [](const std::string& t) { return t.find("cannot be saved") != std::string::npos; }),
                      1);
        } else if (f.damage == SaveDamage::Unreadable) {
            EXPECT_EQ(readBytes(target), bytes[i]);
            EXPECT_EQ(std::distance(sfs::directory_iterator(target.parent_path()), sfs::directory_iterator()), 1)
                << "a file beside " << target;
        } else {
            if (f.damage == SaveDamage::Folder)
                EXPECT_TRUE(sfs::is_directory(target.string() + ".unreadable/inside"));
            else
                EXPECT_EQ(readBytes(target.string() + ".unreadable"), bytes[i]);
            // The fresh progress or the starting ship took its place.
            EXPECT_TRUE(sfs::is_regular_file(target));
        }
    }
    letGoOfTheGame();
    sfs::remove_all(work);
}

const SaveCase kSaveCases[] = {
    {"Damaged",
     {{kConfig, SaveDamage::Folder, ""},
      {kProgress, SaveDamage::CutShort, "\nis damaged: "},
      {kShip, SaveDamage::Noise, "\nis damaged: "}}},
    {"Unreadable",
     {{kConfig, SaveDamage::Unreadable, "\ncannot be read."},
      {kProgress, SaveDamage::Unreadable, "\ncannot be read."},
      {kShip, SaveDamage::Unreadable, "\ncannot be read."}}},
    {"Folders",
     {{kProgress, SaveDamage::Folder, "\nis damaged: it is a folder, not a file.\nIt was kept as "},
      {kShip, SaveDamage::Folder, "\nis damaged: it is a folder, not a file.\nIt was kept as "}}},
    {"Nested",
     {{kProgress, SaveDamage::Nested, "\nis damaged: its elements nest deeper than 256 levels (at line 1).\nIt was kept as "},
      {kShip, SaveDamage::Nested, "\nis damaged: its elements nest deeper than 256 levels (at line 1).\nIt was kept as "}}},
};

INSTANTIATE_TEST_SUITE_P(Files, DamagedSaveTest, ::testing::ValuesIn(kSaveCases),
                         [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

} // namespace
