#include "SaplinLevel.h"

#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "physical/CollisionCallback.h"
#include "ship/CoHealth.h"
#include "ship/CoPiece.h"
#include "ship/CoShipMaterial.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"
#include "support/SoundSpy.h"
#include "weapons/CoGun.h"
#include "weapons/CoGunManager.h"
#include "weapons/CoSaplin.h"
#include "weapons/CoSaplinLauncher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

// The level before the battle: nothing fires by itself, the test drives the launcher.
struct Launcher {
    DirectorPhases phases;
    SaplinBattle level;
    GameObject* gunGo;
    CoSaplinLauncher* launcher;
    CoRevoluteJoint* joint;

    explicit Launcher(const std::function<std::string(std::string)>& editGuns = nullptr) : level(editGuns)
    {
        level.run(2);
        gunGo = level.go("blue")->findChild("gun");
        launcher = gunGo->getComponentOrWarn<CoSaplinLauncher>();
        joint = gunGo->findChild("joint")->getComponentOrWarn<CoRevoluteJoint>();
    }

    int livePreFire()
    {
        int n = 0;
        for (auto& child : gunGo->m_children)
            n += child->templName() == "preFireSaplin" && !child->isDestroyed();
        return n;
    }

    // Fires and throws at once; the saplin thrown.
    CoSaplin* throwSaplin()
    {
        launcher->onFire();
        launcher->swing(100.0f);
        GameObject* s = level.liveSaplin();
        return s ? s->getComponentOrWarn<CoSaplin>() : nullptr;
    }

    GameObject* red(const char* piece) { return level.go("red")->findChild(piece); }
};

float len(const Vec2& v)
{
    return std::sqrt(v.m[0] * v.m[0] + v.m[1] * v.m[1]);
}

std::string hex(const void* p)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
    return buf;
}

} // namespace

TEST(SaplinLaunch, PowerSearchCases)
{
    const Vec2 zero(0, 0);
    int halvings = -1;

    // Straight above (or below) the release point: thrown to the left.
    Vec2 v = CoSaplinLauncher::searchLaunch({100, 0}, zero, {100, 300}, zero, 980, 1700, &halvings);
    EXPECT_LT(v.m[0], 0);
    EXPECT_FLOAT_EQ(v.m[1], 2 * v.m[0]);

    // Too little power to search: half of it, no pass.
    v = CoSaplinLauncher::searchLaunch({0, 0}, zero, {500, 0}, zero, 980, 0.005f, &halvings);
    EXPECT_EQ(halvings, 0);
    EXPECT_FLOAT_EQ(v.m[0], 0.0025f);
    EXPECT_FLOAT_EQ(v.m[1], -0.005f);

    // From 1700: 18 halvings, and the power is the middle of the last interval, an odd multiple
    // of 1700 / 2^19.
    v = CoSaplinLauncher::searchLaunch({0, 0}, zero, {700, 100}, zero, 980, 1700, &halvings);
    EXPECT_EQ(halvings, 18);
    const double steps = v.m[0] / (1700.0 / 524288.0);
    EXPECT_NEAR(steps, std::round(steps), 0.05);
    EXPECT_EQ(std::llround(steps) % 2, 1);

    // A first try that meets the target's height exactly counts as too weak: the power found
    // lies just above it, not below.
    v = CoSaplinLauncher::searchLaunch({0, 0}, zero, {850, 0}, zero, 3400, 1700, &halvings);
    EXPECT_GT(v.m[0], 850.0f);
    EXPECT_LE(v.m[0], 850.01f);

    // The barrel's motion is in the velocity: with a target moving alike, the shot is the still
    // one plus that motion.
    const Vec2 moving(40, -25);
    const Vec2 still = CoSaplinLauncher::searchLaunch({0, 0}, zero, {600, 50}, zero, 980, 1700);
    const Vec2 carried = CoSaplinLauncher::searchLaunch({0, 0}, moving, {600, 50}, moving, 980, 1700);
    EXPECT_FLOAT_EQ(carried.m[0], still.m[0] + 40);
    EXPECT_FLOAT_EQ(carried.m[1], still.m[1] - 25);
}

