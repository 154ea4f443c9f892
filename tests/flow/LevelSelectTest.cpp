/*
 * Tests the level-select menu component against a small template tree that the fixture writes. The
 * fixture lays out twelve level infos; tile, locked-tile and paper templates; sprite sets for
 * world images, level art, medals and digits; the star-gate box, the cheat button and an options
 * template; and a menu whose bug paths come down a right leg, round a wheel of radius 200 and up a
 * left leg. make loads a level to build the level list, lets a test set results and progress, then
 * instantiates and initialises the menu with its shutter animation requests recorded. Tests then
 * drive it by think, setTarget, presses and keys, and check position, tiles, papers, lens, star
 * gate and the game's next level.
 */
#include "GameLevels.h"

#include "core/AnimPlayParams.h"
#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "core/CoTransformAttach.h"
#include "core/ComponentOf.h"
#include "core/GoTempl.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelSelectMenu.h"
#include "platform/Input.h"
#include "render/CoRenderLayer.h"
#include "render/CoTextRender.h"
#include "support/ErrorCapture.h"
#include "support/SoundSpy.h"
#include "ui/CoUiButton.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

std::string at(float x, float y)
{
    // std::to_string prints floats with six decimals, so x 960 is written as "960.000000".
    return "<placement><childOffset><translate>" + std::to_string(x) + ", " + std::to_string(y) +
           "</translate></childOffset></placement>";
}
std::string node(const std::string& name, const std::string& body) { return "<go name=\"" + name + "\">" + body + "</go>"; }
// The extra components follow the placement inside the same go, so a spot can be a label, a button
// or a group with children.
std::string spot(const std::string& name, float x = 0, float y = 0, const std::string& extra = "")
{
    return node(name, at(x, y) + extra);
}
// These labels carry no font, which is why a later test filters out the "CoTextRender needs a
// font" error.
const std::string kLabel = "<renderLayer/><textRender/>";
// A part that moves with its parent after the parent was made.
const std::string kFollow = "<transformAttach><targetGo>parent</targetGo></transformAttach>";
// The parts every sprite here carries, so world images, level art, medals and digits can each be
// made and attached to a tile, paper or lens.
const std::string kSprite = "<placement/><transformAttach/><renderLayer/>";
const std::string kButton = "<uiTarget/><animator/><uiButton/>";
// The world step buttons use this variant, with dragButton set to true; tiles and Go use the plain
// one.
const std::string kDragButton = "<uiTarget/><animator/><uiButton><dragButton>true</dragButton></uiButton>";

// The wheel's centre (960, 400), radius 200; legs at x 1200 (right) and 700 (left).
std::string bugPaths(bool left = true, bool right = true)
{
    // The two flags let IncompleteDataDoesNotCrash build paths that lack either leg.
    std::string points;
    // The right leg is written bottom then top, yet Geometry expects the path to start at its top,
    // (1200, 100).
    if (right)
        points += spot("r0", 1200, 300) + spot("r1", 1200, 100);
    // The left leg is written top then bottom; Geometry expects the path to end at (700, 100)
    // after passing (700, 300).
    if (left)
        points += spot("l0", 700, 100) + spot("l1", 700, 300);
    return node("bugPaths", at(0, 0) + points);
}

std::string menuXml(const std::string& paths)
{
    // attachBubbleBottom sits 200 below the wheel's centre, at (960, 600), the point where
    // Geometry expects the tile at the current position. The other named parts are the ones the
    // tests look up: the shutter, star and index labels, the step buttons, Go, Menu, and the gears
    // whose spin Geometry measures.
    return node("menu",
                "<placement/><focusGroup/><levelSelectMenu><levelTileTempl>/templs/levelSelect/tile</levelTileTempl>"
                "<levelLockedTileTempl>/templs/levelSelect/locked</levelLockedTileTempl>"
                "<paperTempl>/templs/levelSelect/paper</paperTempl></levelSelectMenu>" +
                    node("wheel", at(960, 400) + spot("attachBubbleBottom", 0, 200)) + paths + spot("attachPaper", 400, 900) +
                    node("paperGuard", at(0, 0) + "<renderLayer/>") + node("goldTrack", at(0, 0) + "<renderLayer/>") +
                    node("lenseContents", at(960, 200) + spot("attachLenseMedals", 10, 0) + spot("attachLevelArt", -10, 0)) +
                    node("starCount", at(100, 100) + spot("labelStars", 0, 0, kLabel)) + spot("lenseShutter", 960, 200, "<animator/>") +
                    spot("magIndexLabel", 960, 260, kLabel) + spot("prevWorldButton", 0, 0, kDragButton) +
                    spot("nextWorldButton", 0, 0, kDragButton) + node("panel", at(0, 0) + spot("buttonGo", 0, 0, kButton)) +
                    spot("buttonMenu", 0, 0, kButton + spot("label", 0, 0, kLabel)) +
                    spot("wheelShadowBackground", 960, 400) + spot("smallGear0") + spot("smallGear1") + spot("smallGear2") +
                    spot("logoGear") + spot("bigGear0") + spot("bigGear1") + spot("bigGear2"));
}

