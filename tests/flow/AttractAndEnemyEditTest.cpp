// The attract battles, the builder's delete and enemy-edit tools, enemy ship editing and the
// developer keys of the game-flow step, over fixture battle levels whose keys are the four attract
// names. Keys and the mouse are synthetic: Enter and mouse button 1 are "buildSelect", Ctrl is
// "buildModDelete", F8 "cheatRealLevelSelect", F9 "restartLevel", F11 "buildModEnemyEdit".
#include "GameLevels.h"
#include "ship/ShipLevel.h"

#include "builder/CoShipBuilder.h"
#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "flow/CoCamera.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelLogic.h"
#include "flow/StateBattleIntro.h"
#include "physical/CoShapeSource.h"
#include "physical/SimulationPass.h"
#include "physical/WoPhysical.h"
#include "platform/LoopRequests.h"
#include "platform/Sound.h"
#include "render/WoGraphical.h"
#include "ship/CoShip.h"
#include "ship/CoTeamOwned.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "support/SoundSpy.h"

#include <filesystem>
#include <optional>

namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kEnter = 13;
constexpr int kCtrl = 306;
constexpr int kF8 = 289;
constexpr int kF9 = 290;
constexpr int kF11 = 292;

std::string box(float h)
{
    auto s = [](float v) { return std::to_string(v); };
    return "<shape><convexPoly><vertices><entry>" + s(-h) + ", " + s(-h) + "</entry><entry>" + s(h) + ", " + s(-h) +
           "</entry><entry>" + s(h) + ", " + s(h) + "</entry><entry>" + s(-h) + ", " + s(h) +
           "</entry></vertices></convexPoly></shape>";
}

// A 40 x 40 piece the builder can pick by its shape, a weld and its joint.
const std::string kParts =
    "<go name=\"block\"><placement/><shapeSource><density>2</density>" + box(20) +
    "</shapeSource><body><collideBelong><entry>shipPhysical</entry></collideBelong></body><renderLayer/>"
    "<builderSaveable/><piece/><builderSelectable/><shapeRenderFill/></go>"
    "<go name=\"weldJoint\"><placement/><weldJoint/></go>"
    "<go name=\"weld\"><placement/><builderSaveable/><renderLayer/><transformAttach/>"
    "<weld><jointTempl>/templs/ts/weldJoint</jointTempl></weld></go>";

// A root with a piece welded on its left (in the ship's own frame).
std::string hull()
{
    return shipTest::part("root", "block", 0, 0) + shipTest::part("left", "block", -40, 0) +
           shipTest::weldOf("weld2", "weld", -20, 0, {"root", "left"});
}

std::string ship(const std::string& name, int team, const std::string& placement, const std::string& extra = "")
{
    return "<go name=\"" + name + "\"" + extra + ">" + placement + "<ship/><teamOwned><teamId>" + std::to_string(team) +
           "</teamId></teamOwned><resourceManager/><filterGroupFamily><filterGroup>" + std::to_string(-5 - team) +
           "</filterGroup></filterGroupFamily>" + hull() + "</go>";
}

std::string at(float x, float y, bool mirror = false)
{
    return "<placement><transform>" + translate(x, y) + (mirror ? "<xmirror/>" : "") + "</transform></placement>";
}

// Pieces are picked by their shapes, as their art would pick them.
const bool kPickByShape = [] {
    WoGraphical::pickTests().push_back([](GameObject* o, const Vec2& p) {
        auto* s = componentOf<CoShapeSource>(o);
        return s && o->hasComponent("builderSelectable") && s->containsPoint(p);
    });
    return true;
}();

// Where the pieces are: the player's ship at (700, -100), the enemy's at (1500, -100) mirrored.
const Vec2 kOwnRoot(700, -100);
const Vec2 kOwnLeft(660, -100);
const Vec2 kEnemyRoot(1500, -100);
const Vec2 kEnemyLeft(1540, -100);
const Vec2 kNothing(1100, -600);
const std::string kEnemyTempl = "/templs/enemies/raft";

