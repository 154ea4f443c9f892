/*
 * Tests the rifle on a level of two ships built from shipped templates. It checks how the rifle's
 * joint rests and then aims as the director phase changes, and what a fired bullet carries. It
 * checks that a missing barrel, fire spot, bullet template or shell stops the shot with one
 * report. It also checks that a rifle ship fighting a cannon ship ends the same way twice for one
 * seed. GunShips writes the level XML and looks things up by side; fight and askEveryGun drive the
 * battle check.
 */
#include "GunLevel.h"

#include "ai/CoLobChaser.h"
#include "core/CoPlacement.h"
#include "flow/CoLevelLogic.h"
#include "os/Random.h"
#include "physical/CoRevoluteJoint.h"
#include "ship/CoTeamOwned.h"
#include "support/ShippedFile.h"
#include "support/ErrorCapture.h"
#include "support/SoundSpy.h"
#include "weapons/CoCannonShell.h"
#include "weapons/CoCannonTargetSource.h"
#include "weapons/CoRifle.h"
#include "weapons/ScoreShotInfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <utility>

namespace {

// Two ships of the game's own pieces on flat ground, each a core and a block side by side with two
// guns of one kind on top; red faces blue mirrored.
struct GunShips : ShipLevel {
    GunShips(const std::string& blueGun, const std::string& redGun)
    {
        // The level XML names these templates by path, so they are put before load() runs.
        for (const char* file :
             {"templs/ship/pieces/base/base.xml", "templs/ship/pieces/guns/guns.xml", "templs/ship/pieces/guns/rifle.xml",
              "templs/ship/pieces/blocks/blocks.xml", "templs/ship/weld.xml", "templs/weapons/charges.xml",
              "templs/weapons/bullets.xml", "templs/vfx/cannon.xml", "templs/vfx/bullet.xml",
              "templs/vfx/shellTrail.xml", "templs/vfx/simpleExplosion.xml", "templs/game/game.xml"})
            putTemplates(file, shippedFile(file));
        // chasedBullet is the rifle bullet with a lobChaser added; shellless has a body but no
        // cannonShell, for the case where the rifle must reject its bullet template.
        putTemplates("templs/rt/rt.xml", R"(<gos>
          <go name="chasedBullet" templs="/templs/weapons/rifleBullet"><lobChaser/></go>
          <go name="shellless"><placement/><shapeSource><density>1</density><shape><circle><radius>3</radius></circle>
            </shape></shapeSource><body/><teamOwned/></go>
        </gos>)");
        // Blue stands at x 300 on team 0; red stands at x 900 on team 1, mirrored so the two ships
        // face each other.
        load("<gos><go name=\"logic\"><levelLogic/><debrisManager/></go>"
             + gunTest::flatGround() +
             ship("blue", 0, 300, blueGun, "") + ship("red", 1, 900, redGun, "<xmirror/>") + "</gos>");
    }

    // The core sits at the ship origin and the wood block 100 to its left; the "left" and "right"
    // guns sit 100 above the core and the block; each weld lies at the midpoint between the two
    // pieces it joins.
    static std::string ship(const std::string& name, int team, float x, const std::string& gun, const std::string& mirror)
    {
        auto child = [](const std::string& n, const std::string& templ, float dx, float dy,
                        const std::string& inner = "") {
            return "<go name=\"" + n + "\" templs=\"/templs/ship/" + templ + "\"><placement><childOffset>" +
                   translate(dx, dy) + "</childOffset></placement>" + inner + "</go>";
        };
        // The weld names its two pieces as siblings, through the "parent." prefix.
        auto weld = [&](const std::string& n, float dx, float dy, const char* a, const char* b) {
            return child(n, "weld", dx, dy,
                         std::string("<weld><pieces><entry>parent.") + a + "</entry><entry>parent." + b +
                             "</entry></pieces></weld>");
        };
        return "<go name=\"" + name + "\"><placement><transform>" + translate(x, 300) + mirror +
               "</transform></placement><ship/><gunManager/><resourceManager/><teamOwned><teamId>" +
               std::to_string(team) + "</teamId></teamOwned>" + child("core", "pieces/base/root", 0, 0) +
               child("below", "pieces/blocks/woodBlock", -100, 0) + child("left", "pieces/guns/" + gun, 0, -100) +
               child("right", "pieces/guns/" + gun, -100, -100) + weld("w1", 0, -50, "core", "left") +
               weld("w2", -100, -50, "below", "right") + weld("w3", -50, 0, "core", "below") + "</go>";
    }