class LevelSelectTest : public GameLevelsTest {
protected:
    // Twelve levels make three worlds of four, and the star label's total 36 is twelve levels at
    // three stars each.
    LevelSelectTest()
    {
        levels(12);
        // The tile and the locked tile share these parts; the locked one lacks uiTarget, animator
        // and uiButton, so LockedTilesHaveNoPress finds no button on it.
        const std::string tileParts = spot("labelIndex", 0, 0, kLabel + kFollow) + spot("worldImgAttach", 5, 0) + spot("attachMedal", 0, 20);
        // The paper's attachNext lies 300 to the right, and OnlyTheNeighbourPapersAreActive
        // expects exactly that as the paper spacing.
        tree.templ("templs/levelSelect/tiles.xml",
                   node("tile", "<placement/><renderLayer/><transformAttach/><uiTarget/><animator/><uiButton/>" + tileParts) +
                       node("locked", "<placement/><renderLayer/><transformAttach/>" + tileParts) +
                       node("paper", "<placement/><renderLayer/>" + spot("attachIndex", 0, -50, kFollow) +
                                         spot("labelName", 0, 50, kLabel + kFollow) + spot("attachNext", 300, 0, kFollow) +
                                         spot("attachLevelArt", 0, 0, kFollow) +
                                         node("levelArtMask", at(0, 0) + "<renderLayer/>")));
        // The same four world sprites serve the world images and the level art, and the same four
        // medals serve the tiles and the lens. LensOnArrival finds tier 1 as silver and tier 2 as
        // gold.
        const std::string sprites = node("jungle", kSprite) + node("village", kSprite) + node("ice", kSprite) + node("lab", kSprite);
        const std::string medals = node("none", kSprite) + node("bronze", kSprite) + node("silver", kSprite) + node("gold", kSprite);
        tree.templ("swf/ui/levelSelect/lvlbugWorldImgs/imgs.xml", sprites);
        tree.templ("swf/ui/levelSelect/paperscroll/levelArt/art.xml", sprites);
        tree.templ("swf/ui/levelSelect/theBigWheel/theLevelBubbles/medal/medal.xml", medals);
        tree.templ("swf/ui/levelSelect/theBigWheel/theLenseHousing/medals/medals.xml", medals);
        std::string digits;
        // Each glyph's attachNext is 30 to its right; for the four glyphs of "2-10"
        // PaperNumberAndName expects the first at x -60, two such steps left.
        for (const std::string d : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "dash"})
            digits += node("large" + d, kSprite + spot("attachNext", 30, 0, kFollow));
        tree.templ("swf/ui/levelSelect/thenumbers/numbers.xml", digits);
        tree.templ("swf/ui/levelSelect/box.xml",
                   node("starGateInfoBox", "<placement/>" + spot("labelHint", 0, 0, kLabel) + spot("labelStars", 0, 0, kLabel) +
                                               node("buttonSkip", at(0, 50) + "<uiTarget/><animator/><uiButton/>" +
                                                                      spot("label", 0, 0, kLabel))));
        // The cheat button is made only when the cheats setting is true; CheatButtons checks both
        // cases.
        tree.templ("swf/ui/cheat.xml", node("buttonCheat", "<placement/>" + kButton + spot("label", 0, 0, kLabel)));
        // Pressing Menu is expected to log "start options" in the flow log, which
        // TilesGoSkipAndMenu checks.
        tree.templ("swf/ui/options/options.xml", node("options", "<placement/><flowProbe/>"));
        menuTempl(bugPaths());
    }
    ~LevelSelectTest() override
    {
        // A test that ends with its menu alive has it killed here; tests that make several menus
        // kill each one and clear m_menu themselves.
        if (m_menu)
            m_menu->kill();
    }

    // Level infos named by names (default "1-1", "1-2", ... four to a world); "stub" marks the list.
    void levels(int n, std::vector<std::string> names = {})
    {
        // The list begins with the "stub" node, before the level infos.
        std::string xml = "<go name=\"stub\"/>";
        for (int i = 0; i < n; ++i) {
            // With no names given, index 5 is written as "2-2": world 5 / 4 + 1, level 5 % 4 + 1.
            const std::string name = i < int(names.size()) ? names[size_t(i)]
                                                           : std::to_string(i / 4 + 1) + "-" + std::to_string(i % 4 + 1);
            xml += gamelevels::levelInfo(name, "L" + std::to_string(i));
        }
        // Writing the same file again replaces the list, so a test can call levels after the
        // constructor to get a different set.
        tree.templ("templs/levelInfos/levelInfos.xml", xml);
    }
    void menuTempl(const std::string& paths) { tree.templ("levels/levelSelectMenu/menu.xml", menuXml(paths)); }

    // Loads an empty level (which builds the level list), lets prepare set the levels' results and
    // the progress, then makes the menu as its level would, the shutter's requests recorded.
    CoLevelSelectMenu* make(const std::function<void(std::vector<StrongPtr<GameObject>>&, CoPlayerData*)>& prepare = {})
    {
        // The empty level is loaded first; the level list the menu reads is built by this load.
        load();
        auto& list = CoLevelInfo::levels(g_currentEnv.get());
        // prepare runs before the menu exists, so the menu's init sees the results and the
        // progress it sets.
        if (prepare)
            prepare(list, progress());
        // The menu is instantiated without init, so the shutter hook can be set before init runs.
        m_menu = g_currentEnv->findTempl("/levels/levelSelectMenu/menu")->instantiate(g_currentEnv->m_rootDir.get(), false);
        // Replacing the play callback records each request, name, direction, loop and speed,
        // instead of playing it.
        componentOf<CoAnimator>(m_menu->findDescendant("lenseShutter"))->m_play = [this](AnimPlayParams* p) {
            m_shutter.push_back(*p);
        };
        m_menu->init();
        // m_menu holds the object; the component pointer returned stays valid only while it lives.
        return componentOf<CoLevelSelectMenu>(m_menu.get());
    }
    // Tier -1 leaves the level unbeaten. In Entries, tiers {2, 0, -1, 1} give maxLevel 2 and 4
    // stars, that is 3 + 1 from the first two levels' tiers plus one.
    static void result(std::vector<StrongPtr<GameObject>>& list, size_t i, int tier)
    {
        CoLevelInfo* info = componentOf<CoLevelInfo>(list.at(i).get());
        info->m_beaten = tier >= 0;
        info->m_bestTier = tier;
    }
    static Mat3 transformOf(GameObject* go) { return componentOf<CoPlacement>(go)->m_transform; }
    static std::string text(GameObject* go) { return componentOf<CoTextRender>(go)->m_text; }
    static void arrive(CoLevelSelectMenu* menu)
    {
        // Steps of 0.05 s, at most 200 of them (10 s), then an assertion that the wheel landed
        // exactly on its target.
        for (int i = 0; i < 200 && menu->m_position != menu->m_target; ++i)
            menu->think(0.05f);
        ASSERT_EQ(menu->m_position, menu->m_target);
    }

    StrongPtr<GameObject> m_menu;
    std::vector<AnimPlayParams> m_shutter;
};