// What the game object said about the attract mode to a level's start hook and to its thinks.
struct AttractSeen {
    bool atStart = true;
    bool atThink = false;
    int thinks = 0;
};
AttractSeen& attractSeen()
{
    static AttractSeen seen;
    return seen;
}

} // namespace

class CoAttractProbe : public Component {
    HV_COMPONENT(CoAttractProbe)
public:
    void start(int) override
    {
        CoGame* game = CoGame::find(env());
        attractSeen().atStart = game && game->m_attractMode;
        registerThinker(0);
    }
    void think(float) override
    {
        CoGame* game = CoGame::find(env());
        attractSeen().atThink = game && game->m_attractMode;
        ++attractSeen().thinks;
    }
};
using CoTemplCoAttractProbe = CoTemplOf<CoAttractProbe>;
HV_DEFINE_COMPONENT(CoAttractProbe) {}

// Four battle levels keyed "laserBoss", "mirvMan", "bigFish" and "iceGun", each with a director,
// camera and level logic, the enemy ship "enemyShip000" made from kEnemyTempl, and the player's
// ship from its "playerShip" folder; the attract ships; a ship builder with its tools.
class AttractAndEnemyEditTest : public GameLevelsTest {
protected:
    AttractAndEnemyEditTest()
    {
        using namespace gamelevels;
        (void)kPickByShape;
        tree.templ("templs/ts/parts.xml", kParts);
        tree.templ("templs/enemies/enemies.xml", ship("raft", 1, "<placement/>"));
        tree.templ("templs/levelInfos/levelInfos.xml", "<go name=\"stub\"/>" + levelInfo("1-1", "Laser Boss") +
                                                            levelInfo("1-2", "Mirv Man") + levelInfo("1-3", "Big Fish") +
                                                            levelInfo("1-4", "Ice Gun"));
        for (const char* name : kLevels) {
            level(name, "");
            tree.put(shipSource(name), "<gos>" + ship("ship", 0, at(700, -100)) + "</gos>");
        }
        for (const char* key : {"laserBoss", "mirvMan", "bigFish", "iceGun"})
            tree.templ(std::string("templs/attractShips/levelShip_") + key + "/ship.xml",
                       ship("ship", 0, at(700, -100)));
        tree.templ("templs/builder/builder.xml",
                   "<go name=\"shipBuilder\"><placement><spaceName>ui</spaceName></placement><shipBuilder/>"
                   "<go name=\"hud\"><placement/><focusGroup/><uiDispatch/>"
                   "<go name=\"buildSpace\"><placement/><renderLayer/><shapeSource>" +
                       box(100000) +
                       "</shapeSource><uiTarget/></go><go name=\"infoBox\"><placement/></go></go></go>");
        tree.templ("templs/builder/tools/tools.xml",
                   "<go name=\"grab\"><placement/><builderTool/></go>"
                   "<go name=\"delete\"><placement/><builderTool/><builderToolDelete/></go>"
                   "<go name=\"enemyEdit\"><placement/><builderTool/><builderToolEnemyEdit/></go>");
        tree.templ("templs/ui/gameHud/hud.xml",
                   "<go name=\"hud\"><placement><spaceName>ui</spaceName></placement><focusGroup/><uiDispatch/>"
                   "<go name=\"buttonStopBattle\"><placement><childOffset>" + translate(1700, 100) +
                       "</childOffset></placement><shapeSource><shape><circle><radius>50</radius></circle></shape>"
                       "</shapeSource><uiTarget/><uiButton/></go>"
                       "<go name=\"buttonFastForward\"><placement/><shapeSource><shape><circle><radius>1</radius>"
                       "</circle></shape></shapeSource><uiTarget/><uiButton/></go></go>");
        tree.templ("levels/startScreen/startScreen.xml", "<go name=\"startScreen\"/>");
        initSound();
        g_skipIntro = false;
        enemyEditShipName.clear();
    }
    ~AttractAndEnemyEditTest() override
    {
        for (int key : {kEnter, kCtrl, kF8, kF9, kF11})
            onKeyUp(key);
        onMouseUp(1);
        g_skipIntro = false;
        g_fastForwardGo = nullptr;
        enemyEditShipName.clear();
    }