TEST(SaplinLaunch, WithoutATargetHalfThePowerUpAndRightWhateverTheArmDoes)
{
    Launcher l;
    auto* barrelBody = l.gunGo->findChild("barrel")->getComponentOrWarn<CoBody>();
    barrelBody->setLinearVelocity(200, 50);
    l.launcher->m_target = nullptr;
    const Vec2 v = l.launcher->computeLaunch();
    EXPECT_NEAR(v.m[0], 601.04f, 0.01f);
    EXPECT_NEAR(v.m[1], -601.04f, 0.01f);
    EXPECT_NEAR(l.launcher->m_armLength, len({85, -10}), 0.01f);
}

TEST(SaplinLauncher, SwingThrowHoldReturnAndRearm)
{
    Launcher l;
    CoSaplinLauncher& s = *l.launcher;
    EXPECT_EQ(s.m_state, 0);
    EXPECT_EQ(l.livePreFire(), 1);

    s.onFire();
    EXPECT_EQ(s.m_state, 1);
    EXPECT_FALSE(l.joint->enableTargetAngle());
    EXPECT_FLOAT_EQ(l.joint->storedMotorSpeed(), len(s.m_launchVel) / s.m_armLength);

    // Far from the release angle the arm swings on; within two passes of it the saplin goes.
    const float release = 1.5707963f - s.pieceAngle();
    const float remaining = release - l.joint->getJointAngle();
    const float dtThrow = remaining / l.joint->getMotorSpeed() / 2.0f;
    s.swing(dtThrow * 0.99f);
    EXPECT_EQ(s.m_state, 1);
    EXPECT_FALSE(l.level.liveSaplin());
    s.swing(dtThrow * 1.01f);
    EXPECT_EQ(s.m_state, 2);
    GameObject* saplin = l.level.liveSaplin();
    ASSERT_TRUE(saplin);
    EXPECT_EQ(saplin->getComponentOrWarn<CoSaplin>()->m_home.get(), l.gunGo);
    EXPECT_TRUE(s.m_gun->m_paused);
    EXPECT_EQ(l.livePreFire(), 0);
    EXPECT_TRUE(l.joint->enableTargetAngle());
    EXPECT_FLOAT_EQ(l.joint->targetAngle(), l.joint->getJointAngle());

    // Holding, then back to rest at the return speed, which stays in the joint.
    s.hold(0.3f);
    s.hold(0.3f);
    EXPECT_EQ(s.m_state, 2);
    s.hold(0.01f);
    EXPECT_EQ(s.m_state, 0);
    EXPECT_FLOAT_EQ(l.joint->targetAngle(), -s.pieceAngle());
    EXPECT_FLOAT_EQ(l.joint->maxTargetAngleSpeed(), 3.1415925f);

    // With no pre-fire saplin the aim leaves the joint's target alone.
    l.joint->setTargetAngle(0.7f);
    s.m_gunManagerGo->getComponentOrWarn<CoGunManager>()->m_target = l.red("core");
    s.aim();
    EXPECT_FLOAT_EQ(l.joint->targetAngle(), 0.7f);

    s.rearm();
    s.rearm();
    EXPECT_FALSE(s.m_gun->m_paused);
    EXPECT_EQ(l.livePreFire(), 1);
    s.aim();
    EXPECT_FLOAT_EQ(l.joint->targetAngle(), -s.pieceAngle());
}