// Each coordinate is compared on its own, within eps.
bool near(const Vec2& a, const Vec2& b, float eps = 0.01f) { return std::fabs(a.m[0] - b.m[0]) < eps && std::fabs(a.m[1] - b.m[1]) < eps; }

TEST_F(LevelSelectTest, Geometry)
{
    CoLevelSelectMenu* menu = make();
    ASSERT_NE(menu, nullptr);
    // 157.08 is the arc of a 45-degree turn at radius 200: π × 200 / 4.
    EXPECT_NEAR(menu->m_tileSpacing, 157.08f, 0.01f);

    // Right leg top first, 200 drawn counting 300; the rim from k = 7 (first below y 300) to k = 33
    // (last not above the lowest left point); the left leg bottom first.
    const auto& path = menu->m_path;
    // Two right-leg points, rim points k = 7 to 33 (27 of them), then two left-leg points: 31 in
    // all.
    ASSERT_EQ(path.size(), 2u + 27u + 2u);
    EXPECT_EQ(path[0].position, Vec2(1200, 100));
    EXPECT_FLOAT_EQ(path[0].length, 300.0f);
    // -0.6283185 is -π/5, the angle the first point carries.
    EXPECT_FLOAT_EQ(path[0].angle, -0.6283185f);
    // The rim step is π/20 (9 degrees). At k = 7 (63 degrees) the point's y is about 400 − 200·cos
    // 63° ≈ 309, the first below y 300; k = 6 gives about 282.
    const Vec2 firstRim = Vec2(960, 400) + 200.0f * Vec2(std::sin(7 * 0.15707962f), -std::cos(7 * 0.15707962f));
    EXPECT_TRUE(near(path[2].position, firstRim));
    EXPECT_NEAR(path[1].length, length(firstRim - Vec2(1200, 300)), 0.01f);
    EXPECT_FLOAT_EQ(path[2].angle, 7 * 0.15707962f + 3.1415925f);
    const Vec2 lastRim = path[28].position;
    // The segment from the last rim point to the left leg counts 1.5 times its drawn length.
    EXPECT_NEAR(path[28].length, 1.5f * length(Vec2(700, 300) - lastRim), 0.01f);
    EXPECT_EQ(path[29].position, Vec2(700, 300));
    EXPECT_FLOAT_EQ(path[29].length, 300.0f);
    // The last point ends the path with length 0 and angle π/5, mirroring the first.
    EXPECT_FLOAT_EQ(path[30].length, 0.0f);
    EXPECT_FLOAT_EQ(path[30].angle, 0.6283185f);
    float sum = 0;
    for (const auto& p : path)
        sum += p.length;
    EXPECT_FLOAT_EQ(menu->m_pathLength, sum);

    // The tile of the position at the bottom; outside the path: the first point, angle 0.
    menu->setTarget(0);
    for (float position : {0.0f, 3.0f}) {
        menu->m_position = position;
        menu->setPosition(0);
        EXPECT_TRUE(near(transformOf(menu->m_tiles[size_t(position)].get()).translation(), Vec2(960, 600), 0.05f)) << position;
    }
    // Before the path, at its length and past it, evalPath gives the first point and angle 0; a
    // starts at 5 so that a write of 0 can be seen.
    struct Case { float s; } outside[] = {{-1}, {menu->m_pathLength + 1}, {menu->m_pathLength}};
    for (const Case& c : outside) {
        Vec2 p;
        float a = 5;
        menu->evalPath(c.s, p, a);
        EXPECT_EQ(p, Vec2(1200, 100)) << c.s;
        EXPECT_EQ(a, 0.0f) << c.s;
    }

    // Spin rates, turns per level, at position 1.
    menu->m_position = 1;
    menu->setPosition(0);
    const struct { const char* name; float turns; } spins[] = {
        {"wheel", 0.125f}, {"wheelShadowBackground", 0.125f}, {"smallGear0", -1}, {"smallGear1", -1}, {"smallGear2", 1},
        {"logoGear", 1}, {"bigGear0", 0.3f}, {"bigGear1", -0.3f}, {"bigGear2", -0.3f}};
    for (const auto& s : spins) {
        const Mat3 m = transformOf(m_menu->findDescendant(s.name));
        // remainder folds the expected angle into the range atan2 returns, so -1 and 1 turns both
        // compare as 0 and 0.3 turns as about 1.885 rad.
        EXPECT_NEAR(std::atan2(m.m[1], m.m[0]), std::remainder(s.turns * 6.283185f, 6.283185f), 1e-4f) << s.name;
    }
    // The wheel keeps its place while it turns 45 degrees a level.
    EXPECT_EQ(transformOf(m_menu->findChild("wheel")).translation(), Vec2(960, 400));
}

TEST_F(LevelSelectTest, EasingLandsOnTheTarget)
{
    // Every level beaten, so the maximum reachable level is 11 and target 10 is allowed.
    CoLevelSelectMenu* menu = make([](auto& list, CoPlayerData*) {
        for (size_t i = 0; i < list.size(); ++i)
            result(list, i, 2);
    });
    menu->m_position = 0;
    menu->m_target = 10;
    menu->think(0.01f);
    EXPECT_NEAR(menu->m_position, 0.5f, 1e-5f); // 50 levels a second
    float last = menu->m_position;
    bool overshot = false;
    // At most 500 steps of 0.01 s (5 s) to land on 10.
    for (int i = 0; i < 500 && menu->m_position != 10; ++i) {
        const float before = menu->m_position;
        menu->think(0.01f);
        overshot |= menu->m_position > 10;
        // Within the last level the step is 5 levels a second × 0.01 s = 0.05; the final step may
        // be shorter, as it lands exactly.
        if (10 - before < 1 && menu->m_position != 10) { // within a level: 5 levels a second
            EXPECT_NEAR(menu->m_position - before, 0.05f, 1e-5f);
        }
        last = menu->m_position;
    }
    EXPECT_FALSE(overshot);
    EXPECT_EQ(last, 10.0f);
}

