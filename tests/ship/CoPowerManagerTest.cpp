#include "ShipLevel.h"

#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "physical/CoWeldJoint.h"
#include "phPhysics.h"
#include "ship/CoMotor.h"
#include "ship/CoPowerManager.h"
#include "support/DirectorPhases.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace shipTest;

namespace {
// A motor weld whose joints have their motors enabled, and a balloon that lifts its own body.
const char* kPowerParts = R"(<gos>
  <go name="motorJoint"><placement/><revoluteJoint><enableMotor>true</enableMotor></revoluteJoint></go>
  <go name="motor">
    <placement/><builderSaveable/><renderLayer/><transformAttach/>
    <weld><isPeg>true</isPeg><jointTempl>/templs/tp/motorJoint</jointTempl></weld><motor/>
  </go>
  <go name="holdMotor" templs="/templs/tp/motor">
    <weld><holdJointTempl>/templs/ts/weldJoint</holdJointTempl></weld>
  </go>
  <go name="wheel" templs="/templs/ts/solid"/>
  <go name="rigidMotor" templs="/templs/tp/motor">
    <weld><isPeg>false</isPeg><jointTempl>/templs/ts/weldJoint</jointTempl></weld>
  </go>
  <go name="balloon">
    <placement/><animator/><balloon/>
    <shapeSource><density>0.1</density><shape><circle><radius>10</radius></circle></shape></shapeSource>
    <body/>
  </go>
</gos>)";

struct PowerLevel : ShipLevel {
    PowerLevel() { putTemplates("templs/tp/parts.xml", kPowerParts); }

    // A ship with a power manager; placement inner XML decides its place and mirror.
    void loadPowered(const std::string& children, const std::string& transform = "<translate>500, 300</translate>",
                     const std::string& power = "")
    {
        load("<gos><go name=\"ship\"><placement><transform>" + transform +
             "</transform></placement><ship/><powerManager>" + power + "</powerManager>" + children + "</go></gos>");
    }
    CoPowerManager* power() { return ship()->getComponentOrWarn<CoPowerManager>(); }
    void throttle(float t, float sign)
    {
        power()->m_throttle = t;
        power()->m_throttleSign = sign;
    }
    void phase(const char* name) { DirectorPhases::setPhase(env.get(), name); }
    void battle()
    {
        phase("battleIntro");
        phase("battle");
    }
    std::vector<CoRevoluteJoint*> joints(const std::string& motor)
    {
        std::vector<CoRevoluteJoint*> out;
        for (auto& j : weld(motor)->m_joints)
            out.push_back(j->getComponentOrWarn<CoRevoluteJoint>());
        return out;
    }
    float vx(const std::string& name) { return part(name)->getComponentOrWarn<CoBody>()->getLinearVelocity().m[0]; }
};

std::string motorOf(const char* name, float x, std::initializer_list<const char*> pieces,
                    const char* templ = "motor")
{
    std::string list;
    for (const char* p : pieces)
        list += std::string("<entry>parent.") + p + "</entry>";
    return "<go name=\"" + std::string(name) + "\" templs=\"/templs/tp/" + templ + "\"><placement><childOffset><translate>" +
           std::to_string(x) + ", 0</translate></childOffset></placement><weld><pieces>" + list +
           "</pieces></weld></go>";
}

// A body "a", two wheels "w1" and "w2" on one motor at a's centre.
const std::string kWheels = part("a", "solid", 0, 0) + part("w1", "solid", 0, 0) + part("w2", "solid", 0, 0) +
                            motorOf("m", 0, {"a", "w1", "w2"});

std::string balloonAt(const char* name, float x, float y)
{
    return "<go name=\"" + std::string(name) +
           "\" templs=\"/templs/tp/balloon\"><placement><childOffset><translate>" + std::to_string(x) + ", " +
           std::to_string(y) + "</translate></childOffset></placement></go>";
}
} // namespace

