#pragma once
// Ships a newcomer could build, fought in the shipped levels as the game runs them. Each ship
// starts from the level's starting ship; the builder's own left bar offers the pieces (those the
// level has unlocked, while the ship can afford them) and its grab tool drags each one to a spot
// and drops it there, so the builder's overlap checks and rivet spots decide what stays and every
// drop rebuilds the joints. The choices are a seeded newcomer's: how many guns and which, how many
// structure pieces and which, and where each goes (guns on the ship's top or front, structure
// pieces against any side, wheels under a piece). The ship is saved as the builder saves it and
// fought twice, as a retry would: once as built, once with a target flag on the enemy's core,
// placed by the grab tool. The battle is the level's own: the go button's battle intro, the
// player's ship AI against the level's enemy under its enemy AI, the level's hazards, and the
// level logic deciding the winner. Each battle also watches whether the player's ship keeps its
// feet (ShipFooting): whether it tips over (past 90 degrees), before the first hit on it and in the
// first seconds whatever hit it, and whether it stands on a bank (touches the level's ground beyond
// its flat floor) in the first seconds, while it backs off to its distance.
//
// Sizes come from the pieces themselves (their shapes, their rivet and solid parts), never from a
// fixed block size.
#include "builder/CoBuilderLeftBar.h"
#include "builder/CoBuilderSelectable.h"
#include "builder/CoBuilderToolGrab.h"
#include "builder/CoBuilderTrayPiece.h"
#include "builder/CoShipBuilder.h"
#include "builder/CoTargetFlag.h"
#include "builder/BuilderPlacement.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "core/WoThinker.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "flow/CoPlayerData.h"
#include "os/Random.h"
#include "physical/CoShapeSource.h"
#include "physical/SimulationPass.h"
#include "physical/WoPhysical.h"
#include "phPhysics.h"
#include "platform/Input.h"
#include "render/WoGraphical.h"
#include "ai/CoEnemyShipAi.h"
#include "physical/CoBody.h"
#include "ship/CoHealth.h"
#include "ship/CoPiece.h"
#include "ship/CoPowerManager.h"
#include "ship/CoResourceManager.h"
#include "ship/CoShip.h"
#include "ship/CoTeamOwned.h"
#include "weapons/CoGun.h"
#include "weapons/ScoreShotInfo.h"
#include "ui/CoUiButton.h"

#include "support/ShippedGameTest.h"

#include "ShipFooting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

class NewcomerShips : public ShippedGameTest {
protected:
    static constexpr float kDt = 1.0f / 60;
    // A battle still undecided after this much game time counts as not won.
    static constexpr float kBattleLimit = 180;
    // Where a newcomer gives up on a piece that finds no spot the builder takes.
    static constexpr int kTriesPerPiece = 40;
    // The most structure pieces a newcomer adds to the ship.
    static constexpr int kMostStructurePieces = 8;
    // The seed of the sample: ship k of a level is drawn from this, the level and k.
    static constexpr uint64_t kSampleSeed = 73;

    // The newcomer's own draws, so that the game's rand() stays the game's.
    struct Draw {
        uint64_t state;
        explicit Draw(uint64_t seed) : state(seed) {}
        uint32_t next()
        {
            uint64_t z = (state += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            return uint32_t((z ^ (z >> 31)) >> 32);
        }
        // 0 to n - 1; 0 when n is not positive.
        int below(int n) { return n > 0 ? int(next() % uint32_t(n)) : 0; }
        float between(float a, float b) { return a + (b - a) * float(next() >> 8) / float(1u << 24); }
    };

