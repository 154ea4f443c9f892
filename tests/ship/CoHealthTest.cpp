/*
 * Tests how CoHealth::takeDamage turns a typed hit into lost hit points, and what follows from it:
 * the returned factor, the freeze level, the damaged and death events, the grey tint and flash on
 * the part, and hits passed on through welds. Each test builds a ShipLevel, loads a ship of parts
 * and sometimes sets hp, freeze or attachment directly before hitting. The events are counted by
 * EventCount, which connects to both events. Error capture covers parts whose health has no maxHp
 * and healths with no piece beside them.
 */
#include "ShipLevel.h"

#include "ship/CoHealth.h"
#include "ship/CoShipMaterial.h"
#include "support/ErrorCapture.h"
#include "swf/CoSwfRender.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace shipTest;

namespace {
// Counts a health's events.
struct EventCount {
    int damaged = 0;
    int death = 0;
    void watch(CoHealth* h, GameObject* owner)
    {
        h->m_damagedEvent->connect(owner, [this] { ++damaged; });
        h->m_deathEvent->connect(owner, [this] { ++death; });
    }
};

// Builds a shipMaterial whose damageScale maps the "fire" damage type to val, so a test can choose
// the factor a fire hit gets.
std::string fireScale(const char* val)
{
    return std::string("<shipMaterial><damageScale><entry><key>fire</key><val>") + val +
           "</val></entry></damageScale></shipMaterial>";
}

Vec4 colorScale(GameObject* go)
{
    return go->getComponentOrWarn<CoSwfRender>("swfRender")->m_colorScale;
}
} // namespace

TEST(CoHealth, DamageTable)
{
    // In each row hpLost equals amount times factor: for example 100 × 0.39 = 39 for the iced
    // piece, and 100 × 1.0 for the loose one.
    struct Row {
        const char* name;
        float ice;
        bool attached;
        bool dead;
        const char* type;
        float amount;
        float hpLost;
        float factor;
        float iceAfter;
        int damagedEvents;
    };
    const Row rows[] = {
        {"attached, no entry", 0, true, false, "fire", 100, 19, 0.19f, 0, 1},
        {"attached, iced", 2, true, false, "fire", 100, 39, 0.39f, 2, 1},
        {"loose", 0, false, false, "fire", 100, 100, 1.0f, 0, 1},
        {"ice on a live piece", 1, true, false, "ice", 5, 0, 1.0f, 6, 0},
        {"ice on a dead piece", 1, true, true, "ice", 5, 0, 1.0f, 1, 0},
    };
    for (const Row& r : rows) {
        ShipLevel level;
        level.loadShip(part("p", "solid", 0, 0, "<health><maxHp>150</maxHp></health>"));
        CoPiece* piece = level.piece("p");
        auto* health = level.part("p")->getComponentOrWarn<CoHealth>();
        // Enough hit points that no row kills.
        health->m_maxHp = 200;
        health->m_hp = r.dead ? 0 : 200;
        piece->m_freezeLevel = r.ice;
        piece->m_attached = r.attached;
        EventCount events;
        events.watch(health, level.ship());
        Vec4 tintBefore = colorScale(level.part("p"));

        EXPECT_NEAR(health->takeDamage(r.amount, r.type), r.factor, 1e-6) << r.name;
        EXPECT_NEAR((r.dead ? 0 : 200) - health->m_hp, r.hpLost, 1e-4) << r.name;
        EXPECT_EQ(piece->m_freezeLevel, r.iceAfter) << r.name;
        EXPECT_EQ(events.damaged, r.damagedEvents) << r.name;
        EXPECT_EQ(events.death, 0) << r.name;
        // A hit that costs nothing must also leave the tint as it was.
        if (r.hpLost == 0) {
            EXPECT_EQ(colorScale(level.part("p")), tintBefore) << r.name;
        }
    }
}

TEST(CoHealth, TheShipMultipliesMaxHp)
{
    ShipLevel level;
    level.loadShip(part("p", "solid", 0, 0), 500, 300, "<healthMultiplier>1.5</healthMultiplier>");
    auto* health = level.part("p")->getComponentOrWarn<CoHealth>();
    // The default maxHp of 100 (see the loose object below) times the ship's multiplier of 1.5
    // gives 150, and hp starts full.
    EXPECT_EQ(health->m_maxHp, 150);
    EXPECT_EQ(health->m_hp, 150);

    // Outside a ship the multiplier is 1.
    level.load("<gos>" + placedAt("loose", "solid", 0, 0) + "</gos>", "other");
    EXPECT_EQ(level.go("loose")->getComponentOrWarn<CoHealth>()->m_maxHp, 100);
}