TEST_F(LevelSelectTest, OnlyTheNeighbourPapersAreActive)
{
    CoLevelSelectMenu* menu = make();
    // At 3.0 the papers at 2, 3 and 4 are active; at 3.4 only 3 and 4.
    const struct { float position; std::vector<int> active; } cases[] = {{3.0f, {2, 3, 4}}, {3.4f, {3, 4}}};
    for (const auto& c : cases) {
        menu->m_position = c.position;
        menu->setPosition(0);
        std::vector<int> active;
        for (size_t i = 0; i < menu->m_papers.size(); ++i)
            if (menu->m_papers[i]->m_active)
                active.push_back(int(i));
        EXPECT_EQ(active, c.active) << c.position;
    }
    // The current paper stands at "attachPaper", the others at the paper's own spacing.
    EXPECT_FLOAT_EQ(menu->m_paperSpacing, 300.0f);
    // At 3.4, paper 3 sits 0.4 × 300 left of attachPaper (400, 900), at (280, 900).
    EXPECT_TRUE(near(transformOf(menu->m_papers[3].get()).translation(), Vec2(400 - 0.4f * 300, 900)));
}

TEST_F(LevelSelectTest, StartRollsToANewlyReachedLevel)
{
    // Three levels beaten give maxLevel 3. With lastMax 2 the wheel starts at the last level, 1,
    // and rolls to the new level, 3, which is saved as the last level. With lastMax 3 nothing is
    // new and it stays at 1. Both save lastMax 3.
    const struct { int lastMax; int lastLevel; float target; int savedLast; } cases[] = {{2, 1, 3, 3}, {3, 1, 1, 1}};
    for (const auto& c : cases) {
        CoLevelSelectMenu* menu = make([&](auto& list, CoPlayerData* data) {
            for (size_t i = 0; i < 3; ++i)
                result(list, i, 0);
            data->m_lastLevel = c.lastLevel;
            data->m_lastMaxLevel = c.lastMax;
        });
        EXPECT_EQ(menu->m_maxLevel, 3);
        EXPECT_EQ(menu->m_position, float(c.lastLevel));
        EXPECT_EQ(menu->m_target, c.target);
        EXPECT_EQ(progress()->m_lastLevel, c.savedLast);
        EXPECT_EQ(progress()->m_lastMaxLevel, 3);
        // Killed before the next case, since make replaces m_menu with a new menu.
        m_menu->kill();
        m_menu = nullptr;
    }
}

TEST_F(LevelSelectTest, RotateSoundAndWorldButtons)
{
    SoundSpy spy({"levelSelectRotateLoop", "levelSelectOpen"});
    // Two levels beaten give maxLevel 2, so at 0 only the next button is active and at 2 only the
    // previous one.
    CoLevelSelectMenu* menu = make([](auto& list, CoPlayerData*) {
        result(list, 0, 0);
        result(list, 1, 0);
    });
    menu->setTarget(0);
    menu->m_position = 0;
    menu->think(0.05f);
    EXPECT_FALSE(m_menu->findChild("prevWorldButton")->m_active);
    EXPECT_TRUE(m_menu->findChild("nextWorldButton")->m_active);
    menu->setTarget(2);
    menu->think(0.05f);
    ASSERT_TRUE(menu->m_rotateSound);
    arrive(menu);
    // The loop started once for the whole roll and was dropped on arrival.
    EXPECT_EQ(spy.count("levelSelectRotateLoop"), 1);
    EXPECT_FALSE(menu->m_rotateSound);
    EXPECT_TRUE(m_menu->findChild("prevWorldButton")->m_active);
    EXPECT_FALSE(m_menu->findChild("nextWorldButton")->m_active);

    // A level change while the wheel moves drops the loop with the menu.
    menu->setTarget(0);
    menu->think(0.05f);
    ASSERT_TRUE(menu->m_rotateSound);
    // Killing the menu mid-roll must clear the loop, or it would outlive the level.
    m_menu->kill();
    EXPECT_FALSE(menu->m_rotateSound);
    m_menu = nullptr;
}

TEST_F(LevelSelectTest, Entries)
{
    const struct { std::vector<int> tiers; int maxLevel; int stars; int reachable; } cases[] = {
        {{}, 0, 0, 1}, {{2, 0, -1, 1}, 2, 4, 3}, {std::vector<int>(12, 1), 11, 24, 12}};
    for (const auto& c : cases) {
        CoLevelSelectMenu* menu = make([&](auto& list, CoPlayerData*) {
            for (size_t i = 0; i < c.tiers.size(); ++i)
                result(list, i, c.tiers[i]);
        });
        EXPECT_EQ(menu->m_maxLevel, c.maxLevel);
        EXPECT_EQ(menu->m_stars, c.stars);
        ASSERT_EQ(menu->m_tiles.size(), 12u);
        for (size_t i = 0; i < 12; ++i) {
            GameObject* tile = menu->m_tiles[i].get();
            // Tiles up to maxLevel are made from the tile template, the rest from the locked one.
            EXPECT_EQ(tile->templName(), int(i) < c.reachable ? "tile" : "locked") << i;
            EXPECT_EQ(tile->m_parent, m_menu->findChild("wheel"));
            // Each tile hangs from the wheel so it turns with it, but draws in the goldTrack
            // layer.
            EXPECT_EQ(componentOf<CoRenderLayer>(tile)->m_layerParent.get(), m_menu->findChild("goldTrack"));
        }
        EXPECT_EQ(text(m_menu->findDescendant("labelStars")), std::to_string(c.stars) + "/36");
        m_menu->kill();
        m_menu = nullptr;
    }
    // Nothing beaten: the first tile's parts, its medal "none".
    CoLevelSelectMenu* menu = make();
    GameObject* tile = menu->m_tiles[0].get();
    // The index label shows the level's name.
    EXPECT_EQ(text(tile->findChild("labelIndex")), "1-1");
    EXPECT_FALSE(componentOf<CoTextRender>(tile->findChild("labelIndex"))->m_posOnly);
    std::vector<std::string> made;
    for (const auto& child : tile->m_children)
        made.push_back(child->templName());
    // World 1 gives the jungle image and an unbeaten level the "none" medal.
    EXPECT_NE(std::find(made.begin(), made.end(), "jungle"), made.end());
    EXPECT_NE(std::find(made.begin(), made.end(), "none"), made.end());
    // A press on a reachable tile rolls the wheel there, no farther than the reachable levels.
    StrongPtr<GoEventT<void()>>(componentOf<CoUiButton>(tile)->m_pressEvent)->fire();
    EXPECT_EQ(menu->m_target, 0.0f);
}

