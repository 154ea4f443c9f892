#include "ShipLevel.h"

#include "core/CoPlacement.h"
#include "os/Random.h"
#include "render/CoRenderLayer.h"
#include "ship/CoHealth.h"
#include "support/ErrorCapture.h"
#include "support/SoundSpy.h"
#include "swf/CoSwfRender.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

using namespace shipTest;

namespace {
// A static floor: fixtures without density make a body that does not move.
std::string ground(float y)
{
    return "<go name=\"ground\"><placement><transform><translate>0, " + std::to_string(y) +
           "</translate></transform></placement><shapeSource><density>0</density><shape><convexPoly><vertices>"
           "<entry>-2000, -20</entry><entry>2000, -20</entry><entry>2000, 20</entry><entry>-2000, 20</entry>"
           "</vertices></convexPoly></shape></shapeSource><body><collideBelong><entry>groundPhysical</entry>"
           "</collideBelong><collideWith><entry>shipPhysical</entry></collideWith></body></go>";
}

std::string maxHp(float hp)
{
    return "<health><maxHp>" + std::to_string(hp) + "</maxHp></health>";
}

Vec4 colorAdd(GameObject* go)
{
    return go->getComponentOrWarn<CoSwfRender>("swfRender")->m_colorAdd;
}
} // namespace

TEST(PieceWear, IceThawsAndItsBlocksGoWithIt)
{
    ShipLevel level;
    level.loadShip(part("p", "solid", 0, 0, "<piece><thawRate>0.5</thawRate><freezeLevel>1</freezeLevel></piece>"));
    CoPiece* p = level.piece("p");
    level.run(1, 0.25f);
    ASSERT_EQ(p->m_iceBlocks.size(), 1u);
    StrongPtr<GameObject> block = p->m_iceBlocks[0];
    // The block rides on the piece at 0.05 of its art's size.
    EXPECT_EQ(block->m_parent, level.part("p"));
    EXPECT_EQ(block->getComponentOrWarn<CoSwfRender>("swfRender")->m_scaleV, Vec2(0.05f, 0.05f));
    level.run(6, 0.25f);
    EXPECT_GT(p->m_freezeLevel, 0);
    EXPECT_FALSE(block->isDestroyed());
    level.run(1, 0.25f);
    EXPECT_EQ(p->m_freezeLevel, 0);
    EXPECT_TRUE(p->m_iceBlocks.empty());
    EXPECT_TRUE(block->isDestroyed());
}

TEST(PieceWear, IceBlockCountsGrowWithIceAndAreaWithinTheirBounds)
{
    struct Row {
        float ice;
        float area;
        int expected;
    };
    const Row rows[] = {
        {0.5f, 1.0f, 1},         // both counts truncate to 0: the floor
        {1, 1600, 1},            //
        {100, 10000, 5},         // capped by the area
        {4, 100000, 32},         // by the ice
        {INFINITY, 1e15f, INT_MAX},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CoPiece::iceBlockTarget(r.ice, r.area), r.expected) << r.ice << " " << r.area;

    // A tiny piece with ice shows exactly one block.
    ShipLevel level;
    std::string tiny = "<shapeSource><density>2</density><shape><circle><radius>1</radius></circle></shape>"
                       "</shapeSource><piece><freezeLevel>50</freezeLevel></piece>";
    level.loadShip(part("p", "solid", 0, 0, tiny));
    level.run(1);
    EXPECT_EQ(level.piece("p")->m_iceBlocks.size(), 1u);
}

TEST(PieceWear, OnlyLoosePiecesAreCrushedByThePiecesTheyTouch)
{
    // p rests on one or two pieces; the supports sit on the ground.
    struct Row {
        const char* name;
        int supports;
        bool attached;
        float perPass;
    };
    const float dt = 1.0f / 60;
    const Row rows[] = {
        {"attached", 2, true, 0},
        {"loose on nothing", 0, false, 0},
        {"loose on one", 1, false, 2500 * dt},
        {"loose on two", 2, false, 12500 * dt},
    };
    for (const Row& r : rows) {
        ShipLevel level;
        std::string supports;
        if (r.supports >= 1)
            supports += part("s1", "solid", r.supports == 1 ? 0 : -20, 40);
        if (r.supports >= 2)
            supports += part("s2", "solid", 20, 40);
        float floorY = 300 + (r.supports ? 60 : 200) + 20;
        level.load("<gos>" + ground(floorY) + ShipLevel::shipXml(part("p", "solid", 0, 0, maxHp(10000)) + supports) +
                   "</gos>");
        level.run(60);
        auto* health = level.part("p")->getComponentOrWarn<CoHealth>();
        int damaged = 0;
        health->m_damagedEvent->connect(level.go("ground"), [&] { ++damaged; });
        level.piece("p")->m_attached = r.attached;
        float before = health->m_hp;
        level.run(3);
        EXPECT_NEAR(before - health->m_hp, 3 * r.perPass, 1e-2) << r.name;
        // A loose piece is hit every pass, by nothing when nothing touches it.
        EXPECT_EQ(damaged, r.attached ? 0 : 3) << r.name;
    }
}

