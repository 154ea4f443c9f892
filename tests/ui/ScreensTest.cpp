// The screens built from the widgets: splash, reticle, tutorial box, options, victory.
#include "UiFixture.h"

#include "render/CoSpriteRender.h"
#include "ui/CoShipReticle.h"
#include "ui/CoSplashScreen.h"
#include "ui/CoTutorialBox.h"
#include "ui/CoOptionsMenu.h"
#include "ui/CoUiButton.h"
#include "ui/CoUiCheckBox.h"
#include "platform/Config.h"
#include "platform/LoopRequests.h"
#include "platform/Sound.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelLogic.h"
#include "swf/CoSwfRender.h"
#include "physical/CoShapeSource.h"
#include "physical/ShapeConvexPoly.h"
#include "physical/ShapeMulti.h"
#include "weapons/CoGun.h"
#include "weapons/CoGunManager.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"

TEST_F(UiTest, SplashHoldsFadesThenRequestsTheStartScreen)
{
    load("<go name=\"splash\"><placement/><spriteRender/><splashScreen/></go>");
    CoSpriteRender* sprite = co<CoSpriteRender>("splash");
    CoGame* game = CoGame::find(g_currentEnv.get());
    ASSERT_TRUE(sprite && game);
    const Vec4 marked(0.3f, 0.6f, 0.9f, 0.5f);
    sprite->m_colorScale = marked;
    // Whole quarter steps land exactly on the phase boundaries.
    auto step = [] { g_currentEnv->m_woThinker->think(0.25f); };
    for (int i = 0; i < 7; ++i)
        step();
    EXPECT_EQ(sprite->m_colorScale, marked);
    step(); // 2 s
    EXPECT_EQ(sprite->m_colorScale, Vec4(1, 1, 1, 1));
    for (int i = 0; i < 4; ++i)
        step(); // 3 s
    EXPECT_EQ(sprite->m_colorScale, Vec4(0.5f, 0.5f, 0.5f, 1));
    EXPECT_TRUE(game->m_nextLevel.empty());
    for (int i = 0; i < 3; ++i)
        step();
    const Vec4 before = sprite->m_colorScale;
    step(); // 4 s
    EXPECT_EQ(game->m_nextLevel, "/levels/startScreen");
    EXPECT_EQ(sprite->m_colorScale, before);
    game->m_nextLevel.clear();
    step();
    EXPECT_EQ(game->m_nextLevel, "/levels/startScreen");
}

namespace {

std::string at(float x, float y, const std::string& extra = "", const char* key = "transform")
{
    return std::string("<placement><") + key + "><translate>" + std::to_string(x) + ", " + std::to_string(y) +
           "</translate>" + extra + "</" + key + "></placement>";
}

// A child's place relative to its parent, applied when it starts.
std::string off(float x, float y, const std::string& extra = "")
{
    return at(x, y, extra, "childOffset");
}

// A ship at the origin with one gun, its spots and a reticle given; a target object "t".
std::string reticleLevel(const std::string& spots)
{
    return "<go name=\"ship\">" + at(0, 0) + "<gunManager/>" + spots + "<go name=\"gun\">" + at(0, 0) +
           "<gun/></go><go name=\"reticle\">" +
           off(-300, -300, "<rotate>0.7</rotate><scale>2, 3</scale>") +
           "<renderLayer/><swfSource/><swfRender/><shipReticle/></go></go><go name=\"t\">" + at(0, 0) + "</go>";
}

} // namespace