    // By default this returns the gun above the core, which is the one named "left".
    GameObject* gun(const char* side, const char* which = "left") { return go(side)->findChild(which); }
    CoRifle* rifle(const char* side) { return gun(side)->getComponentOrWarn<CoRifle>(); }
    CoRevoluteJoint* joint(const char* side)
    {
        return gun(side)->findChild("joint")->getComponentOrWarn<CoRevoluteJoint>();
    }
    // The newest live shell.
    GameObject* lastShell()
    {
        // The largest m_serial wins, so the shot just fired is found even while older shells still
        // fly; the result is nullptr when no live shell exists.
        GameObject* out = nullptr;
        for (auto& g : env->m_gos)
            if (!g->isDestroyed() && g->hasComponent("cannonShell") && (!out || g->m_serial > out->m_serial))
                out = g.get();
        return out;
    }
    // This counts only objects not destroyed whose template name matches exactly; tests compare it
    // before and after a shot.
    int live(const std::string& templ)
    {
        int n = 0;
        for (auto& g : env->m_gos)
            n += !g->isDestroyed() && g->templName() == templ;
        return n;
    }
};

// This counts every captured message that contains "rifle" as a case-sensitive substring.
int rifleReports(const ErrorCapture& errors)
{
    int n = 0;
    for (const std::string& m : errors.messages())
        n += m.find("rifle") != std::string::npos;
    return n;
}

} // namespace

TEST(Rifle, RestsAboveLevelUntilItHasATargetThenAimsStraight)
{
    DirectorPhases phases;
    GunShips level("rifle", "rifle");
    // The rifle's target source sees out to 5000.
    EXPECT_EQ(level.gun("blue")->getComponentOrWarn<CoCannonTargetSource>()->m_range, 5000.0f);
    DirectorPhases::setPhase(level.env.get(), "build");
    // While building, the joints hold a small rest angle; red is mirrored, so it rests at the
    // opposite sign from blue.
    level.run(10);
    EXPECT_EQ(level.joint("blue")->m_targetAngle, -0.05f);
    EXPECT_EQ(level.joint("red")->m_targetAngle, 0.05f);
    EXPECT_EQ(level.joint("blue")->m_targetAngleGain, 30.0f);
    EXPECT_TRUE(level.joint("blue")->m_enableTargetAngle);

    DirectorPhases::setPhase(level.env.get(), "battleIntro");
    // After 30 passes of the intro the gun manager holds a target, and the joint takes exactly the
    // angle that the target source's aim gives for it.
    level.run(30);
    GameObject* target = level.go("blue")->getComponentOrWarn<CoGunManager>()->m_target.get();
    ASSERT_NE(target, nullptr);
    auto* source = level.gun("blue")->getComponentOrWarn<CoCannonTargetSource>();
    EXPECT_EQ(level.joint("blue")->m_targetAngle, source->aim(target).jointAngle);
}

TEST(Rifle, BulletLeavesAtFireVelAlongTheBarrelWithTheRiflesGroupAndShotDamage)
{
    GunShips level("rifle", "rifle");
    GameObject* gun = level.gun("blue");
    auto* body = gun->getComponentOrWarn<CoBody>();
    // A moving ship, another first group than second, and ice that halves the rate and the dps.
    body->setLinearVelocity(Vec2(300, -80));
    // The body's first filter group is 5 and its second is 9; the bullet must take 5, not 9.
    body->setFilterGroup(5);
    body->m_filterGroup2 = 9;
    gun->getComponentOrWarn<CoPiece>()->m_freezeLevel = 1;
    const int flashes = level.live("rifleFlash");
    level.rifle("blue")->onFire();

    GameObject* shot = level.lastShell();
    ASSERT_NE(shot, nullptr);
    const Mat3 b = gun->findChild("barrel")->getPlacement()->parallaxedTransform();
    const Vec2 v = shot->getComponentOrWarn<CoBody>()->getLinearVelocity();
    // The speed is the barrel's x axis times 1500, so the ship's own velocity of (300, -80) must
    // not show up in it.
    EXPECT_NEAR(v.m[0], b(0, 0) * 1500, 1e-2);
    EXPECT_NEAR(v.m[1], b(1, 0) * 1500, 1e-2);
    EXPECT_EQ(shot->getComponentOrWarn<CoBody>()->m_filterGroup2, 5);
    // A full shot deals 16; at freeze level 1 it deals 8.
    EXPECT_FLOAT_EQ(shot->getComponentOrWarn<CoCannonShell>()->m_maxDamage, 16.0f / 2.0f);
    EXPECT_EQ(CoTeamOwned::teamOf(shot), 0);
    // The bullet starts exactly at the fire spot's transform.
    EXPECT_EQ(shot->getPlacement()->parallaxedTransform(),
              gun->findChild("barrel")->findChild("fireSpot")->getPlacement()->parallaxedTransform());
    EXPECT_EQ(level.live("rifleFlash"), flashes + 1);
}