    // Big Fish takes the folder GameLevelsTest made for it.
    static constexpr const char* kLevels[] = {"01_laserBoss", "04_mirvMan", "02_bigFish", "05_iceGun"};

    // The level's own objects, the enemy ship and whatever extra holds.
    void level(const std::string& dir, const std::string& extra)
    {
        tree.templ(gamelevels::kWorld + dir + "/level/level.xml",
                   "<go name=\"director\"><director/></go><go name=\"camera\"><placement/><camera/></go>"
                   "<go name=\"levelLogic\"><levelLogic/></go>"
                   "<go name=\"enemyShip000\" templs=\"" + kEnemyTempl + "\">" + at(1500, -100, true) + "</go>" + extra);
    }
    // Starts the level at that index as the level select does, and loads it.
    void start(int index)
    {
        load();
        game()->startLevel(index, true);
        CoGame::tick();
    }
    // Big Fish's level, straight in the builder.
    void toBuild()
    {
        g_skipIntro = true;
        start(2);
        // The builder made by the first think finds the ship in its own first think.
        frame();
        frame();
        ASSERT_EQ(state(), "build");
        ASSERT_NE(builder(), nullptr);
        ASSERT_NE(builder()->m_ship, nullptr);
    }

    static CoDirector* director() { return CoDirector::find(g_currentEnv.get()); }
    static std::string state()
    {
        CoDirector* d = director();
        return d && d->m_state ? d->m_state->name() : "-";
    }
    static CoShipBuilder* builder() { return CoShipBuilder::find(g_currentEnv.get()); }
    static std::string toolName()
    {
        CoShipBuilder* b = builder();
        return b && b->m_tool ? b->m_tool->templName() : "-";
    }
    static std::string activeLevel()
    {
        EnvDir* dir = g_currentEnv->getEnvDir("/activeLevel");
        TemplDir* templs = dir ? dir->templDir() : nullptr;
        std::string path = templs ? templs->m_relPath : "-";
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        return path.empty() || path[0] != '/' ? path : path.substr(1);
    }
    // The live ships of the level by team.
    static GameObject* shipOf(int team)
    {
        for (const StrongPtr<GameObject>& go : g_currentEnv->gosWithComponent("ship"))
            if (go && !go->isDestroyed() && CoTeamOwned::teamOf(go.get()) == team)
                return go.get();
        return nullptr;
    }
    // The pointer in the "ui" world that lies on the level point p.
    static Vec2 pointerOn(const Vec2& p)
    {
        WoGraphical* ui = g_currentEnv->getWoGraphical("ui");
        WoGraphical* world = g_currentEnv->getWoGraphical("default");
        return (p - world->m_center) * (world->m_zoom / ui->m_zoom) + ui->m_center;
    }
    // One frame: input poll (queued action calls run), the pointer (on a level point, or else on a
    // point of the "ui" world), one simulation pass.
    static void frame(std::optional<Vec2> levelPoint = std::nullopt, Vec2 uiPoint = Vec2(0, 0))
    {
        pollInput();
        mousePosition = levelPoint ? pointerOn(*levelPoint) : uiPoint;
        simulationPass(*g_currentEnv, kDt);
    }
    // Rests the pointer on p, then presses and releases it there (or released at another point).
    static void click(const Vec2& p, std::optional<Vec2> releaseAt = std::nullopt)
    {
        frame(p);
        frame(p);
        onMouseDown(1);
        frame(p);
        frame(releaseAt ? *releaseAt : p);
        onMouseUp(1);
        frame(releaseAt ? *releaseAt : p);
    }
    static void key(int code, bool down)
    {
        if (down)
            onKeyDown(code);
        else
            onKeyUp(code);
        frame();
    }
    // Runs frames until the level logic has a level request (at most max frames); false when none came.
    static bool untilRequest(int max = 400)
    {
        for (int i = 0; i < max; ++i) {
            if (!game()->m_nextLevel.empty())
                return true;
            frame();
        }
        return !game()->m_nextLevel.empty();
    }