    struct Battle {
        bool over = false;
        bool won = false;
        // Game time from the battle's start to the decision (or to the bound).
        float seconds = 0;
        // What an undecided battle ended in: the ships' distance and states.
        std::string end;
        // The player's ship's footing: the first hit on it, its tips and its touches of a bank.
        ShipFooting::Seen footing;
    };
    struct Ship {
        // What the newcomer added, in order ("cannon top", "woodBlock front", ...).
        std::string built;
        int guns = 0;
        int material = 0;
        // Pieces on the ship as built, and as the retry loaded it from the save.
        int pieces = 0;
        int piecesReloaded = 0;
        Battle plain;
        Battle flagged;
    };
    struct Tally {
        std::string level;
        int ships = 0;
        int wonPlain = 0;
        int wonFlagged = 0;
        int undecided = 0;
        // Battles in which the player's ship tipped over before the first hit on it, in which it
        // tipped over in the first seconds (hit or not), and in which it stood on a bank in the
        // first seconds.
        int tipped = 0;
        int tippedEarly = 0;
        int onBank = 0;
        // The tips of the first seconds: how many came after a hit, after a wheel was lost, the
        // most hit points lost before one (a share), how many a shot struck the second before,
        // and what held the ship, phrase by phrase.
        int tipsAfterHit = 0;
        int tipsAfterWheel = 0;
        float mostLostBeforeTip = 0;
        int tipsStruck = 0;
        std::vector<std::pair<std::string, int>> tipCauses;
        // Ships the flag turned from a loss into a win, and from a win into a loss.
        int flagGained = 0;
        int flagLost = 0;
        // The longest battle that ended before the bound: how near the bound the decided ones come.
        float longestDecided = 0;
        // Every battle counted: each ship once without and once with the flag.
        float share() const { return ships ? float(wonPlain + wonFlagged) / float(2 * ships) : 0.0f; }
    };

    static int levelCount() { return int(CoLevelInfo::levels(g_currentEnv.get()).size()); }

    static CoLevelInfo* levelInfo(int index)
    {
        auto& levels = CoLevelInfo::levels(g_currentEnv.get());
        return index >= 0 && size_t(index) < levels.size() ? componentOf<CoLevelInfo>(levels[size_t(index)].get())
                                                          : nullptr;
    }

    // The band a level's share must keep: the first level is won by at least 4 ships in 5, every
    // later one by between 1 in 4 and 3 in 4.
    static float bandLow(int index) { return index == 0 ? 0.8f : 0.25f; }
    static float bandHigh(int index) { return index == 0 ? 1.0f : 0.75f; }

    // Plays ships first to first + count - 1 of the sample on the level and prints a line per ship.
    static Tally playLevel(int index, int count, int first = 0)
    {
        Tally t;
        CoLevelInfo* info = levelInfo(index);
        t.level = info ? info->key() : "?";
        for (int k = first; k < first + count; ++k) {
            const size_t errorsBefore = s_errors->count();
            const Ship s = playShip(index, k);
            EXPECT_EQ(s.piecesReloaded, s.pieces) << t.level << " ship " << k << ": the retry did not load the ship as built";
            ++t.ships;
            t.wonPlain += s.plain.won;
            t.wonFlagged += s.flagged.won;
            t.undecided += !s.plain.over + !s.flagged.over;
            for (const Battle* b : {&s.plain, &s.flagged})
                tallyFooting(t, b->footing);
            t.flagGained += !s.plain.won && s.flagged.won;
            t.flagLost += s.plain.won && !s.flagged.won;
            for (const Battle* b : {&s.plain, &s.flagged})
                if (b->over)
                    t.longestDecided = std::max(t.longestDecided, b->seconds);
            std::printf("  %-12s ship %2d  %4d material %d guns  plain %-4s %5.1f s (hit %4.1f s)  flag %-4s %5.1f s "
                        "(hit %4.1f s)  %s\n",
                        t.level.c_str(), k, s.material, s.guns, verdict(s.plain), s.plain.seconds,
                        s.plain.footing.firstHitAt, verdict(s.flagged), s.flagged.seconds, s.flagged.footing.firstHitAt,
                        s.built.c_str());
            // The ship that raised errors is the one to replay (HV_FIRST in the table tool).
            for (const Battle* b : {&s.plain, &s.flagged})
                if (!b->over)
                    std::printf("    undecided %s: %s\n", b == &s.plain ? "plain" : "flag", b->end.c_str());
            for (const Battle* b : {&s.plain, &s.flagged})
                printFooting(b == &s.plain ? "plain" : "flag", b->footing);
            if (s_errors->count() > errorsBefore)
                std::printf("    %zu errors, the first: %s\n", s_errors->count() - errorsBefore,
                            s_errors->messages()[errorsBefore].c_str());
            std::fflush(stdout);
        }
        return t;
    }