TEST(CoPowerManager, MotorsFollowTheThrottleOnlyOnceTheBattleRuns)
{
    for (const char* transform : {"<translate>500, 300</translate>", "<translate>500, 300</translate><xmirror/>"}) {
        SCOPED_TRACE(transform);
        DirectorPhases phases;
        PowerLevel level;
        level.loadPowered(kWheels, transform);
        std::vector<CoRevoluteJoint*> joints = level.joints("m");
        ASSERT_EQ(joints.size(), 2u);
        // The driving behaviour has not set anything: an undriven ship starts at rest.
        EXPECT_EQ(level.power()->m_throttle, 0);
        EXPECT_EQ(level.power()->m_throttleSign, 0);

        level.throttle(2, -1);
        for (const char* phase : {"build", "battleIntro"}) {
            level.phase(phase);
            level.run(2);
            for (CoRevoluteJoint* j : joints) {
                EXPECT_EQ(j->getMaxMotorTorque(), 0) << phase;
                EXPECT_EQ(j->storedMotorSpeed(), 0) << phase;
            }
        }
        level.throttle(0, 1);
        level.phase("battle");
        level.run(1);
        for (CoRevoluteJoint* j : joints) {
            EXPECT_EQ(j->getMaxMotorTorque(), 7200);
            EXPECT_EQ(j->storedMotorSpeed(), 0);
        }
        level.throttle(2, -1);
        level.run(1);
        for (CoRevoluteJoint* j : joints) {
            EXPECT_EQ(j->storedMotorSpeed(), 18);
            EXPECT_FLOAT_EQ(j->getMotorSpeed(), 18 * j->mirrorSign());
        }

        level.piece("a")->disconnect();
        level.run(1);
        for (CoRevoluteJoint* j : joints) {
            EXPECT_EQ(j->getMaxMotorTorque(), 0);
            EXPECT_EQ(j->storedMotorSpeed(), 0);
        }
        level.part("m")->kill();
        level.run(1);
        EXPECT_TRUE(level.power()->m_motors.empty());
    }
}