TEST_F(LevelSelectTest, PaperNumberAndName)
{
    // The list is rewritten to two levels, so paper 1 belongs to "2-10".
    levels(2, {"1-1", "2-10"});
    CoLevelSelectMenu* menu = make();
    GameObject* paper = menu->m_papers.at(1).get();
    GameObject* attach = paper->findChild("attachIndex");
    std::vector<std::string> digits;
    for (const auto& child : attach->m_children)
        if (child->templName().rfind("large", 0) == 0)
            digits.push_back(child->templName());
    // One glyph per character: 2, the dash, 1 and 0.
    EXPECT_EQ(digits, (std::vector<std::string>{"large2", "largedash", "large1", "large0"}));
    GameObject* first = attach->findChild("large2");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(componentOf<CoTransformAttach>(first)->m_offset.translation(), Vec2(-60, 0));
    // The name label holds a text placeholder built from the level's name.
    EXPECT_EQ(text(paper->findChild("labelName")), "$(levelName2-10)");
    // World 2's art is "village".
    EXPECT_EQ(paper->findChild("attachLevelArt")->m_children.at(0)->templName(), "village");
}

TEST_F(LevelSelectTest, LensOnArrival)
{
    SoundSpy spy({"levelSelectOpen", "levelSelectRotateLoop"});
    CoLevelSelectMenu* menu = make([](auto& list, CoPlayerData*) {
        // Tiers 1 and 2 for the first two levels; the lens should show silver for tier 1 and gold
        // for tier 2.
        result(list, 0, 1);
        result(list, 1, 2);
    });
    menu->setTarget(0);
    menu->m_position = 0;
    m_shutter.clear();
    // The first think at rest opens the lens: one "close" request played in reverse, without loop,
    // at speed 1, with the open sound once.
    menu->think(0.05f);
    ASSERT_EQ(m_shutter.size(), 1u);
    EXPECT_EQ(m_shutter[0].name, "close");
    EXPECT_TRUE(m_shutter[0].reverse);
    EXPECT_TRUE(m_shutter[0].loopOverride && !m_shutter[0].loop);
    EXPECT_EQ(m_shutter[0].speed, 1.0f);
    EXPECT_EQ(spy.count("levelSelectOpen"), 1);
    ASSERT_TRUE(menu->m_lensMedal && menu->m_lensArt);
    EXPECT_EQ(menu->m_lensMedal->templName(), "silver");
    EXPECT_EQ(menu->m_lensArt->templName(), "jungle");
    const Mat3 offset = componentOf<CoTransformAttach>(menu->m_lensArt.get())->m_offset;
    // The level art sits in the lens at scale 4 on both axes.
    EXPECT_EQ(offset.m[0], 4.0f);
    EXPECT_EQ(offset.m[4], 4.0f);
    EXPECT_EQ(text(m_menu->findDescendant("magIndexLabel")), "1-1");

    // Away and back: the lens closes at speed 3 and its contents are made anew.
    StrongPtr<GameObject> oldMedal = menu->m_lensMedal;
    menu->setTarget(1);
    menu->think(0.05f);
    // Leaving a level closes the lens forward at speed 3.
    EXPECT_EQ(m_shutter.back().speed, 3.0f);
    EXPECT_FALSE(m_shutter.back().reverse);
    arrive(menu);
    EXPECT_EQ(menu->m_lensMedal->templName(), "gold");
    menu->setTarget(0);
    arrive(menu);
    // Coming back destroys the old medal and makes a new one of the same kind.
    EXPECT_TRUE(oldMedal->isDestroyed());
    EXPECT_NE(menu->m_lensMedal, oldMedal);
    EXPECT_EQ(menu->m_lensMedal->templName(), "silver");
}

TEST_F(LevelSelectTest, StarGate)
{
    // Tiers 2 and 0 give 4 stars, one short of the 5 that level 2 needs, so arriving there shows
    // the gate.
    CoLevelSelectMenu* menu = make([](auto& list, CoPlayerData*) {
        result(list, 0, 2);
        result(list, 1, 0);
        componentOf<CoLevelInfo>(list[2].get())->m_starsToEnter = 5;
    });
    menu->setTarget(2);
    menu->m_position = 2;
    m_shutter.clear();
    menu->think(0.05f);
    ASSERT_TRUE(menu->m_starGate);
    // At the gate the lens stays shut: no medal, and no shutter request even on a later think.
    EXPECT_FALSE(menu->m_lensOpen);
    EXPECT_FALSE(menu->m_lensMedal);
    CoTextRender* stars = componentOf<CoTextRender>(menu->m_starGate->findDescendant("labelStars"));
    EXPECT_EQ(stars->m_text, "$(stargateStars)");
    // The star count needed reaches the label through its "stars" variable, not in its text.
    EXPECT_EQ(stars->m_variables["stars"], "5");
    EXPECT_EQ(text(menu->m_starGate->findDescendant("labelHint")), "$(stargateMessage)");
    EXPECT_EQ(text(menu->m_starGate->findDescendant("buttonSkip")->findDescendant("label")), "$(stargateSkip)");
    menu->think(0.05f);
    EXPECT_TRUE(m_shutter.empty());

    StrongPtr<GameObject> box = menu->m_starGate;
    menu->setTarget(1);
    menu->think(0.05f);
    // Rolling away destroys the box and still asks nothing of the shutter.
    EXPECT_TRUE(box->isDestroyed());
    EXPECT_FALSE(menu->m_starGate);
    EXPECT_TRUE(m_shutter.empty());
}