    static void printHeader()
    {
        std::printf("| Level | Ships | Won | Won without flag | Won with flag | Flag: losses to wins, wins to losses "
                    "| Undecided | Tipped over before hit | Tipped over in %.0f s | On a bank in %.0f s "
                    "| Longest decided battle |\n",
                    ShipFooting::kSeconds, ShipFooting::kSeconds);
        std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    }
    static void printRow(const Tally& t)
    {
        std::printf("| %s | %d | %d%% | %d of %d | %d of %d | %d, %d | %d | %d | %d | %d | %.1f s |\n", t.level.c_str(),
                    t.ships, int(t.share() * 100 + 0.5f), t.wonPlain, t.ships, t.wonFlagged, t.ships, t.flagGained,
                    t.flagLost, t.undecided, t.tipped, t.tippedEarly, t.onBank, t.longestDecided);
        std::fflush(stdout);
    }
    // The tips of the first seconds, level by level: what held the ship and what it had lost.
    static void printTipsHeader()
    {
        std::printf("| Level | Tipped over in %.0f s | What held the ship | After a hit | After a wheel was lost "
                    "| Most hit points lost before | Struck by a shot the second before |\n",
                    ShipFooting::kSeconds);
        std::printf("|---|---|---|---|---|---|---|\n");
    }
    static void printTips(const Tally& t)
    {
        std::string causes;
        for (const auto& [cause, n] : t.tipCauses)
            causes += (causes.empty() ? "" : ", ") + cause + " " + std::to_string(n);
        std::printf("| %s | %d | %s | %d | %d | %.0f%% | %d |\n", t.level.c_str(), t.tippedEarly,
                    causes.empty() ? "-" : causes.c_str(), t.tipsAfterHit, t.tipsAfterWheel, t.mostLostBeforeTip * 100,
                    t.tipsStruck);
        std::fflush(stdout);
    }

    // Ship k of the sample on the level, built in the builder and left there; false when the
    // level gave no builder.
    static bool buildSampleShip(int index, int k, Ship& s)
    {
        Draw draw(kSampleSeed * 1000003ull + uint64_t(index) * 1009ull + uint64_t(k));
        restoreStartingShip(index);
        // The level draws from the game's generator from its first think on (its hazards'
        // lifetimes, its effects): seeded before it loads, as at Go, so that the ship's battles
        // owe nothing to what the program played before.
        os::srand(unsigned(1234 + k));
        if (!enterBuilder(index))
            return false;
        build(draw, s);
        settle();
        return true;
    }

    // One ship of the sample: built, saved, fought as built, then fought again with the flag.
    static Ship playShip(int index, int k)
    {
        Ship s;
        if (!buildSampleShip(index, k, s))
            return s;
        s.pieces = pieceCount();
        s.plain = fight(k);
        os::srand(unsigned(1234 + k));
        if (!enterBuilder(index))
            return s;
        s.piecesReloaded = pieceCount();
        flagEnemyCore();
        s.flagged = fight(k);
        return s;
    }

    // The player's ship in the builder.
    static GameObject* builtShip() { return ship(); }

    // Ship k of the sample on the level with the key ("alpha"), built in the builder and left
    // there; its core, or null when the level, its builder or the core is missing.
    static GameObject* buildSampleShipCore(const std::string& key, int k, Ship& s)
    {
        int level = -1;
        for (int i = 0; i < levelCount(); ++i)
            if (CoLevelInfo* info = levelInfo(i); info && info->key() == key)
                level = i;
        if (level < 0 || !buildSampleShip(level, k, s) || !builtShip())
            return nullptr;
        auto* ship = componentOf<CoShip>(builtShip());
        return ship ? ship->m_victoryPiece.get() : nullptr;
    }