    ErrorCapture errors;
};

TEST_F(AttractAndEnemyEditTest, FourAttractBattlesInOrderThenTheStartScreen)
{
    SoundSpy sounds({"battleWon", "battleLost"});
    load("/levels/startScreen");
    game()->nextAttractShip();
    const char* keys[] = {"laserBoss", "mirvMan", "bigFish", "iceGun"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(game()->m_nextParams["/playerShip"], std::string("/templs/attractShips/levelShip_") + keys[i]);
        CoGame::tick();
        Env* env = g_currentEnv.get();
        EXPECT_EQ(activeLevel(), gamelevels::kWorld + kLevels[i] + "/level");
        EXPECT_TRUE(game()->m_attractMode);
        EXPECT_EQ(game()->m_attractIndex, i + 1);
        // The player's ship is the attract ship.
        GameObject* own = shipOf(0);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->templ()->fullName(), std::string("/templs/attractShips/levelShip_") + keys[i] + "/ship");

        // No builder, no HUD: the battle intro at once, the battle one second later.
        frame();
        EXPECT_EQ(state(), "battleIntro");
        EXPECT_TRUE(CoDirector::isBuildOver(env));
        EXPECT_FALSE(CoDirector::isBattleRunning(env));
        EXPECT_EQ(env->findGoWithComponent("shipBuilder"), nullptr);
        CoLevelLogic* logic = CoLevelLogic::find(env);
        EXPECT_EQ(logic->m_battleHud, nullptr);
        for (int f = 0; f < 70; ++f)
            frame();
        EXPECT_EQ(state(), "battle");
        EXPECT_TRUE(CoDirector::isBattleRunning(env));

        // The level logic decides the battle and hands over; nothing is marked or recorded.
        logic->onVictoryPieceDeath(shipOf(1)->findChild("root"));
        ASSERT_TRUE(untilRequest());
        EXPECT_FALSE(progress()->isLevelStarted(keys[i]));
        EXPECT_FALSE(progress()->isLevelBeaten(keys[i]));
    }
    EXPECT_EQ(sounds.m_played.size(), 0u);
    EXPECT_EQ(game()->m_nextLevel, "/levels/startScreen");
    CoGame::tick();
    EXPECT_EQ(activeLevel(), "levels/startScreen");
    EXPECT_FALSE(game()->m_attractMode);

    // Once the count is at four, a call starts no battle.
    game()->m_attractIndex = 4;
    game()->m_attractMode = true;
    game()->nextAttractShip();
    EXPECT_EQ(game()->m_nextLevel, "/levels/startScreen");
    EXPECT_FALSE(game()->m_attractMode);
}

TEST_F(AttractAndEnemyEditTest, StartHooksSeeNoAttractModeThinksDo)
{
    tree.templ(gamelevels::kWorld + "01_laserBoss/level/probe.xml", "<go name=\"probe\"><attractProbe/></go>");
    attractSeen() = AttractSeen();
    load("/levels/startScreen");
    game()->nextAttractShip();
    CoGame::tick();
    EXPECT_FALSE(attractSeen().atStart);
    frame();
    EXPECT_EQ(attractSeen().thinks, 1);
    EXPECT_TRUE(attractSeen().atThink);
}

TEST_F(AttractAndEnemyEditTest, EnterDuringAnAttractBattleReturnsToTheStartScreenAndResetsTheCount)
{
    for (int battle = 1; battle <= 2; ++battle) {
        SCOPED_TRACE(battle);
        load("/levels/startScreen");
        game()->nextAttractShip();
        for (int i = 1; i < battle; ++i) {
            CoGame::tick();
            game()->nextAttractShip();
        }
        CoGame::tick();
        ASSERT_TRUE(game()->m_attractMode);
        for (int f = 0; f < 80; ++f)
            frame();
        key(kEnter, true);
        key(kEnter, false);
        EXPECT_EQ(game()->m_nextLevel, "/levels/startScreen");
        EXPECT_EQ(game()->m_attractIndex, 0);
        CoGame::tick();
        EXPECT_EQ(activeLevel(), "levels/startScreen");
        EXPECT_FALSE(game()->m_attractMode);
        // The next run begins with the first ship again.
        game()->nextAttractShip();
        EXPECT_EQ(game()->m_nextParams["/playerShip"], "/templs/attractShips/levelShip_laserBoss");
    }
}