TEST_F(LevelSelectTest, IncompleteDataDoesNotCrash)
{
    // A saved level past the list is clamped to the reachable levels.
    CoLevelSelectMenu* menu = make([](auto&, CoPlayerData* data) {
        // A last level of 99 with nothing beaten lands at 0, the only reachable level.
        data->m_lastLevel = 99;
        data->m_lastMaxLevel = 0;
    });
    EXPECT_EQ(menu->m_position, 0.0f);
    EXPECT_EQ(menu->m_target, 0.0f);
    menu->think(0.05f);
    EXPECT_TRUE(menu->m_lensOpen);
    m_menu->kill();
    m_menu = nullptr;

    // No left points (the rim runs on round), no right points, a rim that stops before the bottom.
    const struct { std::string paths; float bottom; } shapes[] = {
        {bugPaths(false, true), -1}, {bugPaths(true, false), -1},
        {node("bugPaths", at(0, 0) + spot("r0", 1200, 100) + spot("r1", 1200, 900) + spot("l0", 700, 900)), 0}};
    for (const auto& s : shapes) {
        menuTempl(s.paths);
        menu = make();
        ASSERT_NE(menu, nullptr);
        if (s.bottom >= 0) {
            EXPECT_EQ(menu->m_bottomParam, s.bottom);
        }
        menu->think(0.05f);
        m_menu->kill();
        m_menu = nullptr;
    }

    // No levels at all: nothing made, nothing shown.
    menuTempl(bugPaths());
    // The list keeps only its stub, so no levels exist.
    tree.templ("templs/levelInfos/levelInfos.xml", "<go name=\"stub\"/>");
    menu = make();
    // Even with no tiles, the bottom parameter must not become NaN or infinite.
    EXPECT_TRUE(std::isfinite(menu->m_bottomParam));
    EXPECT_TRUE(menu->m_tiles.empty() && menu->m_papers.empty());
    menu->setTarget(3);
    menu->think(0.05f);
    menu->think(0.05f);
    // setTarget(3) with no levels leaves the wheel at 0 after two thinks.
    EXPECT_EQ(menu->m_position, 0.0f);
    EXPECT_FALSE(menu->m_lensMedal);
    EXPECT_FALSE(menu->m_starGate);
}

// A button whose art is missing is told once, by the SWF file that lacks it (here none exports
// it): that the menu then lacks the button follows from it, and is only logged.
TEST_F(LevelSelectTest, AButtonWithoutItsTemplateIsToldByTheTemplateAlone)
{
    std::string xml = menuXml(bugPaths());
    const std::string button = spot("buttonGo", 0, 0, kButton);
    ASSERT_NE(xml.find(button), std::string::npos);
    // The Go button's spot is replaced by a go that names a template under a SWF path no file
    // exports.
    xml.replace(xml.find(button), button.size(), "<go name=\"buttonGo\" templs=\"/swf/ui/gone/button\">" + at(0, 0) + "</go>");
    tree.templ("levels/levelSelectMenu/menu.xml", xml);
    ErrorCapture errors;
    ASSERT_NE(make(), nullptr);
    // The fixture's labels have no font.
    std::vector<std::string> told;
    // Only errors other than the fixture's missing font are counted.
    for (const std::string& m : errors.messages())
        if (m != "CoTextRender needs a font")
            told.push_back(m);
    ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
    EXPECT_EQ(told[0].rfind("No SWF file exports ", 0), 0u) << told[0];
    // The one message names the missing export and the path it was looked for by.
    EXPECT_NE(told[0].find(" ui/gone/button"), std::string::npos) << told[0];
}

TEST_F(LevelSelectTest, WorldImages)
{
    levels(7, {"1-1", "2-1", "3-1", "4-1", "5-1", "0-1", "x-1"});
    load();
    // Worlds 1 to 4 map to jungle, village, ice and lab; world 5, world 0 and the non-number "x"
    // all get lab.
    const char* expected[] = {"jungle", "village", "ice", "lab", "lab", "lab", "lab"};
    const char* names[] = {"1-1", "2-1", "3-1", "4-1", "5-1", "0-1", "x-1"};
    const auto& list = CoLevelInfo::levels(g_currentEnv.get());
    ASSERT_EQ(list.size(), 7u);
    for (const auto& level : list) {
        // Each level is matched to its row by name, so the check does not depend on the list's
        // order.
        const size_t i = size_t(std::find(std::begin(names), std::end(names), level->templName()) - std::begin(names));
        ASSERT_LT(i, 7u);
        EXPECT_EQ(CoLevelSelectMenu::levelWorldImageTempl(level.get()), std::string("/swf/ui/levelSelect/lvlbugWorldImgs/") + expected[i])
            << names[i];
    }
}

// One frame as the loop runs it: the input poll, the think, then the clock.
void frame(CoLevelSelectMenu* menu, float dt)
{
    // Input is polled before think, so a key pressed before this frame is seen in it.
    pollInput();
    menu->think(dt);
    g_currentEnv->m_time += dt;
}

// pressed true is the press and false the release; the tests send both.
void press(GameObject* go, bool pressed) { componentOf<CoUiButton>(go)->onPress(pressed); }