    // The go button's battle intro for ship k of the sample, seeded as its battles are, until the
    // battle runs; false when it never does.
    static bool runBattleIntro(int k)
    {
        os::srand(unsigned(1234 + k));
        CoDirector::changeState(g_currentEnv.get(), "battleIntro");
        for (int pass = 0; pass < 60 * 30 && !CoDirector::isBattleRunning(g_currentEnv.get()); ++pass)
            simulationPass(*g_currentEnv, kDt);
        return CoDirector::isBattleRunning(g_currentEnv.get());
    }

private:
    static const char* verdict(const Battle& b) { return !b.over ? "none" : b.won ? "won" : "lost"; }

    static void tallyFooting(Tally& t, const ShipFooting::Seen& f)
    {
        t.tipped += f.tippedBeforeHit;
        t.onBank += f.onBank;
        if (!f.tipped)
            return;
        ++t.tippedEarly;
        t.tipsAfterHit += !std::isnan(f.tip.hitAt);
        t.tipsAfterWheel += f.tip.wheelsLost > 0;
        t.mostLostBeforeTip = std::max(t.mostLostBeforeTip, f.tip.hpLost);
        t.tipsStruck += !f.tip.struck.empty();
        auto at = std::find_if(t.tipCauses.begin(), t.tipCauses.end(), [&](const auto& c) { return c.first == f.tip.cause; });
        if (at == t.tipCauses.end())
            t.tipCauses.emplace_back(f.tip.cause, 1);
        else
            ++at->second;
    }

    // A battle's tips and bank, a line each.
    static void printFooting(const char* which, const ShipFooting::Seen& f)
    {
        if (f.tippedBeforeHit)
            std::printf("    tipped over %s: past 90 degrees at %.1f s, core at x %.0f, before the first hit on it\n", which,
                        f.tippedBeforeHitAt, f.tippedBeforeHitX);
        if (f.tipped) {
            const ShipFooting::Tip& tip = f.tip;
            std::string under, resting, struck;
            for (const std::string& u : tip.under)
                under += (under.empty() ? "" : ", ") + u;
            for (const std::string& u : tip.struck)
                struck += (struck.empty() ? "" : ", ") + u;
            for (const std::string& r : f.restingFromStart)
                resting += (resting.empty() ? "" : ", ") + r;
            char hit[64] = "not hit before";
            if (!std::isnan(tip.hitAt))
                std::snprintf(hit, sizeof hit, "first hit at %.1f s", tip.hitAt);
            std::printf("    tipped over %s in %.0f s: past 90 degrees at %.1f s, core at x %.0f; %s, lost %d of %d wheels and "
                        "%.0f%% of its hit points; held by %s (%s); struck the second before by %s; on the ground "
                        "from the start: %s\n",
                        which, ShipFooting::kSeconds, tip.at, tip.x, hit, tip.wheelsLost, tip.wheels, tip.hpLost * 100,
                        tip.cause.c_str(), under.empty() ? "nothing" : under.c_str(), struck.empty() ? "no shot" : struck.c_str(),
                        resting.empty() ? "its wheels alone" : resting.c_str());
        }
        if (f.onBank)
            std::printf("    on a bank %s: touched the ground at x %.0f, beyond the floor, at %.1f s\n", which, f.onBankX,
                        f.onBankAt);
    }

    static bool alive(GameObject* go) { return go && !go->isDestroyed(); }

    static CoShipBuilder* builder() { return CoShipBuilder::find(g_currentEnv.get()); }
    static CoBuilderLeftBar* leftBar()
    {
        return componentOf<CoBuilderLeftBar>(g_currentEnv->findGoWithComponent("builderLeftBar"));
    }
    static CoBuilderToolGrab* grabTool()
    {
        CoShipBuilder* b = builder();
        return b && alive(b->m_tool.get()) ? componentOf<CoBuilderToolGrab>(b->m_tool.get()) : nullptr;
    }
    static GameObject* ship()
    {
        CoShipBuilder* b = builder();
        return b ? b->m_ship.get() : nullptr;
    }
    static GameObject* enemyShip() { return g_currentEnv->findGo("/activeLevel/enemyShip000"); }
    static int pieceCount()
    {
        std::vector<GameObject*> pieces;
        if (GameObject* s = ship())
            s->collectWithComponent("piece", pieces);
        return int(pieces.size());
    }

