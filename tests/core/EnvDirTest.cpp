/*
 * Checks how buildLevelEnv files game objects into a tree of EnvDirs that mirrors the template
 * directories, and how path lookups walk that tree. The fixture builds level one with a link that
 * makes /playerShip resolve into /levels/two, and each test then reads the resulting Env. Tests
 * cover the creation order in m_gos, the activeLevel link, object paths with dots and parent
 * steps, and template paths. They also cover creating named templates on request, made and linked
 * directories, and the teardown when a second level is built on top of the first. Failed lookups
 * return null and are logged under the EnvDir channel without raising errors.
 */
#include "Probes.h"
#include "TemplTestTree.h"

#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "physical/WoPhysical.h"
#include "support/LogRecorder.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

// Level one loaded the way the game loads a level, with "/playerShip" naming level two.
class EnvDirTest : public ::testing::Test {
protected:
    // The first argument is the previous environment, so nullptr starts from nothing. The map adds
    // the /playerShip link that the path tests rely on.
    EnvDirTest() { env = buildLevelEnv(nullptr, "/levels/one", {{"/playerShip", "/levels/two"}}); }
    // The pointer holds itself ("self") through its probe.
    ~EnvDirTest() override
    {
        // Only objects carrying probeValues hold such a list. The hasComponent check means
        // getComponentOrWarn is only asked for components that exist.
        for (const StrongPtr<GameObject>& go : env->m_gos)
            if (go->hasComponent("probeValues"))
                go->getComponentOrWarn<CoProbeValues>("probeValues")->m_gos.clear();
    }

    // Gives an object's position in m_gos, which is its creation order. An object not in the list
    // gives m_gos.size(), so it compares greater than every real index.
    size_t indexOf(GameObject* go) const
    {
        auto it = std::find(env->m_gos.begin(), env->m_gos.end(), StrongPtr<GameObject>(go));
        return size_t(it - env->m_gos.begin());
    }
    // Counts the entries still in m_gos whose m_templ is t.
    size_t countMadeFrom(GoTempl* t) const
    {
        return size_t(std::count_if(env->m_gos.begin(), env->m_gos.end(),
                                    [t](const StrongPtr<GameObject>& go) { return go->m_templ == t; }));
    }

    // Declared before env, so it is built before the constructor runs buildLevelEnv and is
    // destroyed after env.
    TemplTestTree tree;
    StrongPtr<Env> env;
};

TEST_F(EnvDirTest, LevelLoadMakesTheGameThenTheLevelSubdirectoriesFirst)
{
    ASSERT_TRUE(env);
    GameObject* game = env->findGoWithComponent("probeEarly");
    ASSERT_NE(game, nullptr);
    // The game object is filed by name under /templs/game and is also the first object the
    // environment made.
    EXPECT_EQ(env->getEnvDir("/templs/game")->m_gosByName["game"].get(), game);
    EXPECT_EQ(env->m_gos.front().get(), game);

    EnvDir* level = env->getEnvDir("/levels/one");
    // activeLevel is a link: the path lookup and the root's subdirectory map both yield the same
    // EnvDir as /levels/one.
    EXPECT_EQ(env->getEnvDir("/activeLevel"), level);
    EXPECT_EQ(env->m_rootDir->m_subdirs["activeLevel"].get(), level);
    GameObject* deep = level->m_subdirs["sub"]->m_subdirs["deeper"]->m_gosByName["deepThing"].get();
    GameObject* sub = level->m_subdirs["sub"]->m_gosByName["subThing"].get();
    GameObject* ship = level->m_gosByName["ship"].get();
    ASSERT_TRUE(deep && sub && ship);
    // Deeper directories are made first: deepThing in sub/deeper, then subThing in sub, then the
    // level's own ship, then boat.
    EXPECT_LT(indexOf(deep), indexOf(sub));
    EXPECT_LT(indexOf(sub), indexOf(ship));
    EXPECT_LT(indexOf(ship), indexOf(level->m_gosByName["boat"].get()));

    // "instance" false is skipped, and the unnamed template is made once.
    EXPECT_EQ(level->m_gosByName.count("ghost"), 0u);
    TemplDir* levelDir = level->templDir();
    EXPECT_EQ(countMadeFrom(levelDir->templs()["ghost"].get()), 0u);
    ASSERT_EQ(levelDir->unnamedTempls().size(), 1u);
    GoTempl* unnamed = levelDir->unnamedTempls()[0].get();
    EXPECT_EQ(countMadeFrom(unnamed), 1u);

    // A second pass makes the named objects once and the unnamed ones again.
    level->instantiateAll();
    // The name map still holds the first ship.
    EXPECT_EQ(level->m_gosByName["ship"].get(), ship);
    EXPECT_EQ(countMadeFrom(levelDir->templs()["ship"].get()), 1u);
    EXPECT_EQ(countMadeFrom(unnamed), 2u);
}

