/*
 * Tests what a ship piece does when it dies or comes loose, driven by dealing damage through
 * CoHealth and stepping the level with run. On death the break sound plays before anything else,
 * then debris is thrown and handed to the debris manager, a death effect is placed with its own
 * copy of the piece's shape, the camera shakes, the piece's welds go and the ship's connectivity
 * is marked dirty. Other tests cover repeated disconnects, the ship's next think cutting loose its
 * attached pieces, death-effect emitter rates scaled by shape area, and when ship detritus is
 * destroyed within a pass. DeathLevel registers the effect templates first and builds a two-piece
 * welded ship for each case.
 */
#include "ShipLevel.h"

#include "core/CoPlacement.h"
#include "effects/CoParticleEmitter.h"
#include "flow/CoCamera.h"
#include "physical/CoDebrisManager.h"
#include "physical/CoShapeSource.h"
#include "render/CoRenderLayer.h"
#include "ship/CoHealth.h"
#include "ship/CoPieceDeathEffect.h"
#include "support/LogRecorder.h"
#include "support/SoundSpy.h"

#include <gtest/gtest.h>

using namespace shipTest;

namespace {
// Debris: a bodied part 10 units right of the root and a part without a body; a death effect
// with its two emitters.
const char* kFx = R"(<gos>
  <go name="debris">
    <placement/>
    <go name="bit"><placement><childOffset><translate>10, 0</translate></childOffset></placement>
      <shapeSource><density>1</density><shape><circle><radius>3</radius></circle></shape></shapeSource>
      <body><collideBelong><entry>shipPhysical</entry></collideBelong></body></go>
    <go name="deco"><placement/></go>
  </go>
  <go name="death">
    <placement/><renderLayer/><shapeSource/><pieceDeathEffect/>
    <go name="smoke"><placement/><particleEmitter/><go name="system"><placement/><particleSystem/></go></go>
    <go name="explosions"><placement/><particleEmitter/><go name="system"><placement/><particleSystem/></go></go>
  </go>
</gos>)";

// Piece data that names both templates of kFx by their paths under /templs/fx; it gives no aim
// spot.
const char* kFxTempls = "<piece><debrisTempl>/templs/fx/debris</debrisTempl>"
                        "<deathEffectTempl>/templs/fx/death</deathEffectTempl></piece>";

// The templates are registered in the constructor so they already exist when a later load builds
// the ship and the piece's death looks them up.
struct DeathLevel : ShipLevel {
    DeathLevel() { putTemplates("templs/fx/fx.xml", kFx); }

    // A ship with the piece "p" (with extra XML) welded to "q", and, when asked, the level logic
    // and the camera.
    void loadDeath(const std::string& pInner, bool logic = true, bool camera = true)
    {
        // The logic object carries both the level logic and the debris manager, so leaving it out
        // removes the manager that debris is handed to.
        std::string others;
        if (logic)
            others += "<go name=\"logic\"><levelLogic/><debrisManager/></go>";
        if (camera)
            others += "<go name=\"camera\"><camera/></go>";
        // p sits at the ship origin and q 40 to its right, with weld w at their midpoint (20, 0)
        // joining them. The assertions below place p at world (500, 300).
        load("<gos>" + others +
             shipXml(shipTest::part("p", "solid", 0, 0, pInner) + shipTest::part("q", "solid", 40, 0) +
                     weldOf("w", "weld", 20, 0, {"p", "q"})) +
             "</gos>");
    }
    // 1000 damage is enough to kill a solid part in every case below.
    void kill(const std::string& name) { part(name)->getComponentOrWarn<CoHealth>()->takeDamage(1000, "normal"); }
    // Only valid when loadDeath was called with logic, since otherwise there is no "logic" object;
    // callers check this first.
    CoDebrisManager* manager() { return go("logic")->getComponentOrWarn<CoDebrisManager>(); }
    // The objects of the environment made from a template of that name.
    std::vector<GameObject*> made(const std::string& templName)
    {
        // Only living root objects count, so the spawned debris and effect are found while pieces
        // and template children nested under other objects are not.
        std::vector<GameObject*> out;
        for (const StrongPtr<GameObject>& g : env->m_gos)
            if (!g->isDestroyed() && !g->m_parent && g->templName() == templName)
                out.push_back(g.get());
        return out;
    }
};
} // namespace