    // Enters the level with the player's saved ship and brings it to building, as the director
    // does once the intro is over: the builder has found the ship and the left bar its totals.
    static bool enterBuilder(int index)
    {
        if (!enterLevel(index))
            return false;
        CoDirector* director = CoDirector::find(g_currentEnv.get());
        if (!director || !director->setStateByName("build"))
            return false;
        for (int i = 0; i < 3; ++i)
            g_currentEnv->m_woThinker->think(kDt);
        CoBuilderLeftBar* bar = leftBar();
        EXPECT_TRUE(grabTool() && bar && bar->m_connected) << "no builder on level " << index;
        return grabTool() && bar && bar->m_connected;
    }

    // Thinks as the build state does between presses: totals recounted, slots refreshed, the
    // ship's template saved.
    static void settle()
    {
        for (int i = 0; i < 2; ++i)
            g_currentEnv->m_woThinker->think(kDt);
    }

    // The tray pieces the bar lets a player take now, in the tray given (0 structure, 1 guns).
    static std::vector<GameObject*> offered(int tray)
    {
        std::vector<GameObject*> out;
        CoBuilderLeftBar* bar = leftBar();
        if (!bar || size_t(tray) >= bar->m_trays.size())
            return out;
        GameObject* trayGo = bar->m_trays[size_t(tray)].get();
        for (const CoBuilderLeftBar::TraySlot& slot : bar->m_slots) {
            auto* button = componentOf<CoUiButton>(slot.slotGo.get());
            if (slot.disabledGo && button && !button->m_disabled && ShipFooting::isBelow(slot.pieceGo.get(), trayGo))
                out.push_back(slot.pieceGo.get());
        }
        return out;
    }
    static Rect boxOf(GameObject* go)
    {
        auto* shape = go ? componentOf<CoShapeSource>(go) : nullptr;
        return shape ? shape->worldBounds() : Rect::empty();
    }
    // The box of the piece's part with that builder mark ("builderRivetable" or
    // "builderNonoverlap"), or of the piece itself when it has none.
    static Rect partBox(GameObject* piece, const char* mark)
    {
        GameObject* part = piece->findDescendantWithComponent(mark);
        return part ? boxOf(part) : boxOf(piece);
    }

    // The ship's live pieces that a new piece may be put against: attached, and not wheels.
    static std::vector<GameObject*> neighbours()
    {
        std::vector<GameObject*> pieces, out;
        if (GameObject* s = ship())
            s->collectWithComponent("piece", pieces);
        for (GameObject* p : pieces) {
            auto* piece = componentOf<CoPiece>(p);
            if (alive(p) && piece && piece->isAttached() && !CoPiece::isWheel(p))
                out.push_back(p);
        }
        return out;
    }

    // A spot for the held piece next to a neighbour: where its origin goes, and the side's name.
    struct Spot {
        Vec2 origin{0, 0};
        const char* side = "";
    };

    // Sides: 0 top, 1 front, 2 bottom, 3 back. The piece meets the neighbour edge to edge, pushed
    // in or held off by up to the neighbour's rivet margin, slid along the edge by up to half the
    // narrower of the two.
    static Spot besideSpot(Draw& draw, GameObject* held, GameObject* next, int side, float front)
    {
        const Rect n = boxOf(next);
        const Rect rivets = partBox(next, "builderRivetable");
        const Vec2 at = goPosition(held);
        const Rect h = boxOf(held);
        // The held piece's box about its origin.
        const float hx0 = h.x0 - at.m[0], hx1 = h.x1 - at.m[0], hy0 = h.y0 - at.m[1], hy1 = h.y1 - at.m[1];
        const float margin = std::max(0.0f, std::min(rivets.x1 - n.x1, rivets.y1 - n.y1));
        const float into = draw.between(-margin, margin);
        const float cx = (n.x0 + n.x1) / 2, cy = (n.y0 + n.y1) / 2;
        Spot spot;
        if (side == 0 || side == 2) {
            const float slide = draw.between(-0.5f, 0.5f) * std::min(n.x1 - n.x0, hx1 - hx0);
            const float x = cx + slide - (hx0 + hx1) / 2;
            const float y = side == 0 ? n.y0 + into - hy1 : n.y1 - into - hy0;
            spot.origin = Vec2(x, y);
            spot.side = side == 0 ? "top" : "bottom";
        } else {
            const float slide = draw.between(-0.5f, 0.5f) * std::min(n.y1 - n.y0, hy1 - hy0);
            const float y = cy + slide - (hy0 + hy1) / 2;
            const bool ahead = (side == 1) == (front > 0);
            const float x = ahead ? n.x1 - into - hx0 : n.x0 + into - hx1;
            spot.origin = Vec2(x, y);
            spot.side = side == 1 ? "front" : "back";
        }
        return spot;
    }