TEST(SaplinLauncher, ArmFacesTheTargetsSide)
{
    Launcher l;
    auto* manager = l.launcher->m_gunManagerGo->getComponentOrWarn<CoGunManager>();
    CoPlacement* barrel = l.gunGo->findChild("barrel")->getPlacement();
    struct Step {
        GameObject* target;
        bool mirrored;
    };
    // Blue's own block below stands to the left of the launcher, red to the right.
    for (const Step& step : {Step{l.level.go("blue")->findChild("below"), true}, Step{l.red("core"), false},
                             Step{l.level.go("blue")->findChild("below"), true}, Step{nullptr, true}}) {
        manager->m_target = step.target;
        l.launcher->aim();
        EXPECT_EQ(barrel->parallaxedTransform().isMirrored(), step.mirrored);
    }
}

TEST(SaplinLauncher, RestingArmWithNoPowerThrowsOnceItIsPastTheReleaseAngle)
{
    Launcher l;
    l.launcher->m_maxPower = 0;
    l.launcher->onFire();
    EXPECT_EQ(l.joint->storedMotorSpeed(), 0.0f);
    // The launch has no x: the release angle is on the left, already behind the resting arm.
    ASSERT_LT(-1.5707963f - l.launcher->pieceAngle() - l.joint->getJointAngle(), 0);
    l.launcher->swing(1.0f / 60);
    EXPECT_EQ(l.launcher->m_state, 2);
}

TEST(SaplinLauncher, EachSwingLogsItsJointByWholeAddresses)
{
    Launcher l;
    LogRecorder log("go");
    l.launcher->onFire();
    l.launcher->swing(0.0f);
    GameObject* jointGo = l.gunGo->findChild("joint");
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"test " + l.gunGo->templName(), "foo " + hex(jointGo) + " " + hex(l.joint),
                                                     "foo " + hex(l.joint->joint())}));
}

TEST(SaplinLauncher, ArmOfNoLengthIsReportedOnceAndThrowsAtTheNextSwing)
{
    Launcher l([](std::string xml) {
        const std::string from = "<translate>85, -10</translate>";
        xml.replace(xml.find(from), from.size(), "<translate>0, 0</translate>");
        return xml;
    });
    ErrorCapture errors;
    l.joint->setMotorSpeed(1.5f);
    l.launcher->onFire();
    EXPECT_EQ(l.launcher->m_armLength, 0.0f);
    EXPECT_FLOAT_EQ(l.joint->storedMotorSpeed(), 1.5f);
    EXPECT_EQ(errors.count(), 1u);
    l.launcher->swing(1.0f / 60);
    EXPECT_EQ(l.launcher->m_state, 2);
    EXPECT_TRUE(l.level.liveSaplin());
    l.launcher->rearm();
    l.launcher->onFire();
    EXPECT_EQ(errors.count(), 1u);
}

TEST(SaplinLauncher, WithoutASaplinTemplateItReportsOnceAndFiresOnUntilOneIsThere)
{
    Launcher l;
    ErrorCapture errors;
    GoTempl* saplin = l.launcher->m_saplinTempl.get();
    l.launcher->setSaplinTempl(nullptr);
    for (int shot = 0; shot < 2; ++shot) {
        l.launcher->onFire();
        l.launcher->swing(100.0f);
        EXPECT_EQ(l.launcher->m_state, 2);
        EXPECT_FALSE(l.level.liveSaplin());
        EXPECT_TRUE(l.launcher->m_gun->m_paused);
        // No saplin comes home: the end of the hold rearms the gun and loads the arm again.
        l.launcher->hold(1.0f);
        l.launcher->hold(0.0f);
        EXPECT_EQ(l.launcher->m_state, 0);
        EXPECT_FALSE(l.launcher->m_gun->m_paused) << shot;
        EXPECT_EQ(l.livePreFire(), 1);
    }
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_TRUE(errors.contains("no saplinTempl"));
    // Once the template is there the next shot throws, and its hold leaves the gun paused.
    l.launcher->setSaplinTempl(saplin);
    ASSERT_TRUE(l.throwSaplin());
    l.launcher->hold(1.0f);
    l.launcher->hold(0.0f);
    EXPECT_TRUE(l.launcher->m_gun->m_paused);
}