TEST_F(AttractAndEnemyEditTest, AnAttractNameWithoutALevelRequestsTheEmptyLevel)
{
    tree.templ("templs/levelInfos/levelInfos.xml", "<go name=\"stub\"/>" + gamelevels::levelInfo("1-1", "Mirv Man"));
    load("/levels/startScreen");
    game()->nextAttractShip();
    EXPECT_EQ(game()->m_nextLevel, "/level");
    CoGame::tick();
    EXPECT_TRUE(game()->m_attractMode);
    EXPECT_EQ(game()->m_attractIndex, 1);
}

TEST_F(AttractAndEnemyEditTest, DeleteToolRemovesOwnPiecesOnly)
{
    toBuild();
    SoundSpy sounds({"pieceDelete"});
    key(kCtrl, true);
    EXPECT_EQ(toolName(), "delete");
    GameObject* own = shipOf(0);
    GameObject* enemy = shipOf(1);
    const struct {
        const char* name;
        Vec2 press;
        std::optional<Vec2> release;
    } nothing[] = {
        {"the root", kOwnRoot, std::nullopt},
        {"an enemy piece", kEnemyLeft, std::nullopt},
        {"empty space", kNothing, std::nullopt},
        {"a release over a piece", kNothing, kOwnLeft},
    };
    for (const auto& c : nothing) {
        SCOPED_TRACE(c.name);
        click(c.press, c.release);
        EXPECT_EQ(sounds.m_played.size(), 0u);
        EXPECT_FALSE(own->findChild("root")->isDestroyed());
        EXPECT_FALSE(own->findChild("left")->isDestroyed());
        EXPECT_FALSE(enemy->findChild("left")->isDestroyed());
    }

    StrongPtr<GameObject> left(own->findChild("left"));
    click(kOwnLeft);
    EXPECT_EQ(sounds.count("pieceDelete"), 1);
    EXPECT_TRUE(left->isDestroyed());
    EXPECT_EQ(own->templ()->m_childrenByName.count("left"), 0u);
    EXPECT_EQ(builder()->m_hovered, nullptr);
    // Saved: the copy's file has lost the piece and its weld.
    frame();
    const std::string saved = tree.get(shipCopy("bigFish") + "/ship.xml");
    EXPECT_EQ(saved.find("name=\"left\""), std::string::npos);
    EXPECT_EQ(saved.find("name=\"weld2\""), std::string::npos);
    EXPECT_NE(saved.find("name=\"root\""), std::string::npos);

    key(kCtrl, false);
    EXPECT_EQ(toolName(), "grab");
}

