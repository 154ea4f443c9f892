/*
 * Tests level information: tier grading, name parsing, key and folder handling, list building,
 * folder lookup, result recording and fault reporting. Level templates are written into the probe
 * tree as levelInfo XML, and a fresh Env loads them. Results and starts are read back through
 * CoPlayerData, sometimes from a later Env, to show that progress outlives the environment that
 * recorded it.
 */
#include "FlowProbe.h"

#include "core/Env.h"
#include "flow/CoGame.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoPlayerData.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

namespace {

// Builds one level template named name whose levelInfo carries displayName; more is spliced in
// after it for extra fields such as the tier limits.
std::string levelInfoXml(const std::string& name, const std::string& displayName, const std::string& more = "")
{
    return "<go name=\"" + name + "\"><levelInfo><displayName>" + displayName + "</displayName>" + more +
           "</levelInfo></go>";
}

class LevelInfoTest : public ProgressTest {
protected:
    // Shorthand for the level component of a listed object; getComponentOrWarn reports a missing
    // component rather than failing silently.
    static CoLevelInfo* info(GameObject* go) { return go->getComponentOrWarn<CoLevelInfo>(); }
    // Scans the environment's level list for the template called name and returns its component,
    // or nullptr when no listed level has that name.
    static CoLevelInfo* byName(Env* env, const std::string& name)
    {
        for (const StrongPtr<GameObject>& go : CoLevelInfo::levels(env))
            if (go->templName() == name)
                return info(go.get());
        return nullptr;
    }
};

TEST(LevelTiers, LowerOfMaterialAndGunTiers)
{
    // Gold is 600 material and 4 guns, silver 900 and 6; the tier is 2 at or under gold, 1 at or
    // under silver, 0 above both.
    CoLevelInfo level;
    level.m_goldMaterial = 600;
    level.m_goldGun = 4;
    level.m_silverMaterial = 900;
    level.m_silverGun = 6;
    // Each row gives the inputs, the expected per-resource tiers and the combined tier, which is
    // the lower of the two: 600 material is gold but 7 guns is above silver, so the result is 0.
    const struct {
        int material, guns, materialTier, gunTier, tier;
    } cases[] = {
        {600, 4, 2, 2, 2}, {601, 5, 1, 1, 1}, {900, 6, 1, 1, 1}, {901, 7, 0, 0, 0},
        {600, 7, 2, 0, 0}, {-5, 0, 2, 2, 2},  {1000, 4, 0, 2, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(level.materialTier(c.material), c.materialTier) << c.material;
        EXPECT_EQ(level.gunTier(c.guns), c.gunTier) << c.guns;
        EXPECT_EQ(level.tier(c.material, c.guns), c.tier) << c.material << " " << c.guns;
    }
    // With every limit left at zero, only zero usage reaches gold; a single unit of either
    // resource is above both limits and drops to tier 0.
    CoLevelInfo zero;
    EXPECT_EQ(zero.tier(0, 0), 2);
    EXPECT_EQ(zero.tier(1, 0), 0);
    EXPECT_EQ(zero.tier(0, 1), 0);
}

TEST(LevelOrder, NamesReadAsWorldAndLevel)
{
    // Each name reads as world and level numbers. A missing level part gives 0, a name with no
    // digits gives 0 and 0, and leading or doubled dashes are skipped. Trailing text after the
    // digits and any third number are ignored.
    const struct {
        std::string name;
        int first, second;
    } cases[] = {
        {"2-1", 2, 1}, {"1-10", 1, 10}, {"3", 3, 0},     {"3-1", 3, 1},
        {"stub", 0, 0}, {"-2-5", 2, 5}, {"1--3", 1, 3},  {"1-7" + std::string(57, 'x'), 1, 7},
        {"", 0, 0},     {"---", 0, 0},  {"4-2-9", 4, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CoLevelInfo::levelOrderOf(c.name), std::make_pair(c.first, c.second)) << c.name;
}

TEST(LevelKeys, KeysAndFolderNames)
{
    // Keys join the words of a display name in camel case, dropping spaces and tabs. A blank name
    // gives an empty key, and non-ASCII letters pass through unchanged.
    const std::pair<std::string, std::string> keys[] = {
        {"Big Fish", "bigFish"}, {" Ice \t Gun ", "iceGun"}, {"   ", ""}, {"alpha", "alpha"}, {"Éclair", "Éclair"}};
    for (const auto& [name, key] : keys)
        EXPECT_EQ(CoLevelInfo::keyOf(name), key) << name;
    // A folder name gives its level name after the last underscore, with any prefix and trailing
    // slash dropped; "x_" leaves nothing.
    for (const char* dir : {"03_bigFish", "world1_03_bigFish", "bigFish", "02_bigFish/"})
        EXPECT_EQ(CoLevelInfo::levelNameOfDir(dir), "bigFish") << dir;
    EXPECT_EQ(CoLevelInfo::levelNameOfDir("x_"), "");
    // A key is refused when it holds a slash, a backslash or a control character, including 0x7f;
    // the empty key counts as safe.
    const std::pair<std::string, bool> safety[] = {
        {"bigFish", true}, {"a/../b", false}, {"a\\b", false}, {"a\x01" "b", false}, {"a\x7f", false}, {"", true}};
    for (const auto& [key, safe] : safety)
        EXPECT_EQ(CoLevelInfo::isSafeKey(key), safe) << key;
}

TEST(LevelPieces, NewPiecesAreSplitOnce)
{
    CoLevelInfo level;
    // The list is split on any run of whitespace, and the tab, newline and trailing space leave no
    // empty entries.
    level.m_newPieces = "cannon\t wood\n brass ";
    EXPECT_EQ(level.newPieceList(), (std::vector<std::string>{"cannon", "wood", "brass"}));
    // Changing the string after the first call has no effect, because the split result is kept
    // from the first call.
    level.m_newPieces = "other";
    EXPECT_EQ(level.newPieceList(), (std::vector<std::string>{"cannon", "wood", "brass"}));
    CoLevelInfo none;
    EXPECT_TRUE(none.newPieceList().empty());
}

TEST_F(LevelInfoTest, TheListIsOrderedAndBuiltOncePerEnvironment)
{
    // A stub template sits beside the levels in the first file; the second file lies in a
    // subfolder and is still collected.
    tree.templ("templs/levelInfos/a.xml", "<go name=\"stub\"/>" + levelInfoXml("2-1", "Two One") +
                                              levelInfoXml("1-10", "One Ten") + levelInfoXml("3", "Three"));
    tree.templ("templs/levelInfos/world/b.xml", levelInfoXml("1-2", "One Two") + levelInfoXml("3-1", "Three One"));

    Env* env = newEnv();
    std::vector<StrongPtr<GameObject>> first = CoLevelInfo::levels(env);
    std::vector<std::string> names;
    for (const StrongPtr<GameObject>& go : first)
        names.push_back(go->templName());
    // Sorted by world then level number, not by file or template order: 1-2 comes before 1-10, and
    // 3 before 3-1.
    EXPECT_EQ(names, (std::vector<std::string>{"1-2", "1-10", "2-1", "3", "3-1"}));
    EXPECT_EQ(info(first[0].get())->key(), "oneTwo");

    // Counting the environment's objects shows that a second call reuses the built list instead of
    // creating new objects.
    size_t made = env->m_gos.size();
    EXPECT_EQ(CoLevelInfo::levels(env), first);
    EXPECT_EQ(env->m_gos.size(), made);

    // A new environment gets its own list: objects are not shared, and each belongs to the
    // environment that built it.
    Env* next = newEnv();
    const auto& rebuilt = CoLevelInfo::levels(next);
    ASSERT_EQ(rebuilt.size(), 5u);
    EXPECT_NE(rebuilt[0], first[0]);
    EXPECT_EQ(rebuilt[0]->env(), next);
}

TEST_F(LevelInfoTest, WithoutAStubEveryCallRebuilds)
{
    // Unlike the previous test, no stub template is present here, so each call builds new objects.
    tree.templ("templs/levelInfos/a.xml", levelInfoXml("1-1", "One"));
    Env* env = newEnv();
    StrongPtr<GameObject> first = CoLevelInfo::levels(env).at(0);
    StrongPtr<GameObject> second = CoLevelInfo::levels(env).at(0);
    EXPECT_NE(first, second);
}

TEST_F(LevelInfoTest, LevelFolders)
{
    // Level folders under numbered world folders. "02_x_seal" is itself a world folder whose name
    // part is "seal", and "00_" has an empty name part.
    for (const char* dir : {"01_jungle/01_alpha/level", "01_jungle/02_bigFish/level", "01_jungle/02_bigFish/playerShip",
                            "02_x_seal/03_seal/level", "03_deep/00_/level"})
        tree.templ(std::string("levels/spLevels/production/") + dir + "/x.xml", "<go name=\"x\"/>");
    tree.templ("templs/levelInfos/a.xml", "<go name=\"stub\"/>" + levelInfoXml("1-1", "Big Fish") + levelInfoXml("1-2", "Seal") +
                                              levelInfoXml("1-3", "Nowhere") + levelInfoXml("1-4", "  "));
    Env* env = newEnv();
    // The path is the folder whose name part equals the level's key, with a leading and trailing
    // slash. Seal matches its world folder, and the blank name's empty key matches "00_". Nowhere
    // matches no folder and gets an empty path.
    EXPECT_EQ(byName(env, "1-1")->levelPath(), "/levels/spLevels/production/01_jungle/02_bigFish/");
    EXPECT_EQ(byName(env, "1-2")->levelPath(), "/levels/spLevels/production/02_x_seal/");
    EXPECT_EQ(byName(env, "1-3")->levelPath(), "");
    EXPECT_EQ(byName(env, "1-4")->levelPath(), "/levels/spLevels/production/03_deep/00_/");
}

TEST_F(LevelInfoTest, UnsafeKeysAreReported)
{
    tree.templ("templs/levelInfos/a.xml", "<go name=\"stub\"/>" + levelInfoXml("1-1", "x/../../playerData") +
                                              levelInfoXml("1-2", "Fine Name"));
    // Capture starts before the environment so that reports made while the levels load are
    // counted.
    ErrorCapture errors;
    Env* env = newEnv();
    EXPECT_FALSE(byName(env, "1-1")->isKeySafe());
    EXPECT_TRUE(byName(env, "1-2")->isKeySafe());
    // Only the unsafe key is reported, and the message quotes it.
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_TRUE(errors.contains("x/../../playerData"));
}

TEST_F(LevelInfoTest, ResultsAndStarts)
{
    const std::string limits = "<goldMaterial>600</goldMaterial><goldGun>4</goldGun>"
                               "<silverMaterial>900</silverMaterial><silverGun>6</silverGun>";
    tree.templ("templs/levelInfos/a.xml", "<go name=\"stub\"/>" + levelInfoXml("1-1", "Big Fish", limits));

    // Gold, bronze, silver: the gold usage stays, in one environment and across several.
    for (bool acrossEnvironments : {false, true}) {
        SCOPED_TRACE(acrossEnvironments ? "across" : "within");
        // Clearing the saved objects folder drops progress from the earlier pass, so each pass
        // starts from no results.
        std::filesystem::remove_all(tree.save() + "/objects");
        Env* env = newEnv();
        // 500 and 3 are within gold, tier 2; the later 2000 and 9 (tier 0) and 800 and 5 (tier 1)
        // are lower tiers and must not replace it.
        byName(env, "1-1")->recordResult(500, 3);
        for (std::pair<int, int> r : {std::pair(2000, 9), std::pair(800, 5)}) {
            if (acrossEnvironments)
                env = newEnv();
            byName(env, "1-1")->recordResult(r.first, r.second);
        }
        // In the across pass, a fresh environment reads the stored progress back; the within pass
        // checks the same environment that recorded it.
        env = acrossEnvironments ? newEnv() : env;
        CoLevelInfo* level = byName(env, "1-1");
        EXPECT_EQ(level->bestTier(), 2);
        EXPECT_TRUE(level->isBeaten());
        CoPlayerData* data = CoPlayerData::of(env);
        EXPECT_EQ(data->usedMaterialOf("bigFish"), 500);
        EXPECT_EQ(data->usedGunOf("bigFish"), 3);
        // Three wins still leave the level listed as beaten only once.
        EXPECT_EQ(data->m_beatLevels, std::vector<std::string>{"bigFish"});
    }

    // An equal tier replaces the usage.
    Env* env = newEnv();
    // 550 and 4 are also tier 2, so they replace the stored 500 and 3 even though they use more.
    byName(env, "1-1")->recordResult(550, 4);
    EXPECT_EQ(CoPlayerData::of(env)->usedMaterialOf("bigFish"), 550);
    EXPECT_EQ(CoPlayerData::of(env)->usedGunOf("bigFish"), 4);

    CoLevelInfo* level = byName(env, "1-1");
    EXPECT_FALSE(level->isStarted());
    // Marking twice still leaves one entry in the started list.
    level->markStarted();
    level->markStarted();
    EXPECT_TRUE(level->isStarted());
    // The at-load flags reflect the progress read when the environment was built, so a start made
    // in this environment does not set them.
    EXPECT_FALSE(level->wasStartedAtLoad());
    EXPECT_EQ(CoPlayerData::of(env)->m_startedLevels, std::vector<std::string>{"bigFish"});
    env = newEnv();
    level = byName(env, "1-1");
    EXPECT_TRUE(level->wasStartedAtLoad());
    EXPECT_TRUE(level->wasBeatenAtLoad());
    level->markStarted();
    // The level already counts as started at load, so marking it again adds no duplicate.
    EXPECT_EQ(CoPlayerData::of(env)->m_startedLevels, std::vector<std::string>{"bigFish"});

    CoPlayerData* data = CoPlayerData::of(env);
    EXPECT_FALSE(data->isLevelStarted("nope"));
    EXPECT_FALSE(data->isLevelBeaten("nope"));
    // An unknown key reports neither started nor beaten, and its usage reads as 99999.
    EXPECT_EQ(data->usedMaterialOf("nope"), 99999);
    EXPECT_EQ(data->usedGunOf("nope"), 99999);
}

TEST_F(LevelInfoTest, MissingFoldersAndTemplatesAreReported)
{
    // A separate tree with a game but no level templates or progress, and a stray template under
    // levels.
    FlowTree bare;
    bare.game();
    bare.templ("levels/x/x.xml", "<go name=\"x\"/>");
    ErrorCapture errors;
    Env* env = newEnv();
    // The missing level templates give an empty list and exactly one report.
    EXPECT_TRUE(CoLevelInfo::levels(env).empty());
    EXPECT_EQ(errors.count(), 1u);
    // Asking for progress that does not exist returns nullptr and adds one more report.
    EXPECT_EQ(CoPlayerData::get(env), nullptr);
    EXPECT_EQ(errors.count(), 2u);

    // A level without progress or folders still starts, and answers empty.
    bare.templ("templs/levelInfos/a.xml", levelInfoXml("1-1", "Big Fish"));
    env = newEnv();
    ASSERT_EQ(CoLevelInfo::levels(env).size(), 1u);
    CoLevelInfo* level = info(CoLevelInfo::levels(env)[0].get());
    EXPECT_EQ(level->levelPath(), "");
    // With neither progress nor a matching folder, starting and recording a result still go
    // through, and the level reads as beaten.
    level->markStarted();
    level->recordResult(1, 1);
    EXPECT_TRUE(level->isBeaten());
}

} // namespace