TEST(PieceWear, FlashesStartFadeAndEnd)
{
    ShipLevel level;
    level.loadShip(part("p", "solid", 0, 0));
    CoPiece* p = level.piece("p");
    GameObject* go = level.part("p");

    p->flash(true);
    level.run(1, 0.05f);
    p->flash(false); // a weak flash does not cut a strong one short
    EXPECT_EQ(p->m_flashColour, Vec4(1, 1, 1, 0));
    EXPECT_NEAR(p->m_flashTimer, 0.1f, 1e-6);
    EXPECT_NEAR(colorAdd(go).m[0], 0.1f * 6.6666665f, 1e-5);

    level.run(1, 0.05f);
    p->flash(true); // a strong one restarts it
    EXPECT_EQ(p->m_flashTimer, 0.15f);
    for (int i = 0; i < 5 && p->m_flashTimer > 0; ++i)
        level.run(1, 0.05f);
    EXPECT_EQ(p->m_flashTimer, 0);
    EXPECT_EQ(colorAdd(go), Vec4(0, 0, 0, 0));
    // The fade has ended: nothing more is sent.
    go->getComponentOrWarn<CoSwfRender>("swfRender")->m_colorAdd = Vec4(9, 9, 9, 9);
    level.run(1, 0.05f);
    EXPECT_EQ(colorAdd(go), Vec4(9, 9, 9, 9));

    // A weak flash restarts a weak one; a loose piece does not flash.
    p->flash(false);
    EXPECT_EQ(p->m_flashColour, Vec4(0.3f, 0.3f, 0.3f, 0));
    p->m_flashTimer = 0;
    p->m_attached = false;
    p->flash(true);
    EXPECT_EQ(p->m_flashTimer, 0);
}

TEST(PieceWear, GroundImpactsRaiseDustByStrength)
{
    ShipLevel level;
    level.loadShip(part("p", "solid", 0, 0, layer(3)));
    CoPiece* p = level.piece("p");
    auto* pieceLayer = level.part("p")->getComponentOrWarn<CoRenderLayer>("renderLayer");
    SoundSpy sounds({"groundBumpLight", "groundBumpHeavy"});
    struct Row {
        float impulse;
        const char* dust;  // null: none
        const char* sound; // null: none
    };
    const Row rows[] = {{6000, "lightDriveDust", "groundBumpLight"},
                        {4999, nullptr, nullptr},
                        {5000, "lightDriveDust", "groundBumpLight"},
                        {19999, "lightDriveDust", "groundBumpLight"},
                        {20000, "heavyDriveDust", "groundBumpHeavy"}};
    for (const Row& r : rows) {
        StrongPtr<GameObject> old = p->m_groundDust;
        sounds.m_played.clear();
        p->onGroundImpact(Vec2(510, 330), r.impulse);
        if (old) {
            EXPECT_TRUE(old->isDestroyed()) << r.impulse;
        }
        EXPECT_EQ(sounds.m_played, r.sound ? std::vector<std::string>{r.sound} : std::vector<std::string>{})
            << r.impulse;
        if (!r.dust) {
            EXPECT_EQ(p->m_groundDust, old) << r.impulse;
            continue;
        }
        ASSERT_TRUE(p->m_groundDust && p->m_groundDust != old) << r.impulse;
        GameObject* dust = p->m_groundDust.get();
        EXPECT_EQ(dust->templName(), r.dust);
        EXPECT_EQ(dust->m_parent, level.part("p"));
        EXPECT_EQ(goPosition(dust), Vec2(510, 330));
        auto* dustLayer = dust->getComponentOrWarn<CoRenderLayer>("renderLayer");
        EXPECT_EQ(dustLayer->m_layer, 4);
        EXPECT_EQ(dustLayer->m_layerParent.get(), pieceLayer->m_layerParent.get());
    }
}

TEST(PieceWear, ALandingOnTheGroundRaisesDustWhereItTouches)
{
    ShipLevel level;
    // A heavy piece dropped from high up.
    level.load("<gos>" + ground(600) + placedAt("p", "solid", 300, 100, "<shapeSource><density>40</density></shapeSource>") +
               "</gos>");
    CoPiece* piece = level.go("p")->getComponentOrWarn<CoPiece>();
    for (int i = 0; i < 240 && !piece->m_groundDust; ++i)
        level.run(1);
    ASSERT_TRUE(piece->m_groundDust);
    Vec2 at = goPosition(piece->m_groundDust.get());
    EXPECT_NEAR(at.m[0], 300, 21);
    EXPECT_NEAR(at.m[1], 580, 2);
}

