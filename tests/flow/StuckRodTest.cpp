// A lightning rod stuck in a ship pushes none of its pieces. A newcomer's ship in the drift mines
// shows what else happens: a rod struck its front wheel, stuck there with its circle inside the
// core, and the contact between the light rod and the core, pushed apart at each position pass
// while the rod's pin pulled the rod back, shoved the whole ship until it turned over, before
// the rod's strike had done any damage. Here the ship keeps its feet in the first seconds.
#include "NewcomerShips.h"

#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "weapons/CoLightningRod.h"

#include <cmath>

namespace {

class StuckRodTest : public NewcomerShips {};

TEST_F(StuckRodTest, ARodStuckInTheShipShovesItNot)
{
    // The drift mines' ship 104 of the newcomers' sample.
    const int k = 104;
    Ship s;
    GameObject* core = buildSampleShipCore("driftMines", k, s);
    ASSERT_NE(core, nullptr);
    GameObject* ship = builtShip();

    ASSERT_TRUE(runBattleIntro(k));

    // The first three seconds of the battle; every rod stuck in the ship meanwhile.
    float tilt = 0;
    int stuckInShip = 0;
    for (int pass = 0; pass < 180 && !core->isDestroyed(); ++pass) {
        simulationPass(*g_currentEnv, kDt);
        const Mat3& m = componentOf<CoPlacement>(core)->parallaxedTransform();
        tilt = std::max(tilt, std::fabs(std::atan2(-m.m[3], m.m[4])) * 180.0f / 3.14159265f);
        for (const auto& r : g_currentEnv->m_gos) {
            auto* rod = r->isDestroyed() ? nullptr : componentOf<CoLightningRod>(r.get());
            auto* pin = rod && rod->m_joint ? componentOf<CoRevoluteJoint>(rod->m_joint.get()) : nullptr;
            GameObject* holder = pin ? pin->body1() : nullptr;
            while (holder && holder != ship)
                holder = holder->m_parent;
            if (!rod || !rod->m_stuck || !holder)
                continue;
            ++stuckInShip;
            EXPECT_EQ(componentOf<CoBody>(r.get())->m_collideWith, 0u) << "a rod stuck in the ship still collides";
        }
    }
    ASSERT_GT(stuckInShip, 0) << "no rod stuck in the sample's ship: " << s.built;
    EXPECT_LT(tilt, 45.0f) << "the core tilted, degrees";
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

} // namespace
