#include "GunLevel.h"

#include "flow/CoLevelLogic.h"
#include "os/Random.h"
#include "support/SoundSpy.h"
#include "ship/CoHealth.h"
#include "weapons/CoGun.h"
#include "weapons/CoSaplin.h"
#include "weapons/CoSaplinLauncher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::string shippedFile(const std::string& relative)
{
    std::ifstream in(std::string(HV_SOURCE_DIR "/objects/") + relative);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Blue carries a saplin launcher, red a cannon, each on a core and a block of the game's own
// pieces, facing each other on flat ground.
struct SaplinBattle : ShipLevel {
    SaplinBattle()
    {
        for (const char* file : {"templs/ship/pieces/base/base.xml", "templs/ship/pieces/guns/guns.xml",
                                 "templs/ship/pieces/blocks/blocks.xml", "templs/ship/weld.xml",
                                 "templs/weapons/charges.xml", "templs/weapons/saplin.xml", "templs/vfx/cannon.xml",
                                 "templs/vfx/simpleExplosion.xml", "templs/game/game.xml"})
            putTemplates(file, shippedFile(file));
        load("<gos><go name=\"logic\"><levelLogic/><debrisManager/></go>"
             "<go name=\"ground\"><placement><transform>" + translate(600, 400) + "</transform></placement>"
             "<shapeSource><density>0</density><shape><convexPoly><vertices><entry>-2000, -20</entry><entry>2000, -20</entry>"
             "<entry>2000, 20</entry><entry>-2000, 20</entry></vertices></convexPoly></shape></shapeSource>"
             "<body><collideBelong><entry>groundPhysical</entry></collideBelong>"
             "<collideWith><entry>shipPhysical</entry><entry>bulletPhysical</entry></collideWith></body></go>" +
             ship("blue", 0, 300, "", "saplinLauncher") + ship("red", 1, 800, "<xmirror/>", "cannon") + "</gos>");
    }

    static std::string ship(const std::string& name, int team, float x, const std::string& mirror, const std::string& gun)
    {
        auto child = [](const std::string& n, const std::string& templ, float dx, float dy,
                        const std::string& inner = "") {
            return "<go name=\"" + n + "\" templs=\"/templs/ship/" + templ + "\"><placement><childOffset>" +
                   translate(dx, dy) + "</childOffset></placement>" + inner + "</go>";
        };
        auto weld = [&](const std::string& n, float dx, float dy, const char* a, const char* b) {
            return child(n, "weld", dx, dy,
                         std::string("<weld><pieces><entry>parent.") + a + "</entry><entry>parent." + b +
                             "</entry></pieces></weld>");
        };
        return "<go name=\"" + name + "\"><placement><transform>" + translate(x, 300) + mirror +
               "</transform></placement><ship/><gunManager/><teamOwned><teamId>" + std::to_string(team) +
               "</teamId></teamOwned>" + child("core", "pieces/base/root", 0, 0) +
               child("below", "pieces/blocks/woodBlock", -40, 0) + child("gun", "pieces/guns/" + gun, 0, -40) +
               weld("w1", 0, -20, "core", "gun") + weld("w3", -20, 0, "core", "below") + "</go>";
    }

    void startBattle()
    {
        DirectorPhases::setPhase(env.get(), "battleIntro");
        run(60);
        DirectorPhases::setPhase(env.get(), "battle");
    }

    GameObject* liveSaplin()
    {
        for (auto& g : env->m_gos)
            if (g->templName() == "saplin" && !g->isDestroyed())
                return g.get();
        return nullptr;
    }
};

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
    SaplinBattle level;
    SoundSpy sounds({"saplinLand", "saplinReturn"});
    level.startBattle();
    GameObject* gunGo = level.go("blue")->findChild("gun");
    auto* launcher = gunGo->getComponentOrWarn<CoSaplinLauncher>();
    Trace trace;
    StrongPtr<GameObject> current;
    for (int pass = 0; pass < 60 * 60 && trace.throws < 2; ++pass) {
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