TEST_F(LevelSelectTest, SteppingRepeatsWhileHeldWithinTheReachableLevels)
{
    // Four ways to step: the key or button that goes forward and the one that goes back.
    struct Control {
        const char* name;
        std::function<void(bool)> forward;
        std::function<void(bool)> back;
    };
    auto key = [](int code) {
        return [code](bool down) { down ? onKeyDown(code) : onKeyUp(code); };
    };
    auto button = [this](const char* name) {
        return [this, name](bool down) { press(m_menu->findChild(name), down); };
    };
    // Each control pairs a forward and a back action; key codes and button names are the ones the
    // menu is expected to answer.
    const Control controls[] = {{"arrows", key(275), key(276)},
                                {"a and d", key(100), key(97)},
                                {"p and l", key(108), key(112)},
                                {"step buttons", button("nextWorldButton"), button("prevWorldButton")}};
    // 1/64 is exact in binary, so the summed clock holds exact values and the timing checks below
    // have no rounding slack.
    const float dt = 1.0f / 64; // exact clock values
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        CoLevelSelectMenu* menu = make([](auto& list, CoPlayerData* data) {
            for (size_t i = 0; i < 7; ++i)
                result(list, i, 0);
            // Seven beaten levels make 7 reachable; lastMaxLevel 7 means nothing is new, so the
            // wheel starts and stays at 0.
            data->m_lastMaxLevel = 7;
        });
        ASSERT_EQ(menu->m_maxLevel, 7);
        ASSERT_EQ(menu->m_target, 0.0f);

        // Back at 0 changes nothing.
        c.back(true);
        frame(menu, dt);
        c.back(false);
        frame(menu, dt);
        EXPECT_EQ(menu->m_target, 0.0f);

        // Held: one step at once, one more after 0.35 s, then one every 0.15 s, up to the
        // highest reachable level and no farther.
        const float pressedAt = g_currentEnv->m_time;
        std::vector<float> steps;
        float last = menu->m_target;
        c.forward(true);
        // 192 frames is 3 s; the seven steps need only 0.35 + 5 × 0.15 = 1.1 s, leaving time to
        // show none come after 7.
        for (int i = 0; i < 192; ++i) {
            const float now = g_currentEnv->m_time;
            frame(menu, dt);
            // A button steps on its press event, a key on the next input poll: both this frame.
            if (menu->m_target != last)
                steps.push_back(now - pressedAt);
            EXPECT_LE(menu->m_target, 7.0f);
            last = menu->m_target;
        }
        // From 0 to 7 is exactly seven steps.
        ASSERT_EQ(steps.size(), 7u);
        EXPECT_EQ(steps[0], 0.0f);
        EXPECT_GT(steps[1], 0.35f);
        // A step is taken on the first frame at or after its time, so it may land up to one frame
        // late.
        EXPECT_LE(steps[1], 0.35f + dt);
        for (size_t i = 2; i < steps.size(); ++i) {
            EXPECT_GT(steps[i] - steps[i - 1], 0.15f) << i;
            EXPECT_LE(steps[i] - steps[i - 1], 0.15f + dt) << i;
        }
        EXPECT_EQ(menu->m_target, 7.0f);
        // The forward control at the highest level changes nothing either.
        c.forward(false);
        frame(menu, dt);
        c.forward(true);
        frame(menu, dt);
        EXPECT_EQ(menu->m_target, 7.0f);
        c.forward(false);
        frame(menu, dt);

        // Releasing the back control while forward is held ends the repeat.
        menu->setTarget(2);
        c.forward(true);
        frame(menu, dt);
        EXPECT_EQ(menu->m_target, 3.0f);
        c.back(true);
        frame(menu, dt);
        EXPECT_EQ(menu->m_target, 2.0f);
        c.back(false);
        for (int i = 0; i < 64; ++i)
            frame(menu, dt);
        EXPECT_EQ(menu->m_target, 2.0f);
        EXPECT_EQ(menu->m_repeatDir, 0);
        c.forward(false);
        frame(menu, dt);
        m_menu->kill();
        m_menu = nullptr;
    }
}

// The three levels of the fixture, with their level folders and ships.
void threeLevels(FlowTree& tree)
{
    using gamelevels::levelInfo;
    // Three levels only; the second, "Big Fish", is the one Go and Skip are expected to start.
    tree.templ("templs/levelInfos/levelInfos.xml",
               "<go name=\"stub\"/>" + levelInfo("1-1", "Alpha") + levelInfo("1-2", "Big Fish") + levelInfo("1-3", "Canopy"));
}

TEST_F(LevelSelectTest, TilesGoSkipAndMenu)
{
    threeLevels(tree);
    // Two gold levels give 6 stars and maxLevel 2; the third needs 7 stars, so it is gated.
    CoLevelSelectMenu* menu = make([](auto& list, CoPlayerData* data) {
        result(list, 0, 2);
        result(list, 1, 2);
        componentOf<CoLevelInfo>(list[0].get())->markStarted();
        componentOf<CoLevelInfo>(list[2].get())->m_starsToEnter = 7;
        data->m_lastMaxLevel = 2;
    });
    ASSERT_EQ(menu->m_maxLevel, 2);
    ASSERT_EQ(menu->m_stars, 6);

    // A click on a reachable tile rolls the wheel there.
    press(menu->m_tiles[1].get(), true);
    press(menu->m_tiles[1].get(), false);
    EXPECT_EQ(menu->m_target, 1.0f);
    // One think after the click leaves the wheel between 0 and 1.
    menu->think(0.05f);
    EXPECT_GT(menu->m_position, 0.0f);
    EXPECT_LT(menu->m_position, 1.0f);

    // Go while the wheel still rolls starts the level it rolls to, and leaves enemy editing.
    enemyEditShipName = "raft";
    componentOf<CoUiButton>(m_menu->findDescendant("buttonGo"))->m_pressEvent->fire();
    EXPECT_EQ(enemyEditShipName, "");
    // Go starts the level of the target, 1, even before the wheel arrives, and clears the
    // enemy-edit name.
    EXPECT_EQ(game()->m_nextLevel, levelPath("02_bigFish") + "/level");
    game()->m_nextLevel.clear();

    // Too few stars: Go does nothing but leave enemy editing.
    menu->setTarget(2);
    arrive(menu);
    ASSERT_TRUE(menu->m_starGate);
    enemyEditShipName = "raft";
    componentOf<CoUiButton>(m_menu->findDescendant("buttonGo"))->m_pressEvent->fire();
    EXPECT_EQ(enemyEditShipName, "");
    // At the gate, Go clears the enemy-edit name but sets no next level.
    EXPECT_EQ(game()->m_nextLevel, "");

    // Menu opens the options menu in the level; its label is set.
    flowLog().clear();
    EXPECT_EQ(text(m_menu->findDescendant("buttonMenu")->findChild("label")), "$(buttonMenu)");
    press(m_menu->findDescendant("buttonMenu"), true);
    press(m_menu->findDescendant("buttonMenu"), false);
    EXPECT_EQ(flowLog(), (std::vector<std::string>{"start options"}));
}