TEST(Rifle, NoMuzzleEffectNoReportAndNoChaser)
{
    GunShips level("rifle", "rifle");
    ErrorCapture errors;
    CoRifle* rifle = level.rifle("blue");
    // With no fire effect, no flash spawns. The lobChaser on chasedBullet is given no ship, and
    // neither change raises a report.
    rifle->setFireEffectTempl(nullptr);
    rifle->setBulletTempl(level.env->findTempl("/templs/rt/chasedBullet"));
    const int flashes = level.live("rifleFlash");
    rifle->onFire();
    GameObject* shot = level.lastShell();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->getComponentOrWarn<CoLobChaser>()->m_ship.get(), nullptr);
    EXPECT_EQ(level.live("rifleFlash"), flashes);
    EXPECT_EQ(rifleReports(errors), 0);
}

TEST(Rifle, MissingPartsSkipTheShotReportedOnce)
{
    // Each case breaks one thing the shot needs before the rifle fires.
    const std::vector<std::pair<const char*, std::function<void(GunShips&)>>> cases = {
        {"barrel", [](GunShips& l) { l.gun("blue")->findChild("barrel")->kill(); }},
        {"fireSpot", [](GunShips& l) { l.gun("blue")->findChild("barrel")->findChild("fireSpot")->kill(); }},
        {"bulletTempl", [](GunShips& l) { l.rifle("blue")->setBulletTempl(nullptr); }},
        {"cannon shell",
         [](GunShips& l) { l.rifle("blue")->setBulletTempl(l.env->findTempl("/templs/rt/shellless")); }},
    };
    for (const auto& [what, breakIt] : cases) {
        // Each case builds a fresh level, so no state carries over from the case before it.
        GunShips level("rifle", "rifle");
        ErrorCapture errors;
        breakIt(level);
        level.rifle("blue")->onFire();
        // The rifle fires a second time so that the count of exactly one report shows a repeated
        // failure is not reported again.
        level.rifle("blue")->onFire();
        EXPECT_EQ(level.lastShell(), nullptr) << what;
        // A bullet rejected for lacking a cannonShell must not stay alive.
        EXPECT_EQ(level.live("shellless"), 0) << what;
        EXPECT_EQ(rifleReports(errors), 1) << what;
    }
}

TEST(Rifle, AJointlessRifleStillFires)
{
    // The joint only aims the barrel; the bullet leaves along the barrel as it hangs.
    GunShips level("rifle", "rifle");
    ErrorCapture errors;
    // Only the joint is killed; the barrel and its fire spot remain.
    level.gun("blue")->findChild("joint")->kill();
    level.rifle("blue")->onFire();
    EXPECT_NE(level.lastShell(), nullptr);
    EXPECT_EQ(rifleReports(errors), 0);
}

