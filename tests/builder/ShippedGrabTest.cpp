// The shipped grab tool over the shipped player ships, built as a first start does: the ships'
// joints are where the rivet search puts them, a piece moved away and back is riveted again, and
// the rebuilt ship, saved and loaded with the level again, holds together once the battle starts.
#include "builder/BuilderOverlapChecks.h"
#include "builder/CoBuilderToolGrab.h"
#include "builder/CoShipBuilder.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/WoThinker.h"
#include "flow/CoCutscene.h"
#include "flow/CoDirector.h"
#include "flow/CoGame.h"
#include "physical/SimulationPass.h"
#include "physical/WoPhysical.h"
#include "platform/Cursor.h"
#include "platform/Input.h"
#include "platform/Sound.h"
#include "platform/Window.h"
#include "render/WoGraphical.h"
#include "ship/CoShip.h"
#include "ship/CoWeld.h"

#include "support/DirectorPhases.h"
#include "support/PlayerInput.h"
#include "support/ShippedGameTest.h"
#include "support/SoundSpy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {
constexpr float kDt = 1.0f / 60;

// A joint by what it holds: the names of its pieces and whether it is a motor.
struct Joint {
    std::set<std::string> pieces;
    bool motor;
    bool operator<(const Joint& o) const { return pieces != o.pieces ? pieces < o.pieces : motor < o.motor; }
    bool operator==(const Joint& o) const { return pieces == o.pieces && motor == o.motor; }
};

std::string describe(const std::vector<Joint>& joints)
{
    std::string out;
    for (const Joint& j : joints) {
        out += j.motor ? "motor(" : "weld(";
        for (const std::string& p : j.pieces)
            out += p + " ";
        out += ") ";
    }
    return out;
}

class ShippedGrabTest : public ShippedGameTest {
protected:
    // Shown: the pointer is the display's, and the game reads it as a player's.
    static void SetUpTestSuite() { startShippedGame(true); }
    ~ShippedGrabTest() override
    {
        onMouseUp(1);
        pollInput();
    }
    // The director's own build state: it makes the shipped builder, which finds the ship.
    static CoShipBuilder* build()
    {
        CoDirector* director = CoDirector::find(g_currentEnv.get());
        if (!director || !director->setStateByName("build"))
            return nullptr;
        GameObject* go = g_currentEnv->findGoWithComponent("shipBuilder");
        auto* builder = go ? componentOf<CoShipBuilder>(go) : nullptr;
        think();
        return builder;
    }
    // One pass with the system pointer over a point of the level: the poll reads it there, and
    // presses queued since the last pass are handled at that point.
    static void think(const Vec2& pointer = Vec2(0, 0))
    {
        const Vec2 design = g_currentEnv->getWoGraphical("default")->toSpace("ui", pointer);
        const SDL_Point at = Player::toWindow(design);
        SDL_WarpMouseInWindow(Player::window(), at.x, at.y);
        for (int i = 0; i < 20 && length(cursorPos() - design) > 2.0f; ++i)
            pumpMessages();
        pollInput();
        // A pass as the frame loop runs it: the clock moves on (holding a press starts a move).
        simulationPass(*g_currentEnv, kDt);
    }