TEST(PieceDeath, ThrowsDebrisShowsItsEffectAndLetsGoOfTheShip)
{
    DeathLevel level;
    level.loadDeath(layer(3) + kFxTempls + "<go name=\"aimSpot\"><placement><childOffset><translate>5, -7"
                                           "</translate></childOffset></placement></go>");
    StrongPtr<GameObject> weld(level.part("w"));
    // The spy listens only for "pieceBreak".
    SoundSpy sounds({"pieceBreak"});
    bool firstOfAll = false;
    // Runs at the moment the sound plays. It records whether no debris, no effect and no weld loss
    // had happened yet, which proves the sound comes first.
    sounds.m_onPlay = [&](const std::string&) {
        firstOfAll = level.manager()->debrisCount() == 0 && level.made("death").empty() && !weld->isDestroyed();
    };
    // The piece's own shape, kept to check that the effect gets a separate copy.
    Shape* pieceShape = level.part("p")->getComponentOrWarn<CoShapeSource>()->shape();
    level.kill("p");

    EXPECT_EQ(sounds.m_played, std::vector<std::string>{"pieceBreak"});
    EXPECT_TRUE(firstOfAll);

    // The bodied part flies off from the resting piece and up, and is bounded by the manager.
    ASSERT_EQ(level.made("debris").size(), 1u);
    GameObject* debris = level.made("debris")[0];
    GameObject* bit = debris->findChild("bit");
    auto* bitBody = bit->getComponentOrWarn<CoBody>();
    // The bit, 10 right of the debris root, moves away from the piece at 20 in x and upward at
    // 200, since negative y is up here.
    EXPECT_NEAR(bitBody->getLinearVelocity().m[0], 20, 1e-3);
    EXPECT_NEAR(bitBody->getLinearVelocity().m[1], -200, 1e-3);
    // Only a range is checked for the spin, from -5 up to but not including 5.
    EXPECT_GE(bitBody->getAngularVelocity(), -5.0f);
    EXPECT_LT(bitBody->getAngularVelocity(), 5.0f);
    // The manager tracks the bodied part, not the debris root. The body-less "deco" is not
    // counted.
    ASSERT_EQ(level.manager()->debrisCount(), 1u);
    EXPECT_EQ(level.manager()->m_debris[0].get(), bit);
    EXPECT_NEAR(goPosition(debris).m[0], 500, 1e-3);

    // The effect stands at the aim spot with its own copy of the piece's shape, drawn at the
    // piece's layer under the piece's layer parent.
    ASSERT_EQ(level.made("death").size(), 1u);
    GameObject* effect = level.made("death")[0];
    // Piece (500, 300) plus the aim spot offset (5, -7) gives (505, 293).
    EXPECT_NEAR(goPosition(effect).m[0], 505, 1e-3);
    EXPECT_NEAR(goPosition(effect).m[1], 293, 1e-3);
    Shape* copy = effect->getComponentOrWarn<CoShapeSource>()->shape();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, pieceShape);
    // The copy keeps the solid piece's area of 40 x 40 = 1600.
    EXPECT_FLOAT_EQ(copy->m_area, 1600);
    auto* effectLayer = effect->getComponentOrWarn<CoRenderLayer>();
    EXPECT_EQ(effectLayer->m_layerParent.get(), level.ship());
    EXPECT_EQ(effectLayer->m_layer, 3.0f);
    EXPECT_TRUE(effect->m_state > 0);

    // The kill starts a camera shake of 0.15.
    EXPECT_FLOAT_EQ(level.go("camera")->getComponentOrWarn<CoCamera>()->m_shakeTimer, 0.15f);
    EXPECT_TRUE(weld->isDestroyed());
    // Losing the weld leaves q with no welds and flags the ship to recompute which pieces are
    // still connected.
    EXPECT_TRUE(level.coShip()->m_connectivityDirty);
    EXPECT_TRUE(level.part("q") && level.piece("q")->getWelds().empty());
}