class ScreensTest : public UiTest {
protected:
static void aim(const char* target)
{
    componentOf<CoGunManager>(go("ship"))->m_target = target ? go(target) : nullptr;
}

static void place(const char* name, float x, float y)
{
    componentOf<CoPlacement>(go(name))->setTransform(makeTranslation(Vec2(x, y)));
}

static void expectAt(const char* name, float x, float y)
{
    const Mat3& m = componentOf<CoPlacement>(go(name))->m_transform;
    EXPECT_NEAR(m.m[6], x, 1e-3f) << name;
    EXPECT_NEAR(m.m[7], y, 1e-3f) << name;
    // Pure translation: the template's rotation and scale are gone.
    EXPECT_EQ(m.m[0], 1.0f);
    EXPECT_EQ(m.m[1], 0.0f);
    EXPECT_EQ(m.m[3], 0.0f);
    EXPECT_EQ(m.m[4], 1.0f);
}

static void think()
{
    g_currentEnv->m_woThinker->think(1.0f / 60);
}
};

TEST_F(ScreensTest, ReticleGlidesFromTheCaptainSpotAndRestartsAfterALostTarget)
{
    load(reticleLevel("<go name=\"captainSpot\">" + off(0, 100) + "</go><go name=\"fireSpot\">" + off(9, 9) + "</go>"));
    place("t", 1000, 100);
    think(); // no target yet: untouched
    EXPECT_NEAR(componentOf<CoPlacement>(go("ship/reticle"))->m_transform.m[6], -300, 1e-3f);
    aim("t");
    think();
    expectAt("ship/reticle", 50, 100);
    think();
    expectAt("ship/reticle", 97.5f, 100);

    // One think without a target, then the next target starts it from the ship again.
    aim(nullptr);
    think();
    expectAt("ship/reticle", 97.5f, 100);
    aim("t");
    think();
    expectAt("ship/reticle", 50, 100);

    // The last working gun lost: it stays where it is, and the target is let go.
    componentOf<CoGun>(go("ship/gun"))->m_disabled = true;
    think();
    think();
    expectAt("ship/reticle", 50, 100);
    EXPECT_FALSE(co<CoShipReticle>("ship/reticle")->m_following);
    EXPECT_FALSE(co<CoShipReticle>("ship/reticle")->m_target);
}

TEST_F(ScreensTest, ReticleStartsAtTheFireSpotAndLandsOnANearTarget)
{
    load(reticleLevel("<go name=\"fireSpot\">" + off(10, 0) + "</go>"));
    place("t", 25, 0);
    aim("t");
    think();
    expectAt("ship/reticle", 25, 0);
    // It follows the target as it moves.
    place("t", 40, 10);
    think();
    expectAt("ship/reticle", 40, 10);
}

// The reticle is seen only while it follows a target: not while the ship is built, not where it
// stopped when its target went (over the ground where a piece was), and not once the battle is
// decided, whatever its ship still aims at.
TEST_F(ScreensTest, ReticleShowsOnlyWhileItFollowsATargetAndGoesWhenTheBattleIsDecided)
{
    ErrorCapture errors;
    // The referee of the battle (this tree has no player progress, which it reports).
    load(reticleLevel("<go name=\"captainSpot\">" + off(0, 100) + "</go>") + "<go name=\"logic\"><levelLogic/></go>");
    auto* render = co<CoSwfRender>("ship/reticle");
    ASSERT_NE(render, nullptr);
    // Its template's tint stays whenever it is shown.
    const Vec4 tint(1.0f, 0.5f, 0.5f, 1.0f);
    render->m_colorScale = tint;
    co<CoShipReticle>("ship/reticle")->m_shownColor = tint;
    place("t", 1000, 100);
    auto alpha = [&] { return render->m_colorScale.m[3]; };
    think();
    EXPECT_EQ(alpha(), 0.0f) << "shown with nothing to aim at";
    aim("t");
    think();
    EXPECT_EQ(render->m_colorScale, tint);
    think();
    expectAt("ship/reticle", 97.5f, 100);
    // The target blown away: it stops, unseen.
    aim(nullptr);
    think();
    EXPECT_EQ(alpha(), 0.0f);
    expectAt("ship/reticle", 97.5f, 100);
    aim("t");
    think();
    EXPECT_EQ(render->m_colorScale, tint);
    // A side has lost: it goes, although its ship still has a target and a gun.
    co<CoLevelLogic>("logic")->m_battleOver = true;
    think();
    EXPECT_EQ(alpha(), 0.0f);
    EXPECT_FALSE(co<CoShipReticle>("ship/reticle")->m_following);
    think();
    EXPECT_EQ(alpha(), 0.0f);
    for (const std::string& m : errors.messages())
        if (m.find("no player progress") == std::string::npos)
            ADD_FAILURE() << m;
}