// A '/' picks a directory, a '.' steps into a named child and 'parent' steps back up. Unknown
// names, the empty path, the bare root and a bare self outside a creation context all give null.
TEST_F(EnvDirTest, ObjectPathsOfEveryForm)
{
    GameObject* ship = env->findGo("/activeLevel/ship");
    ASSERT_NE(ship, nullptr);
    GameObject* turret = ship->findChild("turret");
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(env->findGo("/levels/one/ship"), ship);
    EXPECT_EQ(env->findGo("/activeLevel/ship.turret"), turret);
    EXPECT_EQ(env->findGo("/activeLevel/ship.turret.parent"), ship);
    // Leading, doubled and trailing dots make empty segments that the lookup skips, so this
    // resolves like ship.turret.
    EXPECT_EQ(env->findGo("/activeLevel/..ship..turret."), turret);
    EXPECT_EQ(env->findGo("/activeLevel/ship.nosuch"), nullptr);
    EXPECT_EQ(env->findGo("/activeLevel/nosuch"), nullptr);
    EXPECT_EQ(env->findGo(""), nullptr);
    EXPECT_EQ(env->findGo("/"), nullptr);
    EXPECT_EQ(env->findGo("self"), nullptr);

    // References inside a template, resolved while it was made.
    auto* pointer = env->findGo("/activeLevel/pointer")->getComponentOrWarn<CoProbeValues>("probeValues");
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->m_target, turret);
    GameObject* marker = env->findGo("/playerShip/marker");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(env->findGo("/levels/two/marker"), marker);
    EXPECT_EQ(pointer->m_held.get(), marker);
    // The list keeps its null entries, so the ship stays at index 2 behind a null slot, and index
    // 0 is the probe's own object.
    ASSERT_EQ(pointer->m_gos.size(), 4u);
    EXPECT_EQ(pointer->m_gos[0].get(), pointer->m_owner);
    EXPECT_EQ(pointer->m_gos[1].get(), nullptr);
    EXPECT_EQ(pointer->m_gos[2].get(), ship);
    EXPECT_EQ(pointer->m_gos[3].get(), nullptr);
    EXPECT_EQ(pointer->m_templ, env->findTempl("/levels/two/marker"));
    // Once loading has finished, both context stacks are empty, so bare names like ship resolve to
    // nothing.
    EXPECT_TRUE(envDirContextStack.empty());
    EXPECT_TRUE(goContextStack.empty());
    EXPECT_EQ(findGoInContext("ship", true), nullptr);
    EXPECT_EQ(findTemplInContext("ship"), nullptr);
}

TEST_F(EnvDirTest, MissingDirectoriesAreLoggedAndGiveNull)
{
    LogRecorder log("EnvDir");
    ErrorCapture errors;
    // Each failure is logged with the path and the directory the search started from, here
    // /objects/.
    EXPECT_EQ(env->findGo("/nosuch/ship"), nullptr);
    // ".." is a step up only in template paths.
    EXPECT_EQ(env->findGo("/levels/one/../one/ship"), nullptr);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"findGo not found /nosuch/ship at /objects/",
                                                     "findGo not found /levels/one/../one/ship at /objects/"}));
    // For templates, '..' steps back to the parent, so both paths name the same template.
    EXPECT_EQ(env->findTempl("/levels/one/../one/ship"), env->findTempl("/levels/one/ship"));
    EXPECT_NE(env->findTempl("/levels/one/ship"), nullptr);
    EXPECT_EQ(env->findTempl("/nosuch/ship"), nullptr);
    EXPECT_EQ(env->findTempl("/levels/one/nosuch"), nullptr);
    // A lookup never adds directories.
    EXPECT_EQ(env->m_rootDir->m_subdirs.count("nosuch"), 0u);
    // Failures are only logged: ErrorCapture records no errors.
    EXPECT_EQ(errors.count(), 0u);
}