TEST(PieceDeath, WhatThePieceOrTheLevelLacksIsLeftOut)
{
    struct Case {
        const char* name;
        std::string inner;
        bool logic, camera;
        size_t debris, effects;
        bool notFoundLogged;
    };
    // Each case is the piece data, whether logic and camera exist, the expected number of debris
    // and effects, and whether a lookup failure is logged. Without the logic object debris is
    // still made, but "not found" is logged. Without a debris template, as in the last case, only
    // the effect appears.
    const Case cases[] = {
        {"bare piece", "", true, true, 0, 0, false},
        {"no level logic: debris unmanaged", kFxTempls, false, true, 1, 1, true},
        {"no camera", kFxTempls, true, false, 1, 1, false},
        {"effect at the piece without an aim spot", "<piece><deathEffectTempl>/templs/fx/death</deathEffectTempl></piece>",
         true, true, 0, 1, false},
    };
    for (const Case& c : cases) {
        DeathLevel level;
        level.loadDeath(c.inner, c.logic, c.camera);
        StrongPtr<GameObject> weld(level.part("w"));
        SoundSpy sounds({"pieceBreak"});
        LogRecorder log("coPiece.onDeath");
        // The count before the kill lets the bare case prove that nothing at all was added.
        size_t objects = level.env->m_gos.size();
        level.kill("p");
        EXPECT_EQ(sounds.count("pieceBreak"), 1) << c.name;
        EXPECT_EQ(level.made("debris").size(), c.debris) << c.name;
        EXPECT_EQ(level.made("death").size(), c.effects) << c.name;
        if (c.effects) {
            // None of these pieces has an aim spot, so the effect stands at the piece's own x of
            // 500.
            EXPECT_NEAR(goPosition(level.made("death")[0]).m[0], 500, 1e-3) << c.name;
        }
        if (c.debris == 0 && c.effects == 0) {
            EXPECT_EQ(level.env->m_gos.size(), objects) << c.name;
        }
        // The manager only exists with the logic, and then it must hold exactly the debris made.
        if (c.logic) {
            EXPECT_EQ(level.manager()->debrisCount(), c.debris) << c.name;
        }
        EXPECT_EQ(log.texts(), c.notFoundLogged ? std::vector<std::string>{"not found"} : std::vector<std::string>{})
            << c.name;
        if (c.camera) {
            EXPECT_FLOAT_EQ(level.go("camera")->getComponentOrWarn<CoCamera>()->m_shakeTimer, 0.15f) << c.name;
        }
        // Welds and connectivity are handled the same in every case, whatever else is missing.
        EXPECT_TRUE(weld->isDestroyed()) << c.name;
        EXPECT_TRUE(level.coShip()->m_connectivityDirty) << c.name;
    }

    // A piece outside any ship dies without a ship to tell.
    DeathLevel loose;
    // The piece is placed directly in the level, with no ship above it; its death still plays the
    // break sound.
    loose.load("<gos>" + placedAt("p", "solid", 100, 100) + "</gos>");
    SoundSpy sounds({"pieceBreak"});
    loose.go("p")->getComponentOrWarn<CoHealth>()->takeDamage(1000, "normal");
    EXPECT_EQ(sounds.count("pieceBreak"), 1);
}

TEST(PieceDeath, DisconnectingMarksThePieceAndARepeatIsLoggedAndDoneAgain)
{
    ShipLevel level;
    level.load("<gos><go name=\"watcher\"/>" + ShipLevel::shipXml(part("p", "block", 0, 0)) + "</gos>");
    CoPiece* p = level.piece("p");
    int fired = 0;
    p->m_disconnectedEvent->connect(level.go("watcher"), [&] { ++fired; });
    LogRecorder log("piece");

    // A known time lets the detach time be checked exactly.
    level.env->m_time = 4.25f;
    p->disconnect();
    EXPECT_FALSE(p->m_attached);
    EXPECT_EQ(p->m_detachTime, 4.25f);
    EXPECT_EQ(fired, 1);
    // Counts the piece's started children made from the "disconnectedPiece" template; each
    // disconnect adds one.
    auto marks = [&] {
        int n = 0;
        for (const StrongPtr<GameObject>& child : level.part("p")->m_children)
            n += child->templName() == "disconnectedPiece" && child->m_state > 0;
        return n;
    };
    EXPECT_EQ(marks(), 1);
    EXPECT_TRUE(log.texts().empty());

    // Disconnecting an already loose piece logs a warning but still redoes everything: new detach
    // time, event fired again, a second mark.
    level.env->m_time = 6.0f;
    p->disconnect();
    EXPECT_EQ(log.texts(), std::vector<std::string>{"DISCONNECTING DISCONNECTED PIECE p"});
    EXPECT_EQ(p->m_detachTime, 6.0f);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(marks(), 2);
}