TEST_F(ScreensTest, ReticleOutsideAShipStaysPut)
{
    load("<go name=\"reticle\">" + at(5, 6) + "<shipReticle/></go>");
    think();
    EXPECT_EQ(componentOf<CoPlacement>(go("reticle"))->m_transform.m[6], 5.0f);
}

namespace {

// A box at (500, 300) in "ui" (content 200 x 100, margin 16 unless given) and its outline child.
std::string tutorialBox(const std::string& props = "")
{
    return "<go name=\"box\"><placement><transform><translate>500, 300</translate></transform><spaceName>ui"
           "</spaceName></placement><shapeSource/><tutorialBox>" +
           props + "</tutorialBox><go name=\"outline\"><placement><spaceName>ui</spaceName></placement>"
                   "<shapeSource/></go></go>";
}

std::string uiPoint(const std::string& name, float x, float y)
{
    return "<go name=\"" + name + "\"><placement><transform><translate>" + std::to_string(x) + ", " +
           std::to_string(y) + "</translate></transform><spaceName>ui</spaceName></placement></go>";
}

std::vector<Vec2> polyOf(GameObject* go, size_t index)
{
    auto* multi = dynamic_cast<ShapeMulti*>(componentOf<CoShapeSource>(go)->shape());
    if (!multi || index >= multi->m_children.size())
        return {};
    return static_cast<ShapeConvexPoly*>(multi->m_children[index].get())->m_vertices;
}

size_t polyCount(GameObject* go)
{
    auto* multi = dynamic_cast<ShapeMulti*>(componentOf<CoShapeSource>(go)->shape());
    return multi ? multi->m_children.size() : 0;
}

bool hasPoint(const std::vector<Vec2>& vs, Vec2 p)
{
    for (const Vec2& v : vs)
        if (length(v - p) < 1e-3f)
            return true;
    return false;
}

} // namespace

class TutorialBoxTest : public ScreensTest {
protected:
    // Loads the box with the objects given, fully open from its first think.
    CoTutorialBox* open(const std::string& others, const std::string& props = "")
    {
        load(tutorialBox(props) + others);
        CoTutorialBox* box = co<CoTutorialBox>("box");
        box->m_openTimeLeft = 0;
        return box;
    }
};

TEST_F(TutorialBoxTest, WithoutTargetsTheBoxIsItsRectangleAndTheOutlineIsGrownBy8)
{
    open("");
    think();
    ASSERT_EQ(polyCount(go("box")), 1u);
    std::vector<Vec2> rect = polyOf(go("box"), 0);
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_EQ(rect[0], Vec2(-16, -16));
    EXPECT_EQ(rect[2], Vec2(216, 116));
    ASSERT_EQ(polyCount(go("box/outline")), 1u);
    std::vector<Vec2> outline = polyOf(go("box/outline"), 0);
    for (const Vec2& v : outline)
        EXPECT_TRUE(hasPoint({Vec2(-24, -24), Vec2(224, -24), Vec2(224, 124), Vec2(-24, 124)}, v))
            << v.m[0] << ", " << v.m[1];
    for (Vec2 corner : {Vec2(-24, -24), Vec2(224, -24), Vec2(224, 124), Vec2(-24, 124)})
        EXPECT_TRUE(hasPoint(outline, corner)) << corner.m[0] << ", " << corner.m[1];
}