namespace {
// A hull that spreads its hits, welded to three blocks, all standing on the ground; a block t
// lies across b and the unwelded block d. The hull is the ship's victory piece and carries its
// gun, so that the deaths of unwelded pieces leave the welded ones on the ship.
struct ScenarioResult {
    std::vector<Mat3> iceSpots;
    int crushedInPass = -1;
};

ScenarioResult runScenario(unsigned seed)
{
    ScenarioResult result;
    os::srand(seed);
    ShipLevel level;
    level.putTemplates("templs/ts/hull.xml", R"(<gos><go name="hull" templs="/templs/ts/solid">
        <health><damageSpreader>true</damageSpreader></health></go></gos>)");
    std::string pieces = part("hull", "hull", 0, 20, "<victoryPiece/><gun/>") + part("a", "solid", -40, 20) + part("b", "solid", 40, 20) +
                         part("c", "solid", 0, -20) + part("d", "solid", 80, 20) +
                         part("t", "solid", 60, -20, maxHp(2000)) + weldOf("wa", "weld", -20, 20, {"hull", "a"}) +
                         weldOf("wb", "weld", 20, 20, {"hull", "b"}) + weldOf("wc", "weld", 0, 0, {"hull", "c"});
    level.load("<gos>" + ground(360) + ShipLevel::shipXml(pieces) + "</gos>");
    level.run(30);
    auto health = [&](const char* n) { return level.part(n)->getComponentOrWarn<CoHealth>(); };

    // Hits on the hull land on its three blocks.
    EXPECT_NEAR(health("hull")->takeDamage(10, "fire"), 0.19f, 1e-6);
    for (const char* n : {"a", "b", "c"})
        EXPECT_NEAR(health(n)->m_hp, 98.1f, 1e-4) << n;
    EXPECT_EQ(health("hull")->m_hp, 100);

    // Ice hits grow a block on each iced piece.
    for (const char* n : {"a", "b", "c"})
        health(n)->takeDamage(1, "ice");
    level.run(1);
    for (const char* n : {"a", "b", "c"}) {
        CoPiece* p = level.piece(n);
        EXPECT_EQ(p->m_iceBlocks.size(), 1u) << n;
        for (const StrongPtr<GameObject>& block : p->m_iceBlocks)
            result.iceSpots.push_back(block->getPlacement()->m_childOffset);
    }

    // t, cut loose, is ground down by b and d: 12500 x dt a pass takes 2000 in the tenth pass.
    StrongPtr<GameObject> t(level.part("t"));
    level.piece("t")->m_attached = false;
    for (int pass = 1; pass <= 12 && !t->isDestroyed(); ++pass) {
        level.run(1);
        if (t->isDestroyed())
            result.crushedInPass = pass;
    }

    // The ice thaws away with its blocks.
    level.run(130);
    for (const char* n : {"a", "b", "c"}) {
        EXPECT_EQ(level.piece(n)->m_freezeLevel, 0) << n;
        EXPECT_TRUE(level.piece(n)->m_iceBlocks.empty()) << n;
    }
    return result;
}
} // namespace

TEST(PieceWear, ScenarioHullHitsIceAndCrushing)
{
    ScenarioResult first = runScenario(1234);
    EXPECT_EQ(first.crushedInPass, 10);
    ASSERT_EQ(first.iceSpots.size(), 3u);
    ScenarioResult again = runScenario(1234);
    ASSERT_EQ(again.iceSpots.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(again.iceSpots[i].m[k], first.iceSpots[i].m[k]) << i << " " << k;
}

TEST(PieceWear, MissingEffectTemplatesAreReportedOncePerPathAndSkipped)
{
    ShipLevel level;
    level.putTemplates("templs/vfx/vfx.xml", "<gos/>");
    level.loadShip(part("p", "solid", 0, 0, "<piece><freezeLevel>5</freezeLevel></piece>"));
    CoPiece* p = level.piece("p");
    ErrorCapture errors;
    level.run(3);
    EXPECT_TRUE(p->m_iceBlocks.empty());
    for (int i = 0; i < 2; ++i) {
        p->onGroundImpact(Vec2(0, 0), 6000);
        p->onGroundImpact(Vec2(0, 0), 30000);
    }
    EXPECT_FALSE(p->m_groundDust);
    // Cut loose twice: the missing loose-piece effect is reported once too.
    p->disconnect();
    p->disconnect();
    EXPECT_EQ(errors.count(), 4u);
    for (const char* path : {"/templs/vfx/iceBlock", "/templs/vfx/lightDriveDust", "/templs/vfx/heavyDriveDust",
                             "/templs/vfx/disconnectedPiece"})
        EXPECT_TRUE(errors.contains(path)) << path;
}
