#pragma once
// Battles between the shipped ships, fought headless in the shipped levels: the ships are made
// afresh from their templates, each side is driven by one of the two battle AIs (the player's
// ship AI, which keeps its distance, or the enemy ship AI, which advances, holds and retreats),
// and the passes run as the frame loop's fast-forward runs them, without drawing.
#include "ai/CoEnemyShipAi.h"
#include "ai/CoPlayerShipAi.h"
#include "builder/BuilderOverlapChecks.h"
#include "builder/BuilderPlacement.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "core/WoThinker.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "os/Random.h"
#include "physical/CoFilterGroupFamily.h"
#include "physical/SimulationPass.h"
#include "physical/WoPhysical.h"
#include "ship/CoPiece.h"
#include "ship/CoResourceManager.h"
#include "ship/CoShip.h"
#include "ship/CoTeamOwned.h"
#include "weapons/CoGunManager.h"
#include "phPhysics.h"

#include "support/DirectorPhases.h"
#include "support/ShippedGameTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class ShippedBattles : public ShippedGameTest {
protected:
    static constexpr float kDt = 1.0f / 60;
    // Every battle of the shipped ships is over within this much game time.
    static constexpr float kBattleLimit = 180;
    // The gun the tutorials point at in the tray: the one a player adds first.
    static constexpr const char* kTrayGun = "/templs/ship/pieces/guns/peaGunLv0";

    enum class Ai { Player, Enemy };
    // What stands on the player's side of the level: the player's starting ship, the same with
    // one more gun from the tray, or the enemy ship of an earlier level.
    enum class Left { Start, StartWithGun, EarlierEnemy };

    struct Result {
        std::string level;
        std::string matchup;
        bool leftUnderPlayerAi = true;
        bool over = false;
        int loserTeam = -1;
        float seconds = 0;
        // The bits of every engine body's place, angle and speeds when the battle ended.
        uint64_t bodies = 0;
    };

    // Called after every pass of a battle with the battle's game time (a tuning aid's trace).
    static inline std::function<void(float)> s_trace;

    static int levelCount() { return int(CoLevelInfo::levels(g_currentEnv.get()).size()); }

    static CoLevelInfo* levelInfo(int index)
    {
        auto& levels = CoLevelInfo::levels(g_currentEnv.get());
        return index >= 0 && size_t(index) < levels.size() ? componentOf<CoLevelInfo>(levels[size_t(index)].get())
                                                          : nullptr;
    }

    // The template of a level's enemy ship, as the level places it.
    static GoTempl* enemyTemplOf(int index)
    {
        CoLevelInfo* info = levelInfo(index);
        return info ? g_currentEnv->findTempl(info->levelPath() + "level/enemyShip000") : nullptr;
    }

    // A ship made from a template on one side of the level, driven by one battle AI; its pieces
    // keep to a collision group of their own.
    static StrongPtr<GameObject> makeShip(GoTempl* templ, const Mat3& at, int team, int group, Ai ai)
    {
        StrongPtr<GameObject> ship = templ->instantiate(g_currentEnv->getEnvDir("/activeLevel"), false);
        if (!ship)
            return ship;
        ship->getPlacement()->setTransform(at);
        if (auto* owned = componentOf<CoTeamOwned>(ship.get()))
            owned->m_teamId = team;
        if (auto* family = componentOf<CoFilterGroupFamily>(ship.get()))
            family->setFilterGroup(group);
        auto* enemyAi = componentOf<CoEnemyShipAi>(ship.get());
        auto* playerAi = componentOf<CoPlayerShipAi>(ship.get());
        const float towardOther = at.isMirrored() ? -1.0f : 1.0f;
        if (ai == Ai::Player && enemyAi) {
            // Its throttle scales are the ship's own pace.
            if (playerAi) {
                playerAi->m_forwardThrottle = enemyAi->m_forwardThrottle;
                playerAi->m_backwardThrottle = enemyAi->m_backwardThrottle;
            }
            ship->m_components.erase(CoEnemyShipAi::elementName());
        } else if (ai == Ai::Enemy) {
            if (!enemyAi) {
                enemyAi = new CoEnemyShipAi();
                enemyAi->m_forwardThrottle = 1;
                enemyAi->m_backwardThrottle = 1;
                ship->addComponent(CoEnemyShipAi::elementName(), StrongPtr<Component>(enemyAi));
            }
            // Its advance heads for the other ship, at the pace its own data gives it.
            const float pace = std::abs(enemyAi->m_startDirection);
            enemyAi->m_startDirection = towardOther * (pace > 0 ? pace : 1.0f);
        }
        ship->init();
        return ship;
    }

    // One more gun on the ship, where the builder would take it from the tray: the first spot,
    // core outward, above, ahead of or behind a piece, that the builder accepts and rivets.
    static GameObject* addGun(GameObject* ship)
    {
        GoTempl* gun = g_currentEnv->findTempl(kTrayGun);
        if (!gun)
            return nullptr;
        std::vector<GameObject*> pieces;
        ship->collectWithComponent("piece", pieces);
        // One piece's width: a gun stands edge to edge with the piece it is riveted to.
        const float ahead = ship->getPlacement()->parallaxedTransform().isMirrored() ? -100.0f : 100.0f;
        // The front pieces first: a player puts the new gun where it has the clearest shot.
        std::stable_sort(pieces.begin(), pieces.end(), [&](GameObject* a, GameObject* b) {
            return goPosition(a).m[0] * ahead > goPosition(b).m[0] * ahead;
        });
        std::vector<GameObject*> shipPieces = pieces;
        for (GameObject* p : shipPieces) {
            if (CoPiece::isWheel(p))
                continue;
            for (const Vec2& offset : {Vec2(0, -100), Vec2(ahead, 0), Vec2(-ahead, 0)}) {
                StrongPtr<GameObject> piece = gun->instantiateChild(ship, false);
                piece->getPlacement()->setTransform(makeTranslation(goPosition(p) + offset));
                piece->init();
                std::vector<OverlapViolation> violations;
                findOverlapViolations({piece.get()}, violations);
                std::vector<RivetSpot> spots;
                bool joined = false;
                std::vector<GameObject*> with = shipPieces;
                with.push_back(piece.get());
                findRivetSpots(with, spots);
                for (const RivetSpot& s : spots)
                    joined = joined || std::count(s.pieces.begin(), s.pieces.end(), piece.get());
                if (violations.empty() && joined) {
                    BuilderPlacement::rebuildJoints(ship);
                    if (auto* enemyAi = componentOf<CoEnemyShipAi>(ship))
                        enemyAi->m_guns.push_back(piece);
                    return piece.get();
                }
                piece->kill();
            }
        }
        return nullptr;
    }

    // The level's battle running with the player's starting ship (moved by leftShift, with the
    // tray's gun when withGun) and the enemy where the level puts them, no gun firing and no
    // battle AI driving, the level's hazards gone: the test alone moves them. Both ships have
    // stood through a second of the battle intro.
    using QuietShips = std::array<StrongPtr<GameObject>, 2>;
    static QuietShips quietBattle(int index, const Vec2& leftShift, bool withGun)
    {
        os::srand(1234);
        GameObject* player = enterLevel(index);
        GameObject* enemy = g_currentEnv->findGo("/activeLevel/enemyShip000");
        CoDirector* director = CoDirector::find(g_currentEnv.get());
        EXPECT_TRUE(player && enemy && director && director->setStateByName("build")) << index;
        if (!player || !enemy || !director)
            return {};
        g_currentEnv->m_woThinker->think(kDt);
        GoTempl* leftTempl = player->templ();
        GoTempl* rightTempl = enemy->templ();
        const Mat3 leftAt = makeTranslation(leftShift) * player->getPlacement()->parallaxedTransform();
        const Mat3 rightAt = enemy->getPlacement()->parallaxedTransform();
        player->kill();
        enemy->kill();
        // Under the player's ship AI, which keeps the enemy's throttle scales; switched off, so
        // that only the test drives.
        QuietShips ships = {makeShip(leftTempl, leftAt, 0, -12, Ai::Player),
                            makeShip(rightTempl, rightAt, 1, -11, Ai::Player)};
        if (withGun) {
            EXPECT_NE(addGun(ships[0].get()), nullptr) << index;
        }
        for (const StrongPtr<GameObject>& ship : ships) {
            componentOf<CoPlayerShipAi>(ship.get())->m_enabled = false;
            componentOf<CoGunManager>(ship.get())->m_gunsStarted = true;
        }
        // The level's hazards stay out of it: a drifting mine would stand in the guns' way.
        std::vector<StrongPtr<GameObject>> hazards;
        for (const auto& [name, go] : g_currentEnv->getEnvDir("/activeLevel")->m_gosByName)
            if (go && !go->isDestroyed() && (go->hasComponent("spawner") || go->hasComponent("mine")))
                hazards.push_back(go);
        for (const StrongPtr<GameObject>& go : hazards)
            go->kill();
        DirectorPhases::setPhase(g_currentEnv.get(), "battleIntro");
        for (int i = 0; i < 60; ++i)
            simulationPass(*g_currentEnv, kDt);
        DirectorPhases::setPhase(g_currentEnv.get(), "battle");
        return ships;
    }

    // A hash of the bits of every engine body's place, angle and speeds, in the world's order.
    static uint64_t bodyStateHash()
    {
        uint64_t h = 1469598103934665603ull;
        for (phBody* b = g_currentEnv->woPhysical()->m_world->GetBodyList(); b; b = b->GetNext()) {
            const float values[] = {b->GetPosition().x, b->GetPosition().y, b->GetAngle(),
                                    b->GetLinearVelocity().x, b->GetLinearVelocity().y, b->GetAngularVelocity()};
            for (float v : values) {
                uint32_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                h = (h ^ bits) * 1099511628211ull;
            }
        }
        return h;
    }

    // Enters the level and fights one battle in it: left is the ship on the player's side, the
    // level's enemy ship stands on the other; leftAi drives the left ship, the other AI the right.
    static Result fight(int index, Left left, Ai leftAi)
    {
        Result r;
        CoLevelInfo* info = levelInfo(index);
        r.level = info ? info->key() : "?";
        r.leftUnderPlayerAi = leftAi == Ai::Player;
        r.matchup = left == Left::Start          ? "start vs enemy"
                    : left == Left::StartWithGun ? "start+gun vs enemy"
                                                 : "prev enemy vs enemy";
        // The level draws from the game's generator from its first think on (its hazards' lifetimes,
        // its effects): seeded before it loads, its battle owes nothing to what ran before.
        os::srand(1234);
        GameObject* player = enterLevel(index);
        GameObject* enemy = g_currentEnv->findGo("/activeLevel/enemyShip000");
        CoDirector* director = CoDirector::find(g_currentEnv.get());
        EXPECT_TRUE(player && enemy && director) << r.level;
        if (!player || !enemy || !director)
            return r;
        EXPECT_TRUE(director->setStateByName("build")) << r.level;
        g_currentEnv->m_woThinker->think(kDt);

        GoTempl* leftTempl = left == Left::EarlierEnemy ? enemyTemplOf(index - 1) : player->templ();
        GoTempl* rightTempl = enemy->templ();
        const Mat3 leftAt = player->getPlacement()->parallaxedTransform();
        const Mat3 rightAt = enemy->getPlacement()->parallaxedTransform();
        player->kill();
        enemy->kill();
        EXPECT_NE(leftTempl, nullptr) << r.level;
        if (!leftTempl)
            return r;
        StrongPtr<GameObject> l = makeShip(leftTempl, leftAt, 0, -12, leftAi);
        StrongPtr<GameObject> rt = makeShip(rightTempl, rightAt, 1, -11, leftAi == Ai::Player ? Ai::Enemy : Ai::Player);
        if (left == Left::StartWithGun) {
            EXPECT_NE(addGun(l.get()), nullptr) << r.level << ": no spot for one more gun";
        }

        os::srand(1234);
        DirectorPhases::setPhase(g_currentEnv.get(), "battleIntro");
        for (int i = 0; i < 60; ++i)
            simulationPass(*g_currentEnv, kDt);
        DirectorPhases::setPhase(g_currentEnv.get(), "battle");
        CoLevelLogic* logic = CoLevelLogic::find(g_currentEnv.get());
        EXPECT_NE(logic, nullptr);
        if (!logic)
            return r;
        int passes = 0;
        while (passes < int(kBattleLimit / kDt) && !logic->m_battleOver) {
            simulationPass(*g_currentEnv, kDt);
            ++passes;
            if (s_trace)
                s_trace(passes * kDt);
        }
        r.over = logic->m_battleOver;
        r.loserTeam = logic->m_loserTeam;
        r.seconds = passes * kDt;
        r.bodies = bodyStateHash();
        std::printf("| %-12s | %-20s | left under %-6s AI | %-6s won | %6.1f s |\n", r.level.c_str(), r.matchup.c_str(),
                    r.leftUnderPlayerAi ? "player" : "enemy",
                    !r.over ? "nobody" : (r.loserTeam == 0 ? "right" : "left"), r.seconds);
        std::fflush(stdout);
        return r;
    }
};