namespace {

struct BattleEnd {
    // -2 means no result; fight returns this when no level logic exists.
    int loser = -2;
    int passes = 0;
    bool operator==(const BattleEnd&) const = default;
};

// What the gun-trace AI asks: every gun of each ship about every live piece of the other.
void askEveryGun(GunShips& level)
{
    int reached = 0;
    // Both directions are asked: blue's guns about red's pieces, then red's guns about blue's
    // pieces.
    for (auto [mine, theirs] : {std::pair{"blue", "red"}, std::pair{"red", "blue"}}) {
        auto* manager = level.go(mine)->getComponentOrWarn<CoGunManager>();
        for (const StrongPtr<GameObject>& gunGo : manager->m_guns) {
            if (!gunGo || gunGo->isDestroyed())
                continue;
            // The ordering of hits is checked only for guns that have a cannonTargetSource.
            const bool straight = gunGo->hasComponent("cannonTargetSource");
            const Vec2 pivot = goPosition(gunGo->findChild("joint"));
            for (const StrongPtr<GameObject>& target : level.go(theirs)->m_children) {
                auto* piece = componentOf<CoPiece>(target.get());
                // Loose pieces, destroyed pieces and children that are not pieces are not asked
                // about.
                if (!piece || !piece->m_attached || target->isDestroyed())
                    continue;
                ScoreShotInfo info;
                gunTest::gunOf(gunGo.get())->requestScoreShot(target.get(), info);
                for (size_t i = 0; i < info.m_hits.size(); ++i) {
                    GameObject* hit = info.m_hits[i].m_go.get();
                    if (i > 0) {
                        GameObject* previous = info.m_hits[i - 1].m_go.get();
                        EXPECT_NE(hit, previous) << mine << " entry " << i;
                        // Along a straight path nearer pieces come first (a piece's half
                        // diagonal apart at most).
                        if (straight) {
                            // With 29 of slack, a hit 100 from the pivot may follow a hit at most
                            // 129 away.
                            EXPECT_GE(length(goPosition(hit) - pivot) + 29, length(goPosition(previous) - pivot));
                        }
                    }
                    // A shot path stops at its target, so the target may only be the last entry.
                    if (hit == target.get()) {
                        EXPECT_EQ(i + 1, info.m_hits.size()) << mine << ": the target ends the list";
                        ++reached;
                    }
                }
            }
        }
    }
    // At least one request must reach its target, or the ordering checks above would have checked
    // nothing.
    EXPECT_GT(reached, 0);
}

BattleEnd fight(unsigned seed)
{
    // The seed is set before the level is built, so two runs with one seed play out the same way.
    os::srand(seed);
    DirectorPhases phases;
    GunShips level("rifle", "cannon");
    CoLevelLogic* logic = CoLevelLogic::find(level.env.get());
    EXPECT_NE(logic, nullptr);
    if (!logic)
        return {};
    SoundSpy sounds({"bulletHit", "rifleFire"});
    ErrorCapture errors;
    DirectorPhases::setPhase(level.env.get(), "battleIntro");
    level.run(60);
    DirectorPhases::setPhase(level.env.get(), "battle");
    BattleEnd end;
    // The loop runs at most 180 * 60 = 10800 passes, 180 seconds at 60 passes a second, and stops
    // once the level logic says the battle is over.
    for (; end.passes < 180 * 60 && !logic->m_battleOver; ++end.passes) {
        level.run(1);
        // The guns are asked only once, at pass 300, five seconds into the battle, while both
        // ships still hold pieces.
        if (end.passes == 5 * 60)
            askEveryGun(level);
    }
    EXPECT_TRUE(logic->m_battleOver) << "after " << end.passes / 60 << " s";
    // Both sounds must play, which shows the rifle fired and its bullets hit something.
    EXPECT_GT(sounds.count("rifleFire"), 0);
    EXPECT_GT(sounds.count("bulletHit"), 0);
    end.loser = logic->m_loserTeam;
    // The shipped rifle, bullet, trail and effects carry everything their components ask for.
    for (const std::string& m : errors.messages())
        ADD_FAILURE() << m;
    return end;
}

} // namespace

TEST(RifleBattle, RifleShipAgainstCannonShipEndsTheSameForOneSeed)
{
    const BattleEnd first = fight(1234);
    // The loser must be 0 or 1, so a run that never found its level logic (loser -2) cannot pass.
    EXPECT_TRUE(first.loser == 0 || first.loser == 1);
    const BattleEnd second = fight(1234);
    EXPECT_EQ(first.loser, second.loser);
    // Matching pass counts show the battle ended on the same pass, not just with the same loser.
    EXPECT_EQ(first.passes, second.passes);
}