TEST(PieceDeath, WithoutAGunTheShipsNextThinkCutsLooseEveryAttachedPieceOnce)
{
    ShipLevel level;
    // v is the victory piece, a is welded to v, b to a, and c has no weld.
    level.load("<gos><go name=\"watcher\"/>" +
               ShipLevel::shipXml(part("v", "solid", 0, 0, "<victoryPiece/>") + part("a", "solid", 40, 0) +
                                  part("b", "solid", 80, 0) + part("c", "solid", 0, 40) +
                                  weldOf("wva", "weld", 20, 0, {"v", "a"}) + weldOf("wab", "weld", 60, 0, {"a", "b"})) +
               "</gos>");
    std::map<std::string, int> fired;
    for (const char* name : {"v", "a", "c"})
        level.piece(name)->m_disconnectedEvent->connect(level.go("watcher"), [&fired, name] { ++fired[name]; });
    // c is made loose beforehand, at time 1, to show that the cut leaves already-loose pieces
    // alone.
    level.piece("c")->m_attached = false;
    level.piece("c")->m_detachTime = 1.0f;
    level.env->m_time = 2.0f;
    LogRecorder log("piece");
    SoundSpy sounds({"pieceBreak"});

    // Killing b only flags connectivity; the detaching waits for the next run.
    level.part("b")->getComponentOrWarn<CoHealth>()->takeDamage(1000, "normal");
    EXPECT_TRUE(level.coShip()->m_connectivityDirty);
    EXPECT_TRUE(level.piece("v")->m_attached);
    level.run(1);
    EXPECT_FALSE(level.coShip()->m_connectivityDirty);
    EXPECT_FALSE(level.piece("v")->m_attached);
    EXPECT_FALSE(level.piece("a")->m_attached);
    EXPECT_EQ(level.piece("a")->m_detachTime, 2.0f);
    EXPECT_EQ(level.piece("c")->m_detachTime, 1.0f);
    // v and a are cut loose once each at time 2. c keeps its old time and b is dead, so neither
    // fires.
    EXPECT_EQ(fired, (std::map<std::string, int>{{"a", 1}, {"v", 1}}));
    // A second pass fires nothing more and logs no repeat disconnect, so the cut happens once.
    level.run(1);
    EXPECT_EQ(fired, (std::map<std::string, int>{{"a", 1}, {"v", 1}}));
    EXPECT_TRUE(log.texts().empty());
}

TEST(CoPieceDeathEffect, BothEmittersSpawnInProportionToTheShapesArea)
{
    struct Case {
        const char* name;
        std::string shape; // the effect's own shape, empty for none
        std::string rangeXml;
        float expected;
    };
    // Builds a square centred on the origin with half-side h, for example side 40 gives corners at
    // ±20 and area 1600.
    auto square = [](int side) {
        std::string h = std::to_string(side / 2.0f);
        return "<shape><convexPoly><vertices><entry>-" + h + ", -" + h + "</entry><entry>" + h + ", -" + h +
               "</entry><entry>" + h + ", " + h + "</entry><entry>-" + h + ", " + h +
               "</entry></vertices></convexPoly></shape>";
    };
    // The rate grows with area: 2500 / 1600 = 1.5625, and 13.337811 × 1.5625 = 20.84033. No shape
    // gives 0, and a min/max range in the template is overwritten so that min equals max.
    const Case cases[] = {
        {"area 1600", square(40), "", 13.337811f},
        {"area 2500", square(50), "", 20.84033f},
        {"no shape", "", "", 0.0f},
        {"a template range becomes fixed", square(40), "<spawnRate><min>5</min><max>50</max></spawnRate>", 13.337811f},
    };
    for (const Case& c : cases) {
        ShipLevel level;
        // Both emitters get the same XML, so each must be set on its own.
        std::string emitter = "<particleEmitter>" + c.rangeXml + "</particleEmitter>";
        std::string system = "<go name=\"system\"><placement/><particleSystem/></go>";
        level.load("<gos><go name=\"fx\"><placement/><shapeSource>" + c.shape +
                   "</shapeSource><pieceDeathEffect/><go name=\"smoke\"><placement/>" + emitter + system +
                   "</go><go name=\"explosions\"><placement/>" + emitter + system + "</go></go></gos>");
        for (const char* child : {"smoke", "explosions"}) {
            auto* e = level.go("fx")->findChild(child)->getComponentOrWarn<CoParticleEmitter>();
            EXPECT_FLOAT_EQ(e->m_spawnRate.min, c.expected) << c.name << " " << child;
            EXPECT_FLOAT_EQ(e->m_spawnRate.max, c.expected) << c.name << " " << child;
        }
    }

    // An effect without one of its emitters sets the other.
    ShipLevel level;
    // Only the smoke emitter exists, and it still gets the rate for area 1600.
    level.load("<gos><go name=\"fx\"><placement/><shapeSource>" + square(40) +
               "</shapeSource><pieceDeathEffect/><go name=\"smoke\"><placement/><particleEmitter/>"
               "<go name=\"system\"><placement/><particleSystem/></go></go></go></gos>");
    EXPECT_FLOAT_EQ(level.go("fx")->findChild("smoke")->getComponentOrWarn<CoParticleEmitter>()->m_spawnRate.max,
                    13.337811f);
}