TEST(Saplin, OwnTeamStopsItOnceDetachedPiecesAreIgnored)
{
    Launcher l;
    CoSaplin* s = l.throwSaplin();
    ASSERT_TRUE(s);
    CoBody* body = s->m_owner->getComponentOrWarn<CoBody>();
    EXPECT_EQ(s->m_state, 2);

    GameObject* own = l.level.go("blue")->findChild("core");
    s->onShipSensor(own, nullptr);
    EXPECT_EQ(s->m_state, 1);
    EXPECT_TRUE(s->m_leapt);
    EXPECT_EQ(len(body->getLinearVelocity()), 0.0f);
    body->setLinearVelocity(50, 0);
    s->onShipSensor(own, nullptr);
    EXPECT_EQ(body->getLinearVelocity().m[0], 50.0f);

    // A loose piece, own or enemy, is nothing to the sensor.
    GameObject* enemy = l.red("below");
    enemy->getComponentOrWarn<CoPiece>()->m_attached = false;
    s->onShipSensor(enemy, nullptr);
    EXPECT_EQ(s->m_state, 1);
    enemy->getComponentOrWarn<CoPiece>()->m_attached = true;

    SoundSpy sounds({"saplinLand"});
    s->onShipSensor(enemy, nullptr);
    EXPECT_EQ(s->m_state, 3);
    EXPECT_FALSE(s->m_leapt);
    EXPECT_EQ(sounds.count("saplinLand"), 1);
    EXPECT_EQ(s->m_victim.get(), enemy);
    // Pinned where the block's shape puts a point from far outside (a polygon gives its own
    // outline, the margin only widening what counts as inside), by a joint to that block.
    const Vec2 d = goPosition(s->m_owner) - goPosition(enemy);
    EXPECT_NEAR(std::max(std::fabs(d.m[0]), std::fabs(d.m[1])), 50.0f, 0.05f);
    ASSERT_TRUE(s->m_joint);
    EXPECT_EQ(s->m_joint->getComponentOrWarn<CoRevoluteJoint>()->body1(), enemy);
    EXPECT_FALSE(s->m_shipSensorCallback->isActive());

    // Loose victim: the joint goes and it leaps again.
    StrongPtr<GameObject> pin = s->m_joint;
    enemy->getComponentOrWarn<CoPiece>()->m_attached = false;
    s->sabotage(1.0f / 60);
    EXPECT_EQ(s->m_state, 1);
    EXPECT_TRUE(pin->isDestroyed());
    EXPECT_TRUE(s->m_shipSensorCallback->isActive());
}

TEST(Saplin, CrushesInChunksOfTheTimeClinging)
{
    struct Case {
        float scale;
        int weak;
    };
    for (const Case& c : {Case{1.0f, 0}, Case{0.5f, 0}, Case{0.49f, 1}}) {
        Launcher l;
        CoSaplin* s = l.throwSaplin();
        ASSERT_TRUE(s);
        GameObject* enemy = l.red("below");
        enemy->getComponentOrWarn<CoShipMaterial>()->setDamageScale({{"crush", c.scale}});
        s->land(enemy);
        s->m_dps = 10;
        auto* hp = enemy->getComponentOrWarn<CoHealth>();
        const float before = hp->m_hp;
        bool playing = true;
        s->m_owner->getComponentOrWarn<CoAnimator>()->m_currentRequest = [&]() -> AnimPlayParams* {
            static AnimPlayParams busy("sabatoge");
            return playing ? &busy : nullptr;
        };
        SoundSpy sounds({"damageWeak"});
        for (int i = 0; i < 5; ++i)
            s->sabotage(0.1f);
        EXPECT_EQ(hp->m_hp, before) << "no damage while the animation plays";
        playing = false;
        s->sabotage(0.1f);
        EXPECT_NEAR(before - hp->m_hp, 6.0f * c.scale, 1e-3f);
        EXPECT_EQ(s->m_crushTimer, 0.0f);
        EXPECT_EQ(sounds.count("damageWeak"), c.weak) << c.scale;
    }
}

