#include "SaplinLevel.h"

#include "flow/CoLevelLogic.h"
#include "os/Random.h"
#include "support/SoundSpy.h"
#include "ship/CoHealth.h"
#include "weapons/CoGun.h"
#include "weapons/CoSaplin.h"
#include "weapons/CoSaplinLauncher.h"

#include <gtest/gtest.h>


namespace {

// What one saplin did, pass by pass, until the launcher threw its second one.
struct Trace {
    std::vector<int> states;
    int lands = 0;
    int returns = 0;
    int throws = 0;
    float damageDealt = 0;
    int secondThrowPass = -1;
    bool gunPausedWhileOut = false;
    bool operator==(const Trace&) const = default;
};

Trace fly()
{
    DirectorPhases phases;
    // Red's cannon only scratches: the launcher must outlive a saplin's trip for it to throw again.
    SaplinBattle level([](std::string guns) {
        const std::string dps = "<dps>40</dps>";
        return guns.replace(guns.find(dps), dps.size(), "<dps>1</dps>");
    });
    SoundSpy sounds({"saplinLand", "saplinReturn"});
    level.startBattle();
    GameObject* gunGo = level.go("blue")->findChild("gun");
    auto* launcher = gunGo->getComponentOrWarn<CoSaplinLauncher>();
    Trace trace;
    StrongPtr<GameObject> current;
    // The gun it clings to shares the crushing with the core it is welded to: about a minute to fall.
    for (int pass = 0; pass < 60 * 120 && trace.throws < 2; ++pass) {
        level.run(1);
        GameObject* s = level.liveSaplin();
        if (s && s != current.get()) {
            current = s;
            ++trace.throws;
            if (trace.throws == 2)
                trace.secondThrowPass = pass;
        }
        if (s) {
            const int st = s->getComponentOrWarn<CoSaplin>()->m_state;
            if (trace.states.empty() || trace.states.back() != st)
                trace.states.push_back(st);
        }
    }
    // Only the saplin hurts the red ship.
    for (const char* piece : {"core", "below", "gun"})
        if (GameObject* p = level.go("red")->findChild(piece))
            if (auto* h = p->getComponentOrWarn<CoHealth>())
                trace.damageDealt += h->m_maxHp - h->m_hp;
    trace.gunPausedWhileOut = launcher->m_gun->m_paused;
    trace.lands = sounds.count("saplinLand");
    trace.returns = sounds.count("saplinReturn");
    return trace;
}

} // namespace

TEST(SaplinBattle, ThrowsCrushesComesHomeAndThrowsAgain)
{
    os::srand(11);
    const Trace trace = fly();
    EXPECT_EQ(trace.throws, 2);
    // Flying, clinging to a red piece, leaping off when the ground is near, flying home; then
    // the next saplin flies.
    EXPECT_EQ(trace.states, (std::vector<int>{2, 3, 1, 4, 2}));
    EXPECT_GE(trace.lands, 1);
    EXPECT_EQ(trace.returns, 1);
    EXPECT_GT(trace.damageDealt, 0);
    EXPECT_TRUE(trace.gunPausedWhileOut);

    os::srand(11);
    EXPECT_EQ(fly(), trace);
}