TEST_F(AttractAndEnemyEditTest, EnemyEditToolRestartsTheLevelOnTheEnemyShip)
{
    toBuild();
    LogRecorder log("builderCheat");
    key(kF11, true);
    EXPECT_EQ(toolName(), "enemyEdit");
    EXPECT_TRUE(log.contains("builderCheat: Select enemy to edit"));

    // Own pieces, empty space and a release do nothing.
    for (const Vec2& p : {kOwnLeft, kOwnRoot, kNothing})
        click(p);
    click(kNothing, kEnemyLeft);
    EXPECT_EQ(game()->m_nextLevel, "");
    EXPECT_EQ(enemyEditShipName, "");

    GameObject* enemy = shipOf(1);
    const Mat3 where = enemy->getPlacement()->parallaxedTransform();
    click(kEnemyLeft);
    EXPECT_TRUE(log.contains("builderCheat: editShip=" + kEnemyTempl));
    EXPECT_EQ(enemyEditShipName, kEnemyTempl);
    EXPECT_EQ(game()->m_nextLevel, levelPath("02_bigFish") + "/level");
    key(kF11, false);

    CoGame::tick();
    frame();
    Env* env = g_currentEnv.get();
    EXPECT_EQ(state(), "enemyBuild");
    EXPECT_TRUE(CoDirector::isEnemyEditMode(env));
    EXPECT_FALSE(env->woPhysical()->m_active);
    // The level's enemy ship is now the named template itself, where the old one was.
    int enemies = 0;
    for (const StrongPtr<GameObject>& go : env->gosWithComponent("ship"))
        enemies += !go->isDestroyed() && CoTeamOwned::teamOf(go.get()) == 1;
    EXPECT_EQ(enemies, 1);
    GameObject* edited = shipOf(1);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->templ(), env->findTempl(kEnemyTempl));
    EXPECT_EQ(edited->getPlacement()->parallaxedTransform(), where);
    ASSERT_NE(builder(), nullptr);
    EXPECT_EQ(builder()->m_ship.get(), edited);
    EXPECT_EQ(toolName(), "grab");
    CoCamera* camera = CoCamera::find(env);
    const Rect bounds = componentOf<CoShip>(edited)->getBounds();
    EXPECT_EQ(camera->m_mode, 0);
    EXPECT_NEAR(camera->m_target.center().m[0], (bounds.x0 + bounds.x1) / 2, 0.01f);
    EXPECT_NEAR(camera->m_target.center().m[1], (bounds.y0 + bounds.y1) / 2, 0.01f);
    EXPECT_NEAR(camera->m_target.width(), camera->m_viewSize.m[0] / 0.5f, 0.01f);
    EXPECT_TRUE(camera->m_showIndicators);
}

TEST_F(AttractAndEnemyEditTest, DeletingFromAnEditedEnemyShipSavesItsOwnTemplate)
{
    enemyEditShipName = kEnemyTempl;
    start(2);
    frame();
    ASSERT_EQ(state(), "enemyBuild");
    SoundSpy sounds({"pieceDelete"});
    key(kCtrl, true);
    click(kEnemyLeft);
    EXPECT_EQ(sounds.count("pieceDelete"), 1);
    frame();
    const std::string saved = tree.get("proj/bin/data/objects/templs/enemies/enemies.xml");
    EXPECT_EQ(saved.find("name=\"left\""), std::string::npos);
    EXPECT_NE(saved.find("name=\"root\""), std::string::npos);
    // The player's own ship is not the one edited.
    EXPECT_NE(tree.get(shipCopy("bigFish") + "/ship.xml").find("name=\"left\""), std::string::npos);

    // A save that cannot be written (a folder stands where the file was) is reported.
    const std::filesystem::path file = std::filesystem::path(tree.dir()) / "proj/bin/data/objects/templs/enemies/enemies.xml";
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    errors.clear();
    componentOf<CoShip>(shipOf(1))->saveTempl();
    EXPECT_TRUE(errors.contains("enemies.xml"));
}

TEST_F(AttractAndEnemyEditTest, StopAndRetryEnterEnemyEditingAgain)
{
    enemyEditShipName = kEnemyTempl;
    start(2);
    frame();
    ASSERT_EQ(state(), "enemyBuild");
    CoDirector::changeState(g_currentEnv.get(), "battleIntro");
    EXPECT_EQ(state(), "battleIntro");
    EXPECT_TRUE(g_currentEnv->woPhysical()->m_active);

    StateBattleIntro::stopBattle(g_currentEnv.get());
    CoGame::tick();
    frame();
    EXPECT_EQ(state(), "enemyBuild");

    CoLevelLogic::find(g_currentEnv.get())->retryLevel();
    CoGame::tick();
    frame();
    EXPECT_EQ(state(), "enemyBuild");
    EXPECT_EQ(builder()->m_ship.get(), shipOf(1));
}

