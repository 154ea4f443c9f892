/*
 * Runs the shipped sample cannon duel to its end and checks that it comes out the same on every
 * run. Duel registers every shipped XML template under a few folders, then loads ground, level
 * logic, camera, director and the two ships. fight seeds the random generator, builds a Duel,
 * picks the physics contact split, records the pieces that have health and each cannon's fire
 * times, and runs the intro phase and then the battle phase until the logic reports a loser. The
 * test fights three times with one seed, twice threaded and once serial, and compares the
 * Outcomes.
 */
#include "GunLevel.h"

#include "core/CoPlacement.h"
#include "flow/CoLevelLogic.h"
#include "os/Random.h"
#include "physical/CoRevoluteJoint.h"
#include "Dynamics/phWorld.h"
#include "ship/CoHealth.h"
#include "ship/CoPiece.h"
#include "support/ShippedFile.h"
#include "support/ErrorCapture.h"
#include "support/SoundSpy.h"
#include "weapons/CoExplosive.h"
#include "weapons/CoLobTargetSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

// The game's two sample cannon ships, the player's and the mirrored enemy, on flat ground with
// the level logic, the debris manager, a director and a camera: everything from the shipped
// templates.
struct Duel : ShipLevel {
    Duel()
    {
        namespace sfs = std::filesystem;
        const sfs::path objects(HV_SOURCE_DIR "/objects");
        // Each .xml file below these folders is registered under its path relative to objects, so
        // the templs paths in the level XML, such as /templs/ship/sample/duelPlayer, resolve to
        // the shipped files.
        for (const char* folder : {"templs/ship", "templs/weapons", "templs/vfx", "templs/game", "templs/level"})
            for (const auto& entry : sfs::recursive_directory_iterator(objects / folder))
                if (entry.path().extension() == ".xml") {
                    const std::string relative = sfs::relative(entry.path(), objects).string();
                    putTemplates(relative, shippedFile(relative));
                }
        // The ground is 520 below the origin with density 0, and it collides with ship and bullet
        // bodies. The enemy stands 600 units right of the player, mirrored by xmirror.
        load("<gos><go name=\"ground\" templs=\"/templs/level/ground\"><placement><transform>" + translate(0, -520) +
             "</transform></placement><shapeSource><density>0</density></shapeSource><body><collideBelong>"
             "<entry>groundPhysical</entry></collideBelong><collideWith><entry>shipPhysical</entry>"
             "<entry>bulletPhysical</entry></collideWith></body></go>"
             "<go name=\"logic\"><levelLogic/><debrisManager><maxDebris>40</maxDebris></debrisManager></go>"
             "<go name=\"camera\"><camera/></go><go name=\"director\"><director/></go>"
             "<go name=\"player\" templs=\"/templs/ship/sample/duelPlayer\"><placement><transform>" +
             translate(300, 320) + "</transform></placement></go>"
             "<go name=\"enemy\" templs=\"/templs/ship/sample/duelEnemy\"><placement><transform>" +
             translate(900, 320) + "<xmirror/></transform></placement></go></gos>");
    }
};

const char* const kShips[] = {"player", "enemy"};
const char* const kCannons[] = {"gunL", "gunR"};

// passes counts battle passes until the logic reports the battle over; loser stays -1 until it is
// read from the logic; hp maps "ship.piece" to hit points, or -1e9 for a piece without health.
struct Outcome {
    int passes = 0;
    int loser = -1;
    std::map<std::string, float> hp;
    bool operator==(const Outcome&) const = default;
};