    // A wheel hangs by its hub: the hub goes into the band of the neighbour's underside between
    // its solid middle and the edge of its rivets.
    static Spot wheelSpot(Draw& draw, GameObject* held, GameObject* next)
    {
        const Rect rivets = partBox(next, "builderRivetable");
        const Rect solid = partBox(next, "builderNonoverlap");
        const Rect hub = partBox(held, "builderRivetable");
        const Vec2 at = goPosition(held);
        const Vec2 hubOffset((hub.x0 + hub.x1) / 2 - at.m[0], (hub.y0 + hub.y1) / 2 - at.m[1]);
        const float r = std::max(hub.x1 - hub.x0, hub.y1 - hub.y0) / 2;
        const float x = draw.between(rivets.x0 + r, rivets.x1 - r);
        const float y = draw.between(std::min(solid.y1 + r, rivets.y1 - r), rivets.y1 - r);
        return {Vec2(x, y) - hubOffset, "under"};
    }

    // Drags the held piece with the pointer until its origin is at the spot, as the grab tool's
    // move step does while the button is held, and judges the placement there. True when the
    // builder would keep it riveted to the ship.
    static bool dragTo(CoBuilderToolGrab* tool, GameObject* held, const Vec2& origin)
    {
        // The piece keeps the point under the pointer where it was taken: the pointer goes where
        // that point lies when the origin is at the spot.
        const Vec2 pointer = g_currentEnv->getWoGraphical("ui")->toSpace("default", mousePosition);
        mousePosition = g_currentEnv->getWoGraphical("default")->toSpace("ui", origin + (pointer - goPosition(held)));
        tool->think(kDt);
        auto* highlight = componentOf<CoBuilderSelectable>(held);
        return alive(held) && !tool->m_placementCheck.m_invalid && highlight && highlight->isAttached();
    }

    // Takes a piece from the tray and puts it on the ship where the builder keeps it; false when
    // the newcomer found no such spot and let the piece go (the tool then deletes it).
    static bool place(Draw& draw, GameObject* trayPiece, bool gun, float front, std::string& side)
    {
        CoBuilderLeftBar* bar = leftBar();
        CoBuilderToolGrab* tool = grabTool();
        GameObject* s = ship();
        if (!bar || !tool || !s)
            return false;
        // The button held as the frame loop's input poll reports it ("buildSelect" is the first
        // mouse button): without it the grab tool drops what it holds at its first think, where
        // the piece came out of the tray.
        buttonStates["buildSelect"] = true;
        bar->onTrayPiecePressed(trayPiece);
        if (tool->m_state != CoBuilderToolGrab::kMoving || tool->m_grabbed.empty()) {
            buttonStates["buildSelect"] = false;
            return false;
        }
        StrongPtr<GameObject> held = tool->m_grabbed.front();
        // The newcomer has dragged it off the bar into the level.
        tool->enterBuildSpace();
        const bool wheel = CoPiece::isWheel(held.get());
        bool kept = false;
        for (int i = 0; i < kTriesPerPiece && !kept; ++i) {
            std::vector<GameObject*> next = neighbours();
            next.erase(std::remove(next.begin(), next.end(), held.get()), next.end());
            if (next.empty())
                break;
            GameObject* n = next[size_t(draw.below(int(next.size())))];
            Spot spot = wheel ? wheelSpot(draw, held.get(), n)
                              : besideSpot(draw, held.get(), n, gun ? draw.below(2) : draw.below(4), front);
            kept = dragTo(tool, held.get(), spot.origin);
            side = spot.side;
        }
        buttonStates["buildSelect"] = false;
        if (kept)
            tool->think(kDt);
        else
            tool->dropBad();
        settle();
        return kept && alive(held.get());
    }