TEST(Saplin, FliesHomeFasterEachPassAndReloads)
{
    Launcher l;
    CoSaplin* s = l.throwSaplin();
    ASSERT_TRUE(s);
    CoBody* body = s->m_owner->getComponentOrWarn<CoBody>();
    // Far off to the right of home.
    s->m_owner->getPlacement()->setTransform(makeTranslation(goPosition(l.gunGo) + Vec2(400, 0)));
    SoundSpy sounds({"saplinReturn"});
    s->onGroundTouch(nullptr, nullptr);
    EXPECT_EQ(sounds.count("saplinReturn"), 1);
    EXPECT_EQ(s->m_state, 4);
    EXPECT_NEAR(s->m_returnSpeed, 400.0f, 0.5f);
    EXPECT_TRUE(s->m_owner->getPlacement()->parallaxedTransform().isMirrored());
    EXPECT_FALSE(body->m_gravityEffected);
    EXPECT_FALSE(s->m_shipSensorCallback->isActive());
    EXPECT_FALSE(s->m_groundCallback->isActive());

    const float dt = 1.0f / 60;
    s->think(dt);
    EXPECT_NEAR(s->m_returnSpeed, 400.0f + 100.0f * dt, 0.5f);
    EXPECT_NEAR(len(body->getLinearVelocity()), s->m_returnSpeed, 0.5f);
    StrongPtr<GameObject> held(s->m_owner);
    int passes = 1;
    while (!held->isDestroyed() && passes < 120) {
        l.level.run(1);
        ++passes;
    }
    EXPECT_TRUE(held->isDestroyed());
    EXPECT_LT(passes, 60);
    EXPECT_FALSE(l.launcher->m_gun->m_paused);
    EXPECT_EQ(l.livePreFire(), 1);
}

TEST(Saplin, DiesWithItsLauncherAndReloadsNothing)
{
    for (bool killed : {true, false}) {
        Launcher l;
        CoSaplin* s = l.throwSaplin();
        ASSERT_TRUE(s);
        StrongPtr<GameObject> held(s->m_owner);
        s->onGroundTouch(nullptr, nullptr);
        ErrorCapture errors;
        if (killed)
            l.gunGo->kill();
        else
            l.gunGo->getComponentOrWarn<CoPiece>()->m_attached = false;
        s->think(1.0f / 60);
        EXPECT_TRUE(held->isDestroyed());
        EXPECT_TRUE(l.launcher->m_gun->m_paused);
        EXPECT_EQ(l.livePreFire(), 0);
        EXPECT_EQ(errors.count(), 0u);
    }
}

TEST(Saplin, TouchesOfThingsThatAreNoPieces)
{
    Launcher l;
    CoSaplin* s = l.throwSaplin();
    ASSERT_TRUE(s);
    ErrorCapture errors;
    // The ground holds no piece: the sensor ignores it.
    s->onShipSensor(l.level.go("ground"), nullptr);
    EXPECT_EQ(s->m_state, 2);
    EXPECT_EQ(errors.count(), 0u);

    // Something without a shape: the saplin is pinned where it is; with nothing to crush it
    // leaps off at the next pass.
    const Vec2 at = goPosition(s->m_owner);
    GameObject* shapeless = l.level.go("logic");
    s->land(shapeless);
    EXPECT_EQ(s->m_state, 3);
    EXPECT_EQ(goPosition(s->m_owner), at);
    EXPECT_TRUE(errors.contains("shapeSource"));
    s->sabotage(1.0f / 60);
    EXPECT_EQ(s->m_state, 1);
}