TEST_F(LevelSelectTest, SkipStartsALevelBehindTheStarGate)
{
    threeLevels(tree);
    // One level with tier 0 gives 1 star; level 2 needs 3, so the gate stands at level 2.
    CoLevelSelectMenu* menu = make([](auto& list, CoPlayerData* data) {
        result(list, 0, 0);
        componentOf<CoLevelInfo>(list[0].get())->markStarted();
        componentOf<CoLevelInfo>(list[1].get())->markStarted();
        componentOf<CoLevelInfo>(list[1].get())->m_starsToEnter = 3;
        data->m_lastMaxLevel = 1;
    });
    menu->setTarget(1);
    arrive(menu);
    menu->think(0.05f);
    ASSERT_TRUE(menu->m_starGate);
    componentOf<CoUiButton>(m_menu->findDescendant("buttonGo"))->m_pressEvent->fire();
    EXPECT_EQ(game()->m_nextLevel, "");
    // Skip leaves the enemy-edit name as it is.
    enemyEditShipName = "raft";
    press(menu->m_starGate->findDescendant("buttonSkip"), true);
    press(menu->m_starGate->findDescendant("buttonSkip"), false);
    // Skip starts the gated level anyway.
    EXPECT_EQ(game()->m_nextLevel, levelPath("02_bigFish") + "/level");
    EXPECT_EQ(enemyEditShipName, "raft");
    enemyEditShipName.clear();
}

TEST_F(LevelSelectTest, LockedTilesHaveNoPress)
{
    // One level beaten gives maxLevel 1, so tile 2 is locked.
    CoLevelSelectMenu* menu = make([](auto& list, CoPlayerData*) { result(list, 0, 0); });
    ASSERT_EQ(menu->m_maxLevel, 1);
    EXPECT_EQ(componentOf<CoUiButton>(menu->m_tiles[2].get()), nullptr);
    // Even asked directly, the wheel goes no farther than the reachable levels.
    menu->setTarget(5);
    EXPECT_EQ(menu->m_target, 1.0f);
}

TEST_F(LevelSelectTest, CheatButtons)
{
    // Missing: written to the file as false, and no buttons.
    CoLevelSelectMenu* menu = make();
    auto cheatButtons = [this] {
        std::vector<GameObject*> found;
        for (const auto& child : m_menu->m_children)
            if (child->templName() == "buttonCheat")
                found.push_back(child.get());
        return found;
    };
    EXPECT_TRUE(cheatButtons().empty());
    {
        StrongPtr<Config> reread(new Config("/config/config.xml"));
        TiXmlElement* cheats = reread->find("cheats");
        ASSERT_NE(cheats, nullptr);
        ASSERT_NE(cheats->GetText(), nullptr);
        EXPECT_STREQ(cheats->GetText(), "false");
    }
    m_menu->kill();
    m_menu = nullptr;

    g_config->setBool("cheats", true);
    menu = make();
    const std::vector<GameObject*> buttons = cheatButtons();
    ASSERT_EQ(buttons.size(), 2u);
    const struct {
        const char* label;
        Vec2 at;
    } expected[] = {{"beat one", Vec2(20, 20)}, {"beat all", Vec2(300, 20)}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(text(buttons[i]->findChild("label")), expected[i].label);
        EXPECT_EQ(transformOf(buttons[i]), makeTranslation(expected[i].at)) << expected[i].label;
    }

    // "beat one" on the never-played first level: gold, saved, and the level select again.
    press(buttons[0], true);
    press(buttons[0], false);
    // Beat one marks the level started and beaten, then asks for the level select again.
    EXPECT_EQ(game()->m_nextLevel, "/levels/levelSelectMenu");
    EXPECT_TRUE(progress()->isLevelStarted("l0"));
    ASSERT_EQ(progress()->m_beatLevels, (std::vector<std::string>{"l0"}));
    m_menu->kill();
    m_menu = nullptr;

    // The reloaded level select: gold on the first level, the second reachable.
    load("/levels/levelSelectMenu");
    // The menu here comes from the loaded level, not from make, so it is found by path.
    menu = componentOf<CoLevelSelectMenu>(g_currentEnv->findGo("/levels/levelSelectMenu/menu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->m_maxLevel, 1);
    // A gold first level gives 3 stars and makes the second level reachable; the wheel rolls to
    // it, as it is new.
    EXPECT_EQ(menu->m_stars, 3);
    EXPECT_EQ(menu->m_tiles[1]->templName(), "tile");
    EXPECT_EQ(menu->m_target, 1.0f);

    // "beat all": every level beaten.
    std::vector<GameObject*> again;
    for (const auto& child : g_currentEnv->findGo("/levels/levelSelectMenu/menu")->m_children)
        if (child->templName() == "buttonCheat")
            again.push_back(child.get());
    ASSERT_EQ(again.size(), 2u);
    press(again[1], true);
    press(again[1], false);
    EXPECT_EQ(progress()->m_beatLevels.size(), 12u);
    load("/levels/levelSelectMenu");
    menu = componentOf<CoLevelSelectMenu>(g_currentEnv->findGo("/levels/levelSelectMenu/menu"));
    ASSERT_NE(menu, nullptr);
    // All twelve beaten: maxLevel 11 and 36 stars.
    EXPECT_EQ(menu->m_maxLevel, 11);
    EXPECT_EQ(menu->m_stars, 36);
}

TEST_F(LevelSelectTest, ControlsWithoutALevelDoNothing)
{
    g_config->setBool("cheats", true);
    // An empty list, and a target outside a list (a stale position).
    for (int n : {0, 12}) {
        SCOPED_TRACE(n);
        levels(n);
        CoLevelSelectMenu* menu = make();
        if (n)
            menu->m_target = 20;
        const float target = menu->m_target;
        ErrorCapture errors;
        enemyEditShipName = "raft";
        // Go, Skip, targets at and before the list's ends, and beat one: none may start a level,
        // touch progress, move the target or report an error.
        componentOf<CoUiButton>(m_menu->findDescendant("buttonGo"))->m_pressEvent->fire();
        menu->onSkip();
        menu->setTarget(n);
        menu->setTarget(-1);
        menu->onBeatOne();
        EXPECT_EQ(game()->m_nextLevel, "");
        EXPECT_EQ(enemyEditShipName, "raft");
        EXPECT_EQ(menu->m_target, target);
        EXPECT_TRUE(progress()->m_beatLevels.empty());
        EXPECT_TRUE(progress()->m_startedLevels.empty());
        EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.messages()[0] : "");
        m_menu->kill();
        m_menu = nullptr;
    }
    enemyEditShipName.clear();
}

} // namespace