    static std::vector<Joint> joints(GameObject* ship)
    {
        std::vector<GameObject*> found;
        ship->collectWithComponent("weld", found);
        std::vector<Joint> out;
        for (GameObject* w : found) {
            if (w->isDestroyed())
                continue;
            auto* weld = componentOf<CoWeld>(w);
            Joint j{{}, weld->m_isPeg};
            for (const StrongPtr<GameObject>& p : weld->m_pieces)
                j.pieces.insert(p->templName());
            out.push_back(j);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::vector<Joint> rivetSpots(GameObject* ship)
    {
        std::vector<GameObject*> pieces;
        ship->collectWithComponent("piece", pieces);
        std::vector<RivetSpot> spots;
        findRivetSpots(pieces, spots);
        std::vector<Joint> out;
        for (const RivetSpot& s : spots) {
            Joint j{{}, false};
            for (GameObject* p : s.pieces) {
            j.pieces.insert(p->templName());
            for (const std::string& parent : p->templ()->m_templs)
                j.motor = j.motor || parent.find("wheel") != std::string::npos;
        }
            out.push_back(j);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::vector<std::string> jointNames(GameObject* ship)
    {
        std::vector<GameObject*> found;
        ship->collectWithComponent("weld", found);
        std::vector<std::string> out;
        for (GameObject* w : found)
            if (!w->isDestroyed())
                out.push_back(w->templName());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Where each piece sits in the root's frame.
    static std::vector<std::pair<std::string, Vec2>> layout(GameObject* ship)
    {
        std::vector<GameObject*> pieces;
        ship->collectWithComponent("piece", pieces);
        const Mat3 root = ship->findChild("root")->getPlacement()->parallaxedTransform().inverse();
        std::vector<std::pair<std::string, Vec2>> out;
        for (GameObject* p : pieces)
            out.emplace_back(p->templName(), transformPoint(root, p->getPlacement()->parallaxedTransform().translation()));
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return out;
    }
};

// Every shipped ship, the player's and the enemy's of each level: the rivet search finds exactly
// the joints it is saved with, welds between the blocks and motors for the wheels.
TEST_F(ShippedGrabTest, EachShippedShipsRivetSpotsAreItsJoints)
{
    // The first level's ship starts without a gun: placing one is what that level teaches.
    const std::vector<Joint> gunless = {{{"block2", "root"}, false},
                                        {{"block2", "wheel4"}, true},
                                        {{"block3", "root"}, false},
                                        {{"block3", "wheel5"}, true}};
    std::vector<Joint> armed = gunless;
    armed.push_back({{"gun6", "root"}, false});
    const struct {
        std::vector<Joint> player;
        std::vector<Joint> enemy;
    } levels[] = {
        {gunless,
         {{{"block17", "block18"}, false},
          {{"block17", "block2"}, false},
          {{"block19", "block5"}, false},
          {{"block2", "root3"}, false},
          {{"block2", "wheel6"}, true},
          {{"block4", "block5"}, false},
          {{"block4", "root3"}, false},
          {{"block4", "wheel7"}, true},
          {{"gun8", "root3"}, false}}},
        {armed,
         {{{"block13", "block3"}, false},
          {{"block2", "block3"}, false},
          {{"block2", "wheel9"}, true},
          {{"block3", "block4"}, false},
          {{"block4", "root5"}, false},
          {{"block4", "wheel10"}, true},
          {{"block6", "block7"}, false},
          {{"block6", "root5"}, false},
          {{"block6", "wheel11"}, true},
          {{"block7", "block8"}, false},
          {{"block7", "gun15"}, false},
          {{"block8", "wheel12"}, true},
          {{"gun14", "root5"}, false}}},
        {armed,
         {{{"block12", "block29"}, false},
          {{"block12", "block4"}, false},
          {{"block14", "block2"}, false},
          {{"block14", "block28"}, false},
          {{"block2", "name1096"}, false},
          {{"block2", "wheel5"}, true},
          {{"block4", "name1096"}, false},
          {{"block4", "wheel6"}, true},
          {{"block7", "block8"}, false},
          {{"block7", "name1096"}, false},
          {{"block8", "block9"}, false},
          {{"block8", "gun10"}, false},
          {{"block9", "gun11"}, false},
          {{"gun10", "gun11"}, false}}},
    };
    for (int level = 0; level < 3; ++level) {
        ASSERT_NE(enterLevel(level), nullptr) << level;
        for (const auto& [path, want] : {std::pair{"/activeLevel/ship", &levels[level].player},
                                         std::pair{"/activeLevel/enemyShip000", &levels[level].enemy}}) {
            GameObject* ship = g_currentEnv->findGo(path);
            ASSERT_NE(ship, nullptr) << level << " " << path;
            std::vector<Joint> expected = *want;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(describe(joints(ship)), describe(expected)) << level << " " << path;
            EXPECT_EQ(describe(rivetSpots(ship)), describe(expected)) << level << " " << path;
        }
    }
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

TEST_F(ShippedGrabTest, APieceMovedAwayAndBackIsRivetedAgainAndTheSavedShipHoldsInBattle)
{
    // The shipped sounds and joints the tool uses.
    for (const char* sound : {"grabStart", "grabEndGood", "grabEndLoose", "grabEndBad"})
        EXPECT_NE(findEventSound(sound), nullptr) << sound;
    for (const char* joint : {"/templs/ship/weld", "/templs/ship/motor"})
        EXPECT_NE(g_currentEnv->findTempl(joint), nullptr) << joint;
    SoundSpy sounds{"grabStart", "grabEndGood", "grabEndLoose", "grabEndBad"};
    GameObject* ship = enterLevel(0);
    ASSERT_NE(ship, nullptr);
    CoShipBuilder* builder = build();
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->m_ship.get(), ship);
    auto* tool = builder->m_tool ? componentOf<CoBuilderToolGrab>(builder->m_tool.get()) : nullptr;
    ASSERT_NE(tool, nullptr);
    const std::vector<Joint> before = joints(ship);
    const auto layoutBefore = layout(ship);
    ASSERT_EQ(before.size(), 4u);
    GameObject* block = ship->findChild("block3");
    const Mat3 homeTransform = block->getPlacement()->parallaxedTransform();
    const Vec2 home = homeTransform.translation();

    // Pointed at on its upper outer corner (clear of its wheel and of the core), pressed and held
    // until the move starts; the pressed point then follows the pointer.
    const Vec2 grip = home + Vec2(35, -32.5f);
    auto grab = [&] {
        think(grip);
        EXPECT_EQ(builder->m_hovered.get(), block);
        onMouseDown(1);
        for (int i = 0; i < 40 && tool->m_state != CoBuilderToolGrab::kMoving; ++i)
            think(grip);
        ASSERT_EQ(tool->m_state, CoBuilderToolGrab::kMoving);
        ASSERT_EQ(tool->m_grabbed.size(), 1u);
        EXPECT_EQ(tool->m_grabbed[0].get(), block);
    };

    // Pushed into the ground, out of the build zone: the shipped overlap area shows, and the
    // release puts the block back.
    grab();
    for (int i = 1; i <= 5; ++i)
        think(grip + Vec2(0, 25.0f * i));
    EXPECT_TRUE(tool->m_placementCheck.m_invalid);
    GameObject* area = tool->m_placementCheck.m_invalidShape.get();
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->hasComponent("shapeSource") && area->hasComponent("shapeRenderFill"));
    EXPECT_TRUE(tool->m_placementCheck.m_previews.empty());
    onMouseUp(1);
    think(grip + Vec2(0, 125));
    EXPECT_EQ(sounds.m_played, (std::vector<std::string>{"grabStart", "grabEndBad"}));
    EXPECT_EQ(block->getPlacement()->parallaxedTransform(), homeTransform);
    EXPECT_EQ(describe(joints(ship)), describe(before));
    sounds.m_played.clear();

    // Away from the ship and back to its place.
    const std::vector<std::string> namesBefore = jointNames(ship);
    grab();
    for (int i = 1; i <= 10; ++i)
        think(grip + Vec2(30.0f * i, -25.0f * i));
    EXPECT_GT(length(block->getPlacement()->parallaxedTransform().translation() - home), 375.0f);
    EXPECT_TRUE(tool->m_placementCheck.m_previews.empty());
    for (int i = 9; i >= 0; --i)
        think(grip + Vec2(30.0f * i, -25.0f * i));
    // Home again: a weld preview where it meets the core, a motor preview over its wheel's hub.
    EXPECT_EQ(tool->m_placementCheck.m_previews.size(), 2u);
    onMouseUp(1);
    think(grip);
    EXPECT_EQ(sounds.m_played, (std::vector<std::string>{"grabStart", "grabEndGood"}));
    EXPECT_EQ(describe(joints(ship)), describe(before));
    const std::vector<std::string> namesAfter = jointNames(ship);
    for (const std::string& name : namesAfter)
        EXPECT_EQ(std::find(namesBefore.begin(), namesBefore.end(), name), namesBefore.end()) << name;
    for (size_t i = 0; i < layoutBefore.size(); ++i) {
        EXPECT_NEAR(layout(ship)[i].second.m[0], layoutBefore[i].second.m[0], 1e-3) << layoutBefore[i].first;
        EXPECT_NEAR(layout(ship)[i].second.m[1], layoutBefore[i].second.m[1], 1e-3) << layoutBefore[i].first;
    }
    // The copy is written on the ship's next think.
    think(grip);

    // The level again, from the saved copy: the same joints, under the new names.
    ship = enterLevel(0);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->templ()->fullName(), "/save/playerShips/levelShip_alpha/ship");
    EXPECT_EQ(describe(joints(ship)), describe(before));
    EXPECT_EQ(jointNames(ship), namesAfter);
    ASSERT_NE(build(), nullptr);

    // The battle intro lets it fall onto the ground and the battle drives it: the ship keeps its
    // shape.
    DirectorPhases::setPhase(g_currentEnv.get(), "battleIntro");
    EXPECT_TRUE(g_currentEnv->woPhysical()->isActive());
    for (int i = 0; i < 180; ++i)
        simulationPass(*g_currentEnv, kDt);
    DirectorPhases::setPhase(g_currentEnv.get(), "battle");
    // Half a second of driving, before the enemy's first shots land.
    for (int i = 0; i < 30; ++i)
        simulationPass(*g_currentEnv, kDt);
    EXPECT_EQ(describe(joints(ship)), describe(before));
    const auto layoutAfter = layout(ship);
    ASSERT_EQ(layoutAfter.size(), layoutBefore.size());
    for (size_t i = 0; i < layoutBefore.size(); ++i) {
        // Wheels turn about their hubs; nothing drifts from its place on the ship.
        EXPECT_NEAR(layoutAfter[i].second.m[0], layoutBefore[i].second.m[0], 3.75f) << layoutBefore[i].first;
        EXPECT_NEAR(layoutAfter[i].second.m[1], layoutBefore[i].second.m[1], 3.75f) << layoutBefore[i].first;
    }
    // Upright on the ground, the core above the wheels.
    const Mat3 root = ship->findChild("root")->getPlacement()->parallaxedTransform();
    EXPECT_LT(std::fabs(std::atan2(root.m[1], root.m[0])), 0.2f);
    EXPECT_NEAR(root.translation().m[1], -102.5f, 15.0f);
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

} // namespace