// A motor turns its wheels and holds everything else at its point as a weld does: a gun drawn
// over the wheel and the block beside it are tied rigidly, and only the joints of wheels are
// driven, each turning its wheel against the same piece the same way round.
TEST(CoPowerManager, AMotorDrivesOnlyItsWheelsAndHoldsItsOtherPiecesAsAWeld)
{
    struct Piece {
        const char* name;
        bool wheel;
        float layer;
        float y;
    };
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        // "body0-body1" of each driven joint and of each hold.
        std::vector<std::string> driven, held;
    };
    const Case cases[] = {
        {"a gun drawn over the wheel, beside a block",
         {{"g", false, 3, -30}, {"w", true, 2, 10}, {"b", false, 0, 0}},
         {"w-g"},
         {"g-b"}},
        {"the wheel drawn over a gun and a block",
         {{"w", true, 3, 10}, {"g", false, 2, -30}, {"b", false, 0, 0}},
         {"w-g"},
         {"g-b"}},
        {"two wheels on one block", {{"w", true, 3, 10}, {"v", true, 2, 10}, {"b", false, 0, 0}}, {"w-b", "v-b"}, {}},
        {"a wheel on its block", {{"w", true, 2, 10}, {"b", false, 0, 0}}, {"w-b"}, {}},
        {"a block drawn over its wheel", {{"b", false, 2, 0}, {"w", true, 0, 10}}, {"w-b"}, {}},
        {"two wheels alone", {{"w", true, 2, 10}, {"v", true, 0, 10}}, {"w-v"}, {}},
        {"a motor whose wheel is gone", {{"g", false, 2, -30}, {"b", false, 0, 0}}, {}, {"g-b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirectorPhases phases;
        PowerLevel level;
        ErrorCapture errors;
        std::string children;
        std::vector<const char*> names;
        for (const Piece& p : c.pieces) {
            children += "<go name=\"" + std::string(p.name) + "\" templs=\"" +
                        (p.wheel ? "/templs/tp/wheel" : "/templs/ts/solid") +
                        "\"><placement><childOffset><translate>0, " + std::to_string(p.y) +
                        "</translate></childOffset></placement>" + layer(p.layer) + "</go>";
            names.push_back(p.name);
        }
        std::string list;
        for (const char* n : names)
            list += std::string("<entry>parent.") + n + "</entry>";
        children += "<go name=\"m\" templs=\"/templs/tp/holdMotor\"><placement><childOffset><translate>0, 0"
                    "</translate></childOffset></placement><weld><pieces>" + list + "</pieces></weld></go>";
        level.loadPowered(children);
        CoWeld* weld = level.weld("m");

        std::vector<std::string> driven, held;
        std::vector<CoRevoluteJoint*> revolutes;
        for (const StrongPtr<GameObject>& j : weld->m_joints) {
            if (auto* r = componentOf<CoRevoluteJoint>(j.get())) {
                EXPECT_FALSE(weld->isHold(j.get()));
                driven.push_back(r->body0()->templName() + "-" + r->body1()->templName());
                revolutes.push_back(r);
            } else if (auto* h = componentOf<CoWeldJoint>(j.get())) {
                EXPECT_TRUE(weld->isHold(j.get()));
                held.push_back(h->body0()->templName() + "-" + h->body1()->templName());
            }
        }
        auto sorted = [](std::vector<std::string> v) {
            std::sort(v.begin(), v.end());
            return v;
        };
        EXPECT_EQ(sorted(driven), sorted(c.driven));
        EXPECT_EQ(sorted(held), sorted(c.held));

        // Pieces that hold turn as one, before the battle and in it; a spin given to the first
        // of them carries the other along.
        auto angleOf = [&](const char* name) { return level.part(name)->getComponentOrWarn<CoBody>()->body()->GetAngle(); };
        auto heldApart = [&]() {
            float most = 0;
            for (const std::string& pair : c.held) {
                const std::string a = pair.substr(0, pair.find('-')), b = pair.substr(pair.find('-') + 1);
                most = std::max(most, std::fabs(angleOf(a.c_str()) - angleOf(b.c_str())));
            }
            return most;
        };
        level.throttle(1, 1);
        level.phase("build");
        if (!c.held.empty()) {
            const std::string first = c.held[0].substr(0, c.held[0].find('-'));
            level.part(first)->getComponentOrWarn<CoBody>()->setAngularVelocity(4);
        }
        level.run(20);
        EXPECT_LT(heldApart(), 0.01f) << "before the battle";

        level.battle();
        level.run(30);
        EXPECT_LT(heldApart(), 0.01f) << "in the battle";
        for (CoRevoluteJoint* r : revolutes) {
            EXPECT_EQ(r->getMaxMotorTorque(), 7200);
            EXPECT_EQ(r->storedMotorSpeed(), -9);
            // The wheel (body0) turns against the other piece at the motor's speed.
            EXPECT_NEAR(r->getJointSpeed(), -9, 0.5f);
        }
        EXPECT_TRUE(errors.messages().empty()) << errors.messages().front();
    }
}

// Pieces that touched before a motor joined them at its hub (the builder makes a ship's welds anew
// at every change) touch no more once they share it: two wheels on the hub, which no joint ties
// to each other, would otherwise keep pushing each other apart against the joints that hold both.
TEST(CoPowerManager, PiecesThatTouchedLetGoOnceTheyShareAHub)
{
    DirectorPhases phases;
    PowerLevel level;
    auto wheel = [](const char* name, float x) {
        return "<go name=\"" + std::string(name) + "\" templs=\"/templs/tp/wheel\"><placement><childOffset><translate>" +
               std::to_string(x) + ", 10</translate></childOffset></placement>" + layer(3) + "</go>";
    };
    // Two wheels over a gun and the block it stands on, all overlapping.
    level.loadPowered(wheel("w", 0) + wheel("v", 5) + part("g", "solid", 0, -15, layer(1)) + part("b", "solid", 0, 0));
    const std::vector<std::string> pieces = {"w", "v", "g", "b"};
    auto touching = [&] {
        std::vector<std::string> pairs;
        for (const std::string& p : pieces)
            for (GameObject* o : level.part(p)->getComponentOrWarn<CoBody>()->getTouchingObjects())
                pairs.push_back(p + "-" + o->templName());
        return pairs;
    };
    level.run(1);
    const std::vector<std::string> before = touching();
    ASSERT_NE(std::find(before.begin(), before.end(), "w-v"), before.end()) << ::testing::PrintToString(before);

    // Joined as the builder joins them: the motor's pieces given before it starts.
    StrongPtr<GameObject> motor = level.env->findTempl("/templs/tp/holdMotor")->instantiateChild(level.ship(), false);
    for (const std::string& p : pieces)
        motor->getComponentOrWarn<CoWeld>()->addPiece(level.part(p));
    motor->init();
    level.run(1);
    EXPECT_EQ(touching(), std::vector<std::string>{});
}

TEST(CoPowerManager, MotorsWithoutPiecesJointsOrManagerAreSkipped)
{
    DirectorPhases phases;
    PowerLevel level;
    ErrorCapture errors;
    // A motor on a ship without a power manager, one whose weld holds no piece and one whose
    // joints are rigid welds.
    level.load("<gos><go name=\"bare\"><placement/><ship/>" + part("a", "solid", 0, 0) + motorOf("m", 0, {"a"}) +
               "</go><go name=\"ship\"><placement/><ship/><powerManager/>" + motorOf("empty", 0, {}) +
               part("c", "solid", 0, 0) + part("d", "solid", 40, 0) + motorOf("rigid", 20, {"c", "d"}, "rigidMotor") +
               "</go></gos>");
    auto reports = [&](const char* what) {
        size_t n = 0;
        for (const std::string& m : errors.messages())
            n += m.find(what) != std::string::npos;
        return n;
    };
    EXPECT_EQ(reports("powerManager"), 1u);
    level.battle();
    level.throttle(1, 1);
    level.run(3);
    EXPECT_EQ(level.power()->m_motors.size(), 2u);
    EXPECT_FALSE(level.part("empty")->getComponentOrWarn<CoMotor>()->isAttached());
    EXPECT_EQ(reports("revoluteJoint"), 1u);
}

TEST(CoPowerManager, BalloonShipsDriftTowardsTheTargetSpeed)
{
    struct Case {
        const char* name;
        const char* transform;
        float throttle, sign, start, expectedStep;
    };
    const Case cases[] = {
        {"from rest", "<translate>500, 300</translate>", 1, 1, 0, 0.5f},
        {"mirrored from rest", "<translate>500, 300</translate><xmirror/>", 1, 1, 0, -0.5f},
        {"above the target", "<translate>500, 300</translate>", 1, 1, 600, -0.5f},
        {"almost there", "<translate>500, 300</translate>", 1, 1, 499.8f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirectorPhases phases;
        PowerLevel level;
        level.loadPowered(part("a", "solid", 0, 0) + balloonAt("b", 0, -200), c.transform);
        level.battle();
        level.throttle(c.throttle, c.sign);
        CoBody* body = level.part("a")->getComponentOrWarn<CoBody>();
        body->setLinearVelocity(c.start, 0);
        // Nothing in the first second of the intro.
        level.env->m_time = 0.5f;
        level.run(1);
        EXPECT_FLOAT_EQ(level.vx("a"), c.start);
        level.env->m_time = 2;
        for (int pass = 1; pass <= 3; ++pass) {
            level.run(1);
            float expected = c.start + c.expectedStep * float(pass);
            if (c.expectedStep > 0 && c.start >= 499)
                expected = 500;
            EXPECT_NEAR(level.vx("a"), expected, 1e-3f) << pass;
        }
    }
}

TEST(CoPowerManager, TheBalloonCheckHappensOnceAtTheFirstBattlePass)
{
    {
        // A balloon made later does not make a balloon ship.
        DirectorPhases phases;
        PowerLevel level;
        level.loadPowered(part("a", "solid", 0, 0));
        level.battle();
        level.throttle(1, 1);
        level.run(1);
        level.env->findTempl("/templs/tp/balloon")->instantiateChild(level.ship(), true);
        level.env->m_time = 2;
        level.run(3);
        EXPECT_FLOAT_EQ(level.vx("a"), 0);
    }
    {
        // Losing the balloons later does not stop the push; the motors and the push share a pass,
        // and a killed piece leaves the records at the next pass.
        DirectorPhases phases;
        PowerLevel level;
        level.loadPowered(kWheels + part("c", "solid", 200, 0) + balloonAt("b", 0, -200));
        level.battle();
        level.throttle(1, 1);
        level.run(1);
        level.part("b")->kill();
        level.env->m_time = 2;
        level.run(1);
        EXPECT_EQ(level.joints("m")[0]->storedMotorSpeed(), -9);
        EXPECT_NEAR(level.vx("c"), 0.5f, 1e-3f);
        size_t before = level.coShip()->m_pieceRecords.size();
        level.part("c")->kill();
        level.run(1);
        EXPECT_EQ(level.coShip()->m_pieceRecords.size(), before - 1);
    }
}