TEST(CoHealth, TintFollowsTheHitPointsAndTheKillingHitFiresDeath)
{
    ShipLevel level;
    std::string child = "<go name=\"art\"><placement/><swfRender/></go>";
    level.loadShip(part("p", "solid", 0, 0, child));
    GameObject* p = level.part("p");
    auto* health = p->getComponentOrWarn<CoHealth>();
    EventCount events;
    events.watch(health, level.ship());
    level.piece("p")->m_attached = false; // full amounts

    // 6 damage leaves 94 of 100 hp and the tint still white; after 44 more, at 50 hp, it is 0.6.
    health->takeDamage(6, "normal");
    EXPECT_EQ(colorScale(p), Vec4(1, 1, 1, 1));
    health->takeDamage(44, "normal");
    EXPECT_EQ(colorScale(p), Vec4(0.6f, 0.6f, 0.6f, 1));
    // The tint reaches the child's swfRender as well as the part's own.
    EXPECT_EQ(colorScale(p->findChild("art")), Vec4(0.6f, 0.6f, 0.6f, 1));
    EXPECT_EQ(events.damaged, 2);

    // Keeps the part alive as an object after the killing hit destroys it, so its tint can still
    // be read.
    StrongPtr<GameObject> hold(p);
    // The killing hit fires death but not damaged, which stays at 2; at 0 hp the tint is 0.2.
    health->takeDamage(50, "normal");
    EXPECT_EQ(health->m_hp, 0);
    EXPECT_EQ(events.death, 1);
    EXPECT_EQ(events.damaged, 2);
    EXPECT_TRUE(hold->isDestroyed());
    EXPECT_NEAR(colorScale(hold.get()).m[0], 0.2f, 1e-6);
    // A hit on a dead health returns 1.0 and fires no second death.
    EXPECT_EQ(health->takeDamage(50, "normal"), 1.0f);
    EXPECT_EQ(events.death, 1);
}

TEST(CoHealth, OverkillAndHugeHealsKeepTheTintInRange)
{
    struct Row {
        float amount;
        float tint;
    };
    // Infinite damage and a huge heal give tints at the int limits scaled by 0.1 rather than
    // infinities; 300 damage on 100 hp gives -1.3.
    const Row rows[] = {
        {INFINITY, float(INT_MIN * 0.1)},
        {-1e30f, float(INT_MAX * 0.1)},
        {300, float(-13 * 0.1)},
    };
    for (const Row& r : rows) {
        ShipLevel level;
        level.loadShip(part("p", "solid", 0, 0));
        level.piece("p")->m_attached = false;
        StrongPtr<GameObject> p(level.part("p"));
        p->getComponentOrWarn<CoHealth>()->takeDamage(r.amount, "normal");
        EXPECT_EQ(colorScale(p.get()).m[0], r.tint) << r.amount;
    }
}

TEST(CoHealth, FlashStrengthFollowsTheFactor)
{
    struct Row {
        const char* scale;
        bool strong;
    };
    // A factor of 0.5 still gives the weak 0.3 flash; 0.51 gives the strong one, so the cut lies
    // above 0.5.
    for (Row r : {Row{"0.5", false}, Row{"0.51", true}, Row{"0.2", false}}) {
        ShipLevel level;
        level.loadShip(part("p", "solid", 0, 0, fireScale(r.scale)));
        level.part("p")->getComponentOrWarn<CoHealth>()->takeDamage(1, "fire");
        CoPiece* piece = level.piece("p");
        float c = r.strong ? 1.0f : 0.3f;
        EXPECT_EQ(piece->m_flashColour, Vec4(c, c, c, 0)) << r.scale;
        EXPECT_EQ(piece->m_flashTimer, 0.15f) << r.scale;
    }
}