TEST_F(TutorialBoxTest, TrianglesPointAtTargetsAndTakeAtMost64OfTheSide)
{
    struct Case {
        const char* what;
        Vec2 target;   // in "ui"
        Vec2 tip, e0, e1; // in the box's frame
        std::string props = "";
    };
    const float u = -66.0f * 64 / 232, v = 166.0f * 64 / 232;
    const Case cases[] = {
        {"below, no picture: tip on the target", Vec2(550, 900), Vec2(50, 600), Vec2(50 + u, 116), Vec2(50 + v, 116)},
        {"a corner's diagonal: bottom side", Vec2(816, 516), Vec2(316, 216), Vec2(216 - 64, 116), Vec2(216, 116)},
        {"beside a short side: used whole", Vec2(900, 305), Vec2(400, 5), Vec2(36, -16), Vec2(36, 26),
         "<width>20</width><height>10</height>"},
        // Box centre (600, 350) within 2 units of the target: the tip is the midpoint.
        {"centre on the target", Vec2(601, 350), Vec2(100.5f, 50), Vec2(100.5f - 116.5f * 64 / 232, 50),
         Vec2(100.5f + 115.5f * 64 / 232, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoTutorialBox* box = open(uiPoint("t", c.target.m[0], c.target.m[1]), c.props);
        box->addTarget(go("t"));
        think();
        ASSERT_EQ(polyCount(go("box")), 2u);
        std::vector<Vec2> tri = polyOf(go("box"), 1);
        ASSERT_EQ(tri.size(), 3u);
        EXPECT_TRUE(hasPoint(tri, c.tip)) << tri[0].m[0] << ", " << tri[0].m[1];
        EXPECT_TRUE(hasPoint(tri, c.e0)) << tri[1].m[0] << ", " << tri[1].m[1];
        EXPECT_TRUE(hasPoint(tri, c.e1)) << tri[2].m[0] << ", " << tri[2].m[1];
        // Wound like the rectangle, so its outline grows outward.
        EXPECT_GE(cross(tri[1] - tri[0], tri[2] - tri[1]), 0.0f);
        EXPECT_EQ(polyCount(go("box/outline")), 2u);
        g_currentEnv->killAll();
        g_currentEnv = nullptr;
    }
}

TEST_F(TutorialBoxTest, OpensFromTheCornerAndAnchorsWithTheCurrentRectangle)
{
    load(tutorialBox() + uiPoint("topRight", 1920, 0));
    CoTutorialBox* box = co<CoTutorialBox>("box");
    auto topRight = [&] {
        const Mat3& m = componentOf<CoPlacement>(go("box"))->m_transform;
        return Vec2(m.m[6] + box->m_boxMax.m[0], m.m[7] + box->m_boxMin.m[1]);
    };
    box->anchorTo(go("topRight"), 1, -1, -200, 200);
    EXPECT_NEAR(topRight().m[0], 1720, 1e-3f);
    EXPECT_NEAR(topRight().m[1], 200, 1e-3f);
    think();
    const float first = 1 - std::pow((0.15f - 1.0f / 60) / 0.15f, 2.0f);
    EXPECT_NEAR(box->m_boxMax.m[0], 216 * first, 1e-3f);
    EXPECT_NEAR(first, 0.21f, 0.01f);
    box->anchorTo(go("topRight"), 1, -1, -200, 200);
    EXPECT_NEAR(topRight().m[0], 1720, 1e-3f);
    EXPECT_NEAR(topRight().m[1], 200, 1e-3f);
    for (int i = 0; i < 30; ++i)
        think();
    EXPECT_NEAR(box->m_boxMax.m[0] / 216, 0.988f, 1e-3f);
}

TEST_F(TutorialBoxTest, KilledTargetsDropOutAndTheBoxGoesWhenTheBuildIsOver)
{
    load(tutorialBox() + uiPoint("t", 900, 900) + "<go name=\"d\"><director/></go>");
    CoTutorialBox* box = co<CoTutorialBox>("box");
    box->addTarget(go("t"));
    box->addTarget(nullptr);
    think();
    EXPECT_EQ(polyCount(go("box")), 2u);
    go("t")->kill();
    think();
    EXPECT_EQ(polyCount(go("box")), 1u);
    EXPECT_EQ(box->m_targets.size(), 1u);
    co<CoDirector>("d")->m_buildOver = true;
    StrongPtr<GameObject> held(go("box"));
    think();
    EXPECT_TRUE(held->isDestroyed());
}

TEST_F(TutorialBoxTest, WithoutAnOutlineChildOnlyTheBoxIsShaped)
{
    load("<go name=\"box\"><placement><spaceName>ui</spaceName></placement><shapeSource/><tutorialBox/></go>");
    think();
    EXPECT_EQ(polyCount(go("box")), 1u);
}

TEST_F(ScreensTest, OptionsMenuWiresItsWidgetsAndScrollsTheCredits)
{
    using uitest::target;
    StrongPtr<Config> previousConfig = g_config;
    g_config = new Config("/config/config.xml");
    const bool previousMuted = sfxMuted();
    sfxMuted() = true;
    tree.put("proj/bin/data/objects/templs/ui/credits/credits.xml",
             "<gos><go name=\"credits\"><focusGroup/><go name=\"text\"><placement/></go></go></gos>");
    load(uitest::screen("menu",
                        target("checkBoxMuteSound", 100, 100, "<uiButton/><uiCheckBox/>") +
                            target("buttonExitLevel", 300, 100, "<uiButton/>") +
                            target("buttonQuit", 500, 100, "<uiButton/>") +
                            target("buttonCredits", 700, 100, "<uiButton/>") +
                            target("buttonClose", 900, 100, "<uiButton/>"),
                        "<optionsMenu/>"));
    frame(Vec2(1500, 900));
    // No ship builder here: no way out of the level.
    EXPECT_FALSE(go("menu/buttonExitLevel")->m_active);
    auto* mute = co<CoUiCheckBox>("menu/checkBoxMuteSound");
    EXPECT_TRUE(mute->m_checked);
    mute->toggle();
    EXPECT_FALSE(sfxMuted());
    EXPECT_EQ(g_config->getString("sound.sfxOn", ""), "true");

    auto fire = [](const std::string& path) { StrongPtr<GoEventT<void()>>(co<CoUiButton>(path)->m_pressEvent)->fire(); };
    auto textY = [] { return componentOf<CoPlacement>(go("menu/credits/text"))->m_transform.m[7]; };
    auto menu = co<CoOptionsMenu>("menu");
    fire("menu/buttonCredits");
    ASSERT_NE(go("menu/credits"), nullptr);
    for (int i = 0; i < 40; ++i) // 10 s
        g_currentEnv->m_woThinker->think(0.25f);
    EXPECT_NEAR(textY(), 250, 1e-3f);
    for (int i = 0; i < 80; ++i) // 30 s
        g_currentEnv->m_woThinker->think(0.25f);
    EXPECT_NEAR(textY(), -1450, 1e-3f);
    StrongPtr<GameObject> credits = menu->m_credits;
    for (int i = 0; i < 23; ++i)
        g_currentEnv->m_woThinker->think(0.25f);
    EXPECT_FALSE(credits->isDestroyed());
    g_currentEnv->m_woThinker->think(0.25f); // 36 s
    EXPECT_TRUE(credits->isDestroyed());

    // A click with the credits open closes them; the menu stays.
    fire("menu/buttonCredits");
    credits = menu->m_credits;
    frame(Vec2(1500, 900));
    press();
    frame(Vec2(1500, 900));
    release();
    frame(Vec2(1500, 900));
    EXPECT_TRUE(credits->isDestroyed());
    EXPECT_FALSE(go("menu")->isDestroyed());

    {
        // The game says why it ends.
        LogRecorder log("optionsMenu");
        fire("menu/buttonQuit");
        EXPECT_TRUE(quitRequested);
        EXPECT_TRUE(log.contains("optionsMenu: quit: the game ends"));
        quitRequested = false;
    }

    fire("menu/buttonCredits");
    credits = menu->m_credits;
    StrongPtr<GameObject> held(go("menu"));
    fire("menu/buttonClose");
    EXPECT_TRUE(held->isDestroyed());
    EXPECT_TRUE(credits->isDestroyed());
    sfxMuted() = previousMuted;
    g_config = previousConfig;
}

TEST_F(ScreensTest, OptionsMenuEscapeClosesTheCreditsFirstAndExitAsksForTheLevelSelect)
{
    using uitest::target;
    // The menu reads the sound settings as it starts.
    StrongPtr<Config> previousConfig = g_config;
    g_config = new Config("/config/config.xml");
    ErrorCapture errors;
    tree.put("proj/bin/data/objects/templs/ui/credits/credits.xml",
             "<gos><go name=\"credits\"><focusGroup/><go name=\"text\"><placement/></go></go></gos>");
    // Its template names the close box as what Esc takes, as the game's does.
    load(uitest::box("menu",
                     "<optionsMenu/>" + target("buttonExitLevel", 300, 100, "<uiButton/>") +
                         target("buttonCredits", 700, 100, "<uiButton/>") + target("buttonClose", 900, 100, "<uiButton/>"),
                     "buttonClose", "buttonClose"));
    frame(Vec2(1500, 900));
    // The missing widgets are reported and their wiring skipped; the present ones still work.
    EXPECT_TRUE(errors.contains("Requested missing child checkBoxMuteSound"));
    EXPECT_TRUE(errors.contains("Requested missing child buttonQuit"));
    auto fire = [](const std::string& path) { StrongPtr<GoEventT<void()>>(co<CoUiButton>(path)->m_pressEvent)->fire(); };
    fire("menu/buttonExitLevel");
    EXPECT_EQ(CoGame::find(g_currentEnv.get())->m_nextLevel, "/levels/levelSelectMenu");

    // Escape ("cutsceneSkip" and "buildStartMenu") with the credits open closes only them.
    fire("menu/buttonCredits");
    StrongPtr<GameObject> credits = co<CoOptionsMenu>("menu")->m_credits;
    StrongPtr<GameObject> menu(go("menu"));
    auto escape = [] {
        onKeyDown(27);
        frame(Vec2(1500, 900));
        onKeyUp(27);
        frame(Vec2(1500, 900));
    };
    LogRecorder ui("ui");
    escape();
    EXPECT_TRUE(credits->isDestroyed());
    EXPECT_FALSE(menu->isDestroyed());
    // With nothing over it, the menu goes: its close box taken, once.
    escape();
    EXPECT_TRUE(menu->isDestroyed());
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"/levels/ui/menu: buttonClose taken by cancel", "/levels/ui/menu closed"}));
    g_config = previousConfig;
}

TEST_F(ScreensTest, OptionsMenuFullScreenBoxShowsAndWritesTheSetting)
{
    using uitest::target;
    StrongPtr<Config> previousConfig = g_config;
    g_config = new Config("/config/config.xml");
    g_config->setBool("fullScreen", true);
    load(uitest::screen("menu", target("checkBoxFullscreen", 100, 100, "<uiButton/><uiCheckBox/>"), "<optionsMenu/>"));
    frame(Vec2(1500, 900));
    auto* box = co<CoUiCheckBox>("menu/checkBoxFullscreen");
    EXPECT_TRUE(box->m_checked);
    box->toggle();
    EXPECT_EQ(g_config->getString("fullScreen", ""), "false");
    box->toggle();
    EXPECT_EQ(g_config->getString("fullScreen", ""), "true");
    g_config = previousConfig;
}