TEST_F(AttractAndEnemyEditTest, AnEnemyShipMissingFromTheLevelIsReportedAndNothingIsEdited)
{
    enemyEditShipName = "/templs/enemies/none";
    start(2);
    frame();
    EXPECT_EQ(state(), "enemyBuild");
    EXPECT_TRUE(errors.contains("editShip"));
    ASSERT_NE(shipOf(1), nullptr);
    EXPECT_EQ(shipOf(1)->templName(), "enemyShip000");
    EXPECT_EQ(g_currentEnv->findGoWithComponent("shipBuilder"), nullptr);
}

TEST_F(AttractAndEnemyEditTest, EnemyEditToolLogsOtherTeamsOutsideAShipOrWithoutATemplate)
{
    // A loose piece of team 1 at (1100, 200) and a ship of team 2 written out in the level at
    // (1100, 400), with no parent template.
    level("02_bigFish", "<go name=\"loose\" templs=\"/templs/ts/block\">" + at(1100, 200) +
                            "<teamOwned><teamId>1</teamId></teamOwned></go>" + ship("inline", 2, at(1100, 400)));
    toBuild();
    LogRecorder log("builderCheat");
    key(kF11, true);
    click(Vec2(1100, 200));
    click(Vec2(1100, 400));
    EXPECT_TRUE(log.contains("builderCheat: loose is in no ship: nothing to edit"));
    EXPECT_TRUE(log.contains("builderCheat: ship inline names no template to edit"));
    EXPECT_EQ(game()->m_nextLevel, "");
    EXPECT_EQ(enemyEditShipName, "");
}

TEST_F(AttractAndEnemyEditTest, F9WinsTheBattleOnceWithFixedFigures)
{
    SoundSpy sounds({"battleWon"});
    LogRecorder log("levelLogic");
    toBuild();
    CoDirector::changeState(g_currentEnv.get(), "battleIntro");
    for (int f = 0; f < 70; ++f)
        frame();
    ASSERT_EQ(state(), "battle");
    onKeyDown(kF9);
    for (int f = 0; f < 5; ++f) {
        pollInput();
        CoGame::tick();
        simulationPass(*g_currentEnv, kDt);
    }
    CoLevelLogic* logic = CoLevelLogic::find(g_currentEnv.get());
    EXPECT_TRUE(logic->m_battleOver);
    EXPECT_EQ(logic->m_loserTeam, 1);
    EXPECT_EQ(logic->m_materialUsed, 8000);
    EXPECT_EQ(logic->m_gunsUsed, 40);
    EXPECT_EQ(sounds.count("battleWon"), 1);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(progress()->isLevelBeaten("bigFish"));
}

TEST_F(AttractAndEnemyEditTest, F9OutsideABattleLevelDoesNothing)
{
    load("/levels/startScreen");
    onKeyDown(kF9);
    pollInput();
    CoGame::tick();
    EXPECT_EQ(game()->m_nextLevel, "");
    EXPECT_TRUE(errors.messages().empty());
}

TEST_F(AttractAndEnemyEditTest, F8RequestsTheLevelSelectOnEveryFrameWhileHeld)
{
    // A first visit goes through the opening cutscene.
    load("/levels/startScreen");
    onKeyDown(kF8);
    pollInput();
    CoGame::tick();
    EXPECT_EQ(game()->m_nextLevel, "/levels/cutscenes/base");

    load();
    progress()->m_startedLevels = {"laserBoss"};
    progress()->save();
    int levelSelects = 0;
    for (int f = 0; f < 3; ++f) {
        pollInput();
        CoGame::tick();
        levelSelects += activeLevel() == "levels/levelSelectMenu";
    }
    EXPECT_EQ(levelSelects, 2);
    EXPECT_EQ(game()->m_nextLevel, "/levels/levelSelectMenu");
    onKeyUp(kF8);
    pollInput();
    CoGame::tick();
    CoGame::tick();
    EXPECT_EQ(activeLevel(), "levels/levelSelectMenu");
    EXPECT_EQ(game()->m_nextLevel, "");
}