TEST(CoHealth, ASpreaderPassesEachHitToItsWeldedPiecesOnce)
{
    ShipLevel level;
    level.putTemplates("templs/ts/hull.xml", R"(<gos><go name="hull" templs="/templs/ts/solid">
        <health><damageSpreader>true</damageSpreader></health></go></gos>)");
    level.loadShip(part("hull", "hull", 0, 0) + part("a", "solid", -40, 0, fireScale("0.5")) +
                   part("b", "solid", 40, 0) + part("c", "solid", 0, 40, fireScale("2.0")) +
                   part("other", "hull", 0, -40) + part("lone", "hull", 300, 0) +
                   weldOf("wa", "weld", -20, 0, {"hull", "a"}) + weldOf("wa2", "weld", -20, 10, {"a", "hull"}) +
                   weldOf("wb", "weld", 20, 0, {"hull", "b"}) + weldOf("wc", "weld", 0, 20, {"hull", "c"}) +
                   weldOf("wo", "weld", 0, -20, {"hull", "other"}));
    auto health = [&](const char* n) { return level.part(n)->getComponentOrWarn<CoHealth>(); };
    EventCount hullEvents;
    hullEvents.watch(health("hull"), level.ship());

    // Each welded piece takes 10 times its own factor: a 0.5 (95 left), b the attached default
    // 0.19 (98.1), c 2.0 (80). The factor returned is their mean, and the spreader keeps its 100.
    float factor = health("hull")->takeDamage(10, "fire");
    EXPECT_EQ(hullEvents.damaged, 1);
    EXPECT_NEAR(factor, (0.5f + 0.19f + 2.0f) / 3, 1e-6);
    EXPECT_NEAR(health("a")->m_hp, 95, 1e-4);
    EXPECT_NEAR(health("b")->m_hp, 98.1, 1e-4);
    EXPECT_NEAR(health("c")->m_hp, 80, 1e-4);
    EXPECT_EQ(health("hull")->m_hp, 100);
    // other is itself a spreader, and it is not passed the hit.
    EXPECT_EQ(health("other")->m_hp, 100);

    // Crushing and ice stay with the spreader itself.
    level.piece("hull")->m_attached = false;
    // Detached, the hull takes the full 7, so 93 remain, and a is untouched.
    health("hull")->takeDamage(7, "discoCrush");
    EXPECT_EQ(health("hull")->m_hp, 93);
    health("hull")->takeDamage(2, "ice");
    EXPECT_EQ(level.piece("hull")->m_freezeLevel, 2);
    EXPECT_NEAR(health("a")->m_hp, 95, 1e-4);

    // Nobody to pass a hit to: the event fires and the hit counts as ignored.
    EventCount loneEvents;
    loneEvents.watch(health("lone"), level.ship());
    // lone has no welds: the damaged event still fires, hp is unchanged and the factor returned is
    // 1.0.
    EXPECT_EQ(health("lone")->takeDamage(10, "fire"), 1.0f);
    EXPECT_EQ(loneEvents.damaged, 1);
    EXPECT_EQ(health("lone")->m_hp, 100);
}

TEST(CoHealth, AChainWithoutMaxHpIsReportedAndIgnoresHits)
{
    ShipLevel level;
    level.putTemplates("templs/ts/nohp.xml", R"(<gos><go name="noHp" templs="/templs/ts/block">
        <health/><shipMaterial/></go></gos>)");
    ErrorCapture errors;
    level.loadShip(part("p", "noHp", 0, 0) + part("q", "noHp", 40, 0));
    // Two pieces without maxHp give a single error.
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_TRUE(errors.contains("maxHp"));
    auto* health = level.part("p")->getComponentOrWarn<CoHealth>();
    EXPECT_EQ(health->takeDamage(50, "normal"), 1.0f);
    EXPECT_FALSE(level.part("p")->isDestroyed());

    // A health without a piece beside it takes full hits and flashes nothing.
    level.putTemplates("templs/ts/bare.xml", R"(<gos><go name="target"><placement/>
        <health><maxHp>10</maxHp></health></go></gos>)");
    level.load("<gos><go name=\"t\" templs=\"/templs/ts/target\"/></gos>", "other");
    errors.clear();
    // With no piece, the hit goes in full (4 of 10 leaves 6); looking up the piece logs the
    // missing-component error.
    EXPECT_EQ(level.go("t")->getComponentOrWarn<CoHealth>()->takeDamage(4, "fire"), 1.0f);
    EXPECT_EQ(level.go("t")->getComponentOrWarn<CoHealth>()->m_hp, 6);
    EXPECT_TRUE(errors.contains("Requested missing component piece"));
}