    // Picks one of the offered tray pieces, takes it and places it; false when none was kept.
    static bool addOne(Draw& draw, int tray, float front, Ship& s)
    {
        std::vector<GameObject*> choices = offered(tray);
        if (choices.empty())
            return false;
        GameObject* trayPiece = choices[size_t(draw.below(int(choices.size())))];
        auto* tp = componentOf<CoBuilderTrayPiece>(trayPiece);
        GoTempl* templ = tp ? tp->getPieceTempl() : nullptr;
        std::string side;
        if (!place(draw, trayPiece, tray == 1, front, side))
            return false;
        s.built += (s.built.empty() ? "" : ", ") + (templ ? templ->m_name : std::string("?")) + " " + side;
        return true;
    }

    // The newcomer's ship: some guns first (at least one), then some structure pieces.
    static void build(Draw& draw, Ship& s)
    {
        GameObject* own = ship();
        GameObject* enemy = enemyShip();
        ASSERT_TRUE(own && enemy);
        const float front = goPosition(enemy).m[0] >= goPosition(own).m[0] ? 1.0f : -1.0f;
        auto* resources = componentOf<CoResourceManager>(own);
        CoPlayerData* data = CoPlayerData::of(g_currentEnv.get());
        ASSERT_TRUE(resources && data);
        const int freeSlots = data->getMaxGuns() - resources->gunsUsed();
        const int guns = freeSlots > 0 ? 1 + draw.below(freeSlots) : 0;
        for (int i = 0; i < guns; ++i)
            addOne(draw, 1, front, s);
        const int structure = draw.below(kMostStructurePieces + 1);
        for (int i = 0; i < structure; ++i)
            addOne(draw, 0, front, s);
        settle();
        s.guns = resources->gunsUsed();
        s.material = resources->materialUsed();
    }

    // A press on the enemy's core with the grab tool: the flag the player's guns go for first.
    static void flagEnemyCore()
    {
        CoBuilderToolGrab* tool = grabTool();
        GameObject* enemy = enemyShip();
        ASSERT_TRUE(tool && enemy);
        GameObject* core = enemy->findDescendantWithComponent("victoryPiece");
        ASSERT_NE(core, nullptr);
        tool->toggleTargetFlag(core);
        settle();
        GameObject* flagGo = g_currentEnv->findGoWithComponent("targetFlag");
        auto* flag = flagGo ? componentOf<CoTargetFlag>(flagGo) : nullptr;
        EXPECT_TRUE(flag && flag->m_targetPiece.get() == core) << "the flag did not find the enemy's core";
    }

    // The go button's battle: the battle intro, then the battle until a side has lost or the bound.
    static Battle fight(int k)
    {
        Battle b;
        CoLevelLogic* logic = CoLevelLogic::find(g_currentEnv.get());
        EXPECT_NE(logic, nullptr);
        if (!logic)
            return b;
        os::srand(unsigned(1234 + k));
        CoDirector::changeState(g_currentEnv.get(), "battleIntro");
        int passes = 0;
        const int limit = int(kBattleLimit / kDt);
        // HV_STATES prints the ships' states every so many seconds of the battle (for a replay).
        const char* statesText = std::getenv("HV_STATES");
        const int every = statesText ? std::max(1, int(std::atof(statesText) / kDt)) : 0;
        ShipFooting footing;
        while (!logic->m_battleOver && passes < limit) {
            simulationPass(*g_currentEnv, kDt);
            if (CoDirector::isBattleRunning(g_currentEnv.get())) {
                ++passes;
                footing.look(float(passes) * kDt);
            }
            if (every && passes % every == 0 && CoDirector::isBattleRunning(g_currentEnv.get()))
                std::printf("    %5.1f s: %s\n", float(passes) * kDt, stalemate().c_str());
        }
        b.footing = footing.seen;
        b.over = logic->m_battleOver;
        b.won = b.over && logic->m_loserTeam != 0;
        b.seconds = float(passes) * kDt;
        if (!b.over)
            b.end = stalemate();
        return b;
    }