TEST_F(EnvDirTest, NamedTemplatesBecomeObjectsOnFirstRequestOnly)
{
    EnvDir* ui = env->getEnvDir("/templs/ui");
    // With create false the lookup only reports objects that already exist, and gameHud is still
    // just a template.
    EXPECT_EQ(env->m_rootDir->findGo("/templs/ui/gameHud", false), nullptr);
    EnvDir* reached = nullptr;
    // With create true the object is made from the template, initialised and filed in ui. The
    // reached argument receives the directory where the last segment was resolved.
    GameObject* hud = env->m_rootDir->findGo("/templs/ui/gameHud", true, &reached);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(reached, ui);
    EXPECT_EQ(hud->m_state, GameObject::Initialised);
    EXPECT_EQ(hud->m_envDir, ui);
    EXPECT_EQ(env->findGo("/templs/ui/gameHud"), hud);
    // Dotted child paths also work relative to a directory.
    EXPECT_EQ(ui->findGo("gameHud.hud", false), hud->findChild("hud"));
    // Killed objects stay filed.
    hud->kill();
    EXPECT_EQ(env->findGo("/templs/ui/gameHud"), hud);
}

TEST_F(EnvDirTest, LinksAndMadeDirectories)
{
    // getEnvDir makes the missing directories on the way, each named after its path segment and
    // without a template directory.
    EnvDir* made = env->getEnvDir("/levels/brandNew/inner");
    EXPECT_EQ(made->m_name, "inner");
    EXPECT_EQ(made->m_parent, env->getEnvDir("/levels/brandNew"));
    EXPECT_EQ(made->templDir(), nullptr);
    EXPECT_EQ(env->getEnvDir("/levels/one")->templDir(), env->findTemplDir("levels/one"));

    // Linking gives the made directory a template directory of its own. Its m_path lies under
    // /objects/, its m_relPath is relative to that, and findTemplDir finds it by the path without
    // a leading slash.
    env->m_rootDir->link("/extra", "/levels/brandNew/inner");
    EXPECT_EQ(env->getEnvDir("/extra"), made);
    ASSERT_NE(made->templDir(), nullptr);
    EXPECT_EQ(made->templDir()->m_path, "/objects/levels/brandNew/inner/");
    EXPECT_EQ(made->templDir()->m_relPath, "/levels/brandNew/inner/");
    EXPECT_EQ(env->findTemplDir("levels/brandNew/inner"), made->templDir());
    EXPECT_EQ(made->m_name, "inner");
    // Only needs to return: the new template directory has nothing to make.
    made->instantiateAll();
}

TEST_F(EnvDirTest, TheNextLevelKillsTheOldOne)
{
    GameObject* ship = env->findGo("/activeLevel/ship");
    // The strong pointer keeps the ship's memory valid, so isDestroyed can still be read after
    // level one is killed.
    StrongPtr<GameObject> held(ship);
    // Passing env as the previous environment kills every object in level one and removes the old
    // physics world. The new environment points activeLevel at level two.
    StrongPtr<Env> next = buildLevelEnv(env.get(), "/levels/two", {});
    EXPECT_TRUE(held->isDestroyed());
    EXPECT_FALSE(env->woPhysical()->hasWorld());
    ASSERT_TRUE(next);
    EXPECT_NE(next->findGo("/activeLevel/marker"), nullptr);
    EXPECT_EQ(next->findGo("/activeLevel/marker"), next->findGo("/levels/two/marker"));
}