// The battle from the intro to its end (or 120 simulated s): workerContacts picks threaded
// (0: every contact update on the workers) or serial (INT_MAX) physics.
Outcome fight(unsigned seed, int workerContacts)
{
    DirectorPhases phases;
    ErrorCapture errors;
    // Seeded before the level is built, so that two fights with one seed draw the same numbers
    // from load onwards.
    os::srand(seed);
    Duel level;
    level.world()->SetMinWorkerContacts(workerContacts);
    CoLevelLogic* logic = CoLevelLogic::find(level.env.get());
    EXPECT_NE(logic, nullptr);
    if (!logic)
        return {};

    // Every piece of both ships by name, held so that dead ones can still be read.
    std::map<std::string, StrongPtr<GameObject>> pieces;
    // Keys are "ship.child", such as "enemy.gunL". The StrongPtr keeps destroyed pieces readable
    // for the hit-point record.
    for (const char* ship : kShips)
        for (const auto& [name, child] : level.go(ship)->m_childrenByName)
            if (componentOf<CoHealth>(child.get()))
                pieces[std::string(ship) + "." + name] = child;
    EXPECT_EQ(pieces.size(), 22u);

    std::map<std::string, std::vector<float>> shots;
    for (const char* ship : kShips)
        for (const char* cannon : kCannons) {
            GameObject* go = level.go(ship)->findChild(cannon);
            std::string name = std::string(ship) + "." + cannon;
            // Each fire event appends the environment time to that cannon's list; only fired
            // cannons get an entry, which the empty check after the intro relies on.
            gunTest::gunOf(go)->m_fireEvent->connect(go, [&level, &shots, name] {
                shots[name].push_back(level.env->m_time);
            });
        }

    DirectorPhases::setPhase(level.env.get(), "battleIntro");
    // At 60 passes per simulated second, as the 120 * 60 bound assumes, this is one second of
    // intro.
    level.run(60);
    // By the battle the barrels have turned from their rest to the arcs through the enemy core.
    for (const char* ship : kShips)
        for (const char* cannon : kCannons) {
            GameObject* go = level.go(ship)->findChild(cannon);
            auto* joint = go->findChild("joint")->getComponentOrWarn<CoRevoluteJoint>();
            GameObject* foe = level.go(std::string(ship) == "player" ? "enemy" : "player")->findChild("root");
            // The lob aim at the foe's root gives the angle the joint should target: within 0.01
            // of it, and the joint itself within 0.05 of its target.
            const float aimed = go->getComponentOrWarn<CoLobTargetSource>()->aim(foe).jointAngle;
            EXPECT_NEAR(joint->targetAngle(), aimed, 0.01f) << ship << "." << cannon;
            EXPECT_NEAR(joint->getJointAngle(), joint->targetAngle(), 0.05f) << ship << "." << cannon;
        }
    EXPECT_TRUE(shots.empty()) << "no shot before the battle";

    DirectorPhases::setPhase(level.env.get(), "battle");
    bool armed = false;
    Outcome out;
    // At most 7200 passes, 120 s at 60 per second. out.passes is left at the pass the battle ended
    // in, and it is the count compared between runs. armed notes whether any explosive was ever
    // armed on any pass.
    for (; out.passes < 120 * 60 && !logic->m_battleOver; ++out.passes) {
        level.run(1);
        for (auto& g : level.env->m_gos)
            if (auto* e = componentOf<CoExplosive>(g.get()))
                armed = armed || e->m_armed;
    }
    EXPECT_TRUE(logic->m_battleOver) << "still fighting after 120 s";
    out.loser = logic->m_loserTeam;
    EXPECT_TRUE(out.loser == 0 || out.loser == 1) << out.loser;
    EXPECT_TRUE(armed);

    // Each cannon every 2 s (and the pass or two its countdown ends in); a ship's two cannons
    // never within 0.2 s of each other.
    for (const char* ship : kShips) {
        std::vector<float> both;
        for (const char* cannon : kCannons) {
            const std::vector<float>& times = shots[std::string(ship) + "." + cannon];
            EXPECT_FALSE(times.empty()) << ship << "." << cannon;
            for (size_t i = 1; i < times.size(); ++i) {
                EXPECT_GE(times[i] - times[i - 1], 2.0f - 1e-3f) << ship << "." << cannon;
                // The upper bound is 2 + 2.5 / 60, about 2.042 s, which lets a countdown end up to
                // two and a half passes late.
                EXPECT_LE(times[i] - times[i - 1], 2.0f + 2.5f / 60) << ship << "." << cannon;
            }
            both.insert(both.end(), times.begin(), times.end());
        }
        // Both cannons' times are merged and sorted, so each gap is between consecutive shots of
        // one ship.
        std::sort(both.begin(), both.end());
        for (size_t i = 1; i < both.size(); ++i) {
            EXPECT_GE(both[i] - both[i - 1], 0.2f - 1e-3f) << ship;
        }
    }

    // The loser lost pieces to the blasts: dead, or cut off from its core.
    const std::string losing = kShips[out.loser == 1 ? 1 : 0];
    // Loser 1 picks the enemy, otherwise the player. A piece counts as lost if it is destroyed,
    // has no CoPiece, or is no longer attached.
    int lost = 0;
    for (const auto& [name, go] : pieces) {
        auto* health = componentOf<CoHealth>(go.get());
        auto* piece = componentOf<CoPiece>(go.get());
        // The hit points of both ships' pieces are recorded, not only the loser's, so the runs are
        // compared piece by piece.
        out.hp[name] = health ? health->m_hp : -1e9f;
        if (name.starts_with(losing + "."))
            lost += go->isDestroyed() || !piece || !piece->m_attached;
    }
    EXPECT_GT(lost, 0);
    // Any captured error fails the fight, showing the first message.
    EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.messages().front() : "");
    return out;
}

} // namespace

TEST(CannonBattle, SampleShipsFightToALoserTheSameWayEveryRun)
{
    // The spy counts across all three fights, but it is read only after the first one.
    SoundSpy sounds({"explosiveExplode", "cannonFire"});
    const Outcome threaded = fight(4711, 0);
    EXPECT_GT(sounds.count("explosiveExplode"), 0);
    EXPECT_GT(sounds.count("cannonFire"), 0);
    // A second threaded run with the same seed must end on the same pass with the same hit points.
    const Outcome again = fight(4711, 0);
    EXPECT_EQ(again.passes, threaded.passes);
    EXPECT_EQ(again.hp, threaded.hp);
    // INT_MAX keeps every contact update off the workers. The serial run must match the threaded
    // one in passes, loser and every piece's hit points.
    const Outcome serial = fight(4711, INT_MAX);
    EXPECT_EQ(serial.passes, threaded.passes);
    EXPECT_EQ(serial.loser, threaded.loser);
    EXPECT_EQ(serial.hp, threaded.hp);
}