    // The two ships as an undecided battle leaves them: the distance between their cores and
    // between their boxes, and each ship's state.
    static std::string stalemate()
    {
        GameObject* ships[2] = {nullptr, nullptr};
        for (const StrongPtr<GameObject>& go : g_currentEnv->gosWithComponent("ship"))
            if (alive(go.get()))
                ships[CoTeamOwned::teamOf(go.get()) == 0 ? 0 : 1] = go.get();
        if (!ships[0] || !ships[1])
            return ships[0] ? "no enemy ship" : "no player ship";
        GameObject* cores[2];
        Rect boxes[2];
        for (int i = 0; i < 2; ++i) {
            cores[i] = componentOf<CoShip>(ships[i])->m_victoryPiece.get();
            boxes[i] = componentOf<CoShip>(ships[i])->getBounds();
        }
        const float gap = std::max(boxes[0].x0, boxes[1].x0) - std::min(boxes[0].x1, boxes[1].x1);
        char text[160];
        std::snprintf(text, sizeof text, "cores %.0f apart in x, boxes %.0f apart", goPosition(cores[1]).m[0] - goPosition(cores[0]).m[0],
                      gap);
        std::string out = text;
        for (int i = 0; i < 2; ++i)
            out += (i ? "; enemy " : "; player ") + shipState(ships[i], cores[i], cores[1 - i]);
        return out;
    }

    // A ship's core (place, tilt from upright, speed, hit points), its guns (attached, how many a
    // score shot finds able to reach the other's core, the ice on each), its wheels' throttle and
    // its AI.
    static std::string shipState(GameObject* ship, GameObject* core, GameObject* otherCore)
    {
        char text[400];
        if (!alive(core))
            return "without a core";
        const Vec2 at = goPosition(core);
        const Mat3& m = componentOf<CoPlacement>(core)->parallaxedTransform();
        // The tilt of the core's up axis from the world's up, in degrees (90: on its side).
        const float tilt = std::atan2(-m.m[3], m.m[4]) * 180.0f / 3.14159265f;
        auto* body = componentOf<CoBody>(core);
        const Vec2 v = body ? body->getLinearVelocity() : Vec2(0, 0);
        auto* health = componentOf<CoHealth>(core);
        int guns = 0, reach = 0;
        std::string names;
        std::vector<GameObject*> gunGos;
        ship->collectWithComponent("gun", gunGos);
        for (GameObject* g : gunGos) {
            auto* piece = componentOf<CoPiece>(g);
            if (!alive(g) || !piece || !piece->isAttached())
                continue;
            ++guns;
            ScoreShotInfo shot;
            if (alive(otherCore))
                componentOf<CoGun>(g)->requestScoreShot(otherCore, shot);
            const bool reaches = !shot.m_hits.empty() && shot.m_hits.back().m_go.get() == otherCore;
            reach += reaches;
            char ice[32] = "";
            if (piece->m_freezeLevel > 0)
                std::snprintf(ice, sizeof ice, " (ice %.0f)", piece->m_freezeLevel);
            names += (names.empty() ? "" : ", ") + ShipFooting::kindOf(g) + (reaches ? "" : " (no reach)") + ice;
        }
        auto* power = componentOf<CoPowerManager>(ship);
        std::string ai;
        if (auto* enemyAi = componentOf<CoEnemyShipAi>(ship))
            ai = " enemy AI state " + std::to_string(enemyAi->m_state);
        std::snprintf(text, sizeof text, "core at (%.0f, %.0f) tilted %.0f deg, speed %.0f, hp %.0f of %.0f; guns %d attached, %d reach; "
                      "throttle %.2f sign %.0f;%s [%s]",
                      at.m[0], at.m[1], tilt, std::hypot(v.m[0], v.m[1]), health ? health->m_hp : 0.0f,
                      health ? health->m_maxHp : 0.0f, guns, reach, power ? power->m_throttle : 0.0f,
                      power ? power->m_throttleSign : 0.0f, ai.c_str(), names.c_str());
        return text;
    }
};
