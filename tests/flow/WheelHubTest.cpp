// A wheel's motor turns the wheel alone: the pieces that share its hub and are not wheels hold to
// each other as at a weld. A newcomer's ship on the first level shows what else happens: two pea
// guns put over a wheel's hub beside a wood block swung down about the hub before the battle, and
// from the battle's first step the motor drove the guns against the block, levering them against
// the floor until the ship vaulted over them. Here its guns keep their built place through the
// builder and the battle intro, and the ship keeps its feet in the first seconds of the battle.
#include "NewcomerShips.h"

#include "ship/CoWeld.h"

#include <cmath>

namespace {

class WheelHubTest : public NewcomerShips {
protected:
    // Where a piece is on its ship: its origin in the core's frame and its turn from the core's.
    struct Pose {
        Vec2 at{0, 0};
        float angle = 0;
    };
    static Pose poseOn(GameObject* piece, GameObject* core)
    {
        const Mat3& c = componentOf<CoPlacement>(core)->parallaxedTransform();
        const Mat3& p = componentOf<CoPlacement>(piece)->parallaxedTransform();
        const float dx = p.m[6] - c.m[6], dy = p.m[7] - c.m[7];
        Pose pose;
        pose.at = Vec2(dx * c.m[0] + dy * c.m[1], dx * c.m[3] + dy * c.m[4]);
        pose.angle = std::remainder(std::atan2(p.m[1], p.m[0]) - std::atan2(c.m[1], c.m[0]), 6.2831853f);
        return pose;
    }
};

TEST_F(WheelHubTest, GunsOnAWheelsHubKeepTheirPlaceAndTheShipItsFeet)
{
    // The first level's ship 59 of the newcomers' sample.
    const int k = 59;
    Ship s;
    GameObject* core = buildSampleShipCore("alpha", k, s);
    ASSERT_NE(core, nullptr);
    GameObject* ship = builtShip();

    // What the ship is here for: a motor whose hub two pieces that are not wheels share.
    std::vector<GameObject*> welds;
    ship->collectWithComponent("motor", welds);
    const bool shared = std::any_of(welds.begin(), welds.end(), [](GameObject* w) {
        const auto& pieces = componentOf<CoWeld>(w)->m_pieces;
        return std::count_if(pieces.begin(), pieces.end(),
                             [](const StrongPtr<GameObject>& p) { return !CoPiece::isWheel(p.get()); }) >= 2;
    });
    ASSERT_TRUE(shared) << "the sample's ship no longer hangs pieces on a wheel's hub: " << s.built;

    std::vector<GameObject*> guns;
    ship->collectWithComponent("gun", guns);
    ASSERT_FALSE(guns.empty());
    std::vector<Pose> built;
    for (GameObject* g : guns)
        built.push_back(poseOn(g, core));
    auto checkGuns = [&](const char* when) {
        for (size_t i = 0; i < guns.size(); ++i) {
            const Pose now = poseOn(guns[i], core);
            const Vec2 moved = now.at - built[i].at;
            EXPECT_LT(std::hypot(moved.m[0], moved.m[1]), 5.0f) << "gun " << i << " moved " << when;
            EXPECT_LT(std::fabs(now.angle - built[i].angle), 0.05f) << "gun " << i << " turned " << when;
        }
    };

    // Two seconds in the builder, as the frame loop runs it, then the battle intro.
    for (int pass = 0; pass < 120; ++pass)
        simulationPass(*g_currentEnv, kDt);
    checkGuns("in the builder");
    ASSERT_TRUE(runBattleIntro(k));
    checkGuns("in the battle intro");

    // The first three seconds of the battle: y grows downward.
    const float startY = goPosition(core).m[1];
    float rise = 0, tilt = 0;
    for (int pass = 0; pass < 180 && !core->isDestroyed(); ++pass) {
        simulationPass(*g_currentEnv, kDt);
        const Mat3& m = componentOf<CoPlacement>(core)->parallaxedTransform();
        rise = std::max(rise, startY - goPosition(core).m[1]);
        tilt = std::max(tilt, std::fabs(std::atan2(-m.m[3], m.m[4])) * 180.0f / 3.14159265f);
    }
    EXPECT_LT(rise, 50.0f) << "the core rose";
    EXPECT_LT(tilt, 45.0f) << "the core tilted, degrees";
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

} // namespace