namespace {
// Runs a function in its think, at the order it is added with.
class ThinkProbe : public MarkerComponent {
public:
    // Stores the callback; think calls it once per pass.
    explicit ThinkProbe(std::function<void()> f) : MarkerComponent(def()), m_f(std::move(f)) {}
    void think(float) override { m_f(); }
    static MarkerDef* def()
    {
        // One marker definition, made on first use, shared by every probe.
        static StrongPtr<MarkerDef> d(new MarkerDef("thinkProbe"));
        return d.get();
    }
    std::function<void()> m_f;
};

void addProbe(ShipLevel& level, float order, std::function<void()> f)
{
    StrongPtr<Component> probe(new ThinkProbe(std::move(f)));
    // The order is part of the component name so that several probes can sit on the same "probes"
    // object.
    level.go("probes")->addComponent("thinkProbe" + std::to_string(order), probe);
    // Registering with the thinker at that order decides where in each pass the callback runs.
    level.env->m_woThinker->add(probe, order);
}
} // namespace

TEST(CoShipDetritus, GoesAtTheEndOfTheFirstPassThatReachesIt)
{
    ShipLevel level;
    level.load("<gos><go name=\"probes\"/><go name=\"d\"><shipDetritus/><go name=\"child\"/></go>"
               "<go name=\"off\" isActive=\"false\"><shipDetritus/></go>"
               "<go name=\"under\" isActive=\"false\"><go name=\"d2\"><shipDetritus/></go></go></gos>");
    StrongPtr<GameObject> d(level.go("d")), child(d->findChild("child"));
    std::vector<std::string> seen;
    // Probes at 199 and 201 bracket the point in the pass where detritus is destroyed. It is still
    // alive at 199 and gone by 201, in the first pass.
    addProbe(level, 199.0f, [&] { seen.push_back(d->isDestroyed() ? "199 killed" : "199 alive"); });
    addProbe(level, 201.0f, [&] { seen.push_back(d->isDestroyed() ? "201 killed" : "201 alive"); });
    level.run(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"199 alive", "201 killed"}));
    // The detritus's child is destroyed with it.
    EXPECT_TRUE(child->isDestroyed());

    // Inactive, itself or through an ancestor, it waits for a pass in which it is active.
    StrongPtr<GameObject> off(level.go("off")), d2(level.go("under")->findChild("d2"));
    // Inactive detritus, whether inactive itself or through an ancestor, survives passes.
    level.run(2);
    EXPECT_FALSE(off->isDestroyed());
    EXPECT_FALSE(d2->isDestroyed());
    // Activating the ancestor lets d2 go on the next pass, while "off" stays inactive and
    // survives.
    level.go("under")->setActive(true);
    level.run(1);
    EXPECT_TRUE(d2->isDestroyed());
    EXPECT_FALSE(off->isDestroyed());
}
