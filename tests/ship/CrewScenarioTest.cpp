#include "AnimProbe.h"
#include "ShipLevel.h"

#include "core/ComponentOf.h"
#include "flow/CoLevelLogic.h"
#include "os/Random.h"
#include "ship/CoCrewMan.h"
#include "ship/CoHealth.h"
#include "ship/CoTeamOwned.h"
#include "support/ShippedFile.h"
#include "support/DirectorPhases.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <tuple>
#include <iterator>

namespace {

// The game's own pieces, chair, crew and cannon, and a crew folder whose crew man is the game's
// with an animation probe.
struct CrewBattle : ShipLevel {
    CrewBattle()
    {
        for (const char* file :
             {"templs/ship/pieces/base/base.xml", "templs/ship/pieces/guns/guns.xml",
              "templs/ship/pieces/blocks/blocks.xml", "templs/ship/weld.xml", "templs/weapons/charges.xml",
              "templs/vfx/cannon.xml", "templs/vfx/simpleExplosion.xml", "templs/game/game.xml",
              "templs/ship/pieces/base/gunMount/gunMount.xml", "templs/ship/crew/crew.xml"})
            putTemplates(file, shippedFile(file));
        putTemplates("templs/testCrew/crew.xml",
                     "<gos><go name=\"crewman\" templs=\"/templs/ship/crew/crewman\"><animProbe/></go></gos>");
    }

    // A ship of a team, mirrored or not, from (name, template, x, y, more elements) pieces and the welds
    // between named pieces.
    static std::string ship(const std::string& name, int team, float x, bool mirror,
                            const std::vector<std::tuple<const char*, const char*, float, float, const char*>>& pieces,
                            const std::vector<std::tuple<const char*, const char*>>& welds)
    {
        auto child = [](const std::string& n, const std::string& templ, float dx, float dy,
                        const std::string& inner = "") {
            return "<go name=\"" + n + "\" templs=\"/templs/ship/" + templ + "\"><placement><childOffset>" +
                   translate(dx, dy) + "</childOffset></placement>" + inner + "</go>";
        };
        std::string out = "<go name=\"" + name + "\"><placement><transform>" + translate(x, 300) +
                          (mirror ? "<xmirror/>" : "") +
                          "</transform></placement><ship/><gunManager/><teamOwned><teamId>" + std::to_string(team) +
                          "</teamId></teamOwned><crewManager><crewFolder>/templs/testCrew</crewFolder></crewManager>";
        std::map<std::string, std::pair<float, float>> at;
        for (const auto& [n, templ, dx, dy, inner] : pieces) {
            out += child(n, templ, dx, dy, inner);
            at[n] = {dx, dy};
        }
        int i = 0;
        for (const auto& [a, b] : welds) {
            float wx = (at[a].first + at[b].first) / 2, wy = (at[a].second + at[b].second) / 2;
            out += child("w" + std::to_string(i++), "weld", wx, wy,
                         std::string("<weld><pieces><entry>parent.") + a + "</entry><entry>parent." + b +
                             "</entry></pieces></weld>");
        }
        return out + "</go>";
    }

    static std::string ground()
    {
        return "<go name=\"ground\"><placement><transform>" + translate(600, 400) + "</transform></placement>"
               "<shapeSource><density>0</density><shape><convexPoly><vertices><entry>-2000, -20</entry>"
               "<entry>2000, -20</entry><entry>2000, 20</entry><entry>-2000, 20</entry></vertices></convexPoly>"
               "</shape></shapeSource><body><collideBelong><entry>groundPhysical</entry></collideBelong>"
               "<collideWith><entry>shipPhysical</entry><entry>bulletPhysical</entry></collideWith></body></go>";
    }

    std::vector<GameObject*> crew()
    {
        std::vector<GameObject*> out;
        for (const StrongPtr<GameObject>& c : env->gosWithComponent("crewMan"))
            out.push_back(c.get());
        return out;
    }
    GameObject* crewOf(GameObject* gun)
    {
        GameObject* chair = gun->findChild("chair");
        for (GameObject* c : crew())
            if (chair && componentOf<CoCrewMan>(c)->m_spot.get() == chair->findChild("seat"))
                return c;
        return nullptr;
    }
};

int hits(GameObject* crewMan)
{
    int n = 0;
    for (const AnimRequest& r : componentOf<CoAnimProbe>(crewMan)->m_requests)
        n += r.name == "hit";
    return n;
}

bool surrendered(GameObject* crewMan)
{
    return componentOf<CoCrewMan>(crewMan)->m_surrendered &&
           componentOf<CoAnimProbe>(crewMan)->m_queue == std::vector<AnimRequest>{{"surrender", true, true}};
}

} // namespace

TEST(CrewScenario, TheCrewOfASideThatLosesItsLastGunSurrenders)
{
    DirectorPhases phases;
    CrewBattle level;
    // Each ship: a core, a gun on its left, and a gun on its right held on through a block.
    auto shipOf = [](const char* name, int team, float x, bool mirror) {
        return CrewBattle::ship(name, team, x, mirror,
                                {{"core", "pieces/base/root", 0, 0, ""},
                                 {"left", "pieces/guns/gunMount", -40, 0, ""},
                                 {"mid", "pieces/blocks/woodBlock", 40, 0, ""},
                                 {"right", "pieces/guns/gunMount", 80, 0, ""}},
                                {{"core", "left"}, {"core", "mid"}, {"mid", "right"}});
    };
    level.load("<gos><go name=\"logic\"><levelLogic/><debrisManager/></go>" + CrewBattle::ground() +
               shipOf("blue", 0, 300, false) + shipOf("red", 1, 900, true) + "</gos>");
    CoLevelLogic* logic = CoLevelLogic::find(level.env.get());
    ASSERT_NE(logic, nullptr);

    DirectorPhases::setPhase(level.env.get(), "build");
    level.run(5);
    EXPECT_TRUE(level.crew().empty());
    EXPECT_EQ(level.go("red")->findChild("left")->findChild("chair"), nullptr);

    // The battle intro seats both crews: a chair and a crew man on each gun, of the gun's side.
    DirectorPhases::setPhase(level.env.get(), "battleIntro");
    level.run(1);
    ASSERT_EQ(level.crew().size(), 4u);
    for (const char* side : {"blue", "red"})
        for (const char* gun : {"left", "right"}) {
            GameObject* man = level.crewOf(level.go(side)->findChild(gun));
            ASSERT_NE(man, nullptr) << side << " " << gun;
            EXPECT_EQ(CoTeamOwned::teamOf(man), CoTeamOwned::teamOf(level.go(side))) << side << " " << gun;
        }
    GameObject* redLeft = level.go("red")->findChild("left");
    GameObject* redRight = level.go("red")->findChild("right");
    StrongPtr<GameObject> redLeftMan(level.crewOf(redLeft));
    StrongPtr<GameObject> redRightMan(level.crewOf(redRight));

    // A hit the gun survives makes its own crew man flinch, nobody else.
    redLeft->getComponentOrWarn<CoHealth>()->takeDamage(30, "normal");
    for (GameObject* man : level.crew())
        EXPECT_EQ(hits(man), man == redLeftMan.get() ? 1 : 0);

    // Red's left gun destroyed: its crew man goes with its seat; one gun left, nobody gives up.
    redLeft->getComponentOrWarn<CoHealth>()->takeDamage(1e6f, "normal");
    level.run(1);
    EXPECT_TRUE(redLeftMan->isDestroyed());
    EXPECT_FALSE(logic->m_battleOver);
    for (GameObject* man : level.crew())
        EXPECT_FALSE(componentOf<CoCrewMan>(man)->m_surrendered);

    // The block under red's right gun destroyed: the gun comes loose with its crew man on it, and
    // red has lost its last gun.
    level.go("red")->findChild("mid")->getComponentOrWarn<CoHealth>()->takeDamage(1e6f, "normal");
    level.run(1);
    EXPECT_FALSE(redRight->getComponentOrWarn<CoPiece>()->m_attached);
    ASSERT_TRUE(logic->m_battleOver);
    EXPECT_EQ(logic->m_loserTeam, 1);
    EXPECT_FALSE(redRightMan->isDestroyed());
    EXPECT_TRUE(surrendered(redRightMan.get()));
    for (GameObject* man : level.crew())
        EXPECT_EQ(componentOf<CoCrewMan>(man)->m_surrendered, CoTeamOwned::teamOf(man) == 1);
}

namespace {
struct BattleRecord {
    int passes = 0;
    int loser = -1;
    // Per crew man, in seating order: its requests and whether it still lives.
    std::vector<std::pair<std::vector<AnimRequest>, bool>> crew;
    bool operator==(const BattleRecord&) const = default;
};

// Cores and guns that outlast the block that carries both guns: the battle is decided when a
// side's block goes and its guns come loose, their crew still on them.
const char* kTough = "<health><maxHp>20000</maxHp></health>";

// Two cannon ships fight to a loser.
BattleRecord cannonBattle(unsigned seed)
{
    DirectorPhases phases;
    CrewBattle level;
    auto shipOf = [](const char* name, int team, float x, bool mirror) {
        return CrewBattle::ship(name, team, x, mirror,
                                {{"core", "pieces/base/root", 0, 0, kTough},
                                 {"below", "pieces/blocks/woodBlock", -40, 0, ""},
                                 {"left", "pieces/guns/cannon", 0, -40, kTough},
                                 {"right", "pieces/guns/cannon", -40, -40, kTough}},
                                {{"below", "left"}, {"below", "right"}, {"core", "below"}});
    };
    os::srand(seed);
    level.load("<gos><go name=\"logic\"><levelLogic/><debrisManager/></go>" + CrewBattle::ground() +
               shipOf("blue", 0, 300, false) + shipOf("red", 1, 900, true) + "</gos>");
    CoLevelLogic* logic = CoLevelLogic::find(level.env.get());
    DirectorPhases::setPhase(level.env.get(), "battleIntro");
    level.run(60);
    std::vector<StrongPtr<GameObject>> seated(level.env->gosWithComponent("crewMan"));
    EXPECT_EQ(seated.size(), 4u);
    DirectorPhases::setPhase(level.env.get(), "battle");

    BattleRecord out;
    for (; out.passes < 120 * 60 && !logic->m_battleOver; ++out.passes)
        level.run(1);
    EXPECT_TRUE(logic->m_battleOver);
    out.loser = logic->m_loserTeam;
    for (const char* side : {"blue", "red"})
        EXPECT_FALSE(level.go(side)->findChild("core")->isDestroyed()) << side;

    // The loser's live crew surrendered; the winner's did not.
    int flinches = 0, gaveUp = 0;
    for (const StrongPtr<GameObject>& man : seated) {
        bool alive = !man->isDestroyed();
        if (alive) {
            EXPECT_EQ(componentOf<CoCrewMan>(man.get())->m_surrendered, CoTeamOwned::teamOf(man.get()) == out.loser);
            gaveUp += surrendered(man.get());
        }
        flinches += hits(man.get());
        out.crew.push_back({componentOf<CoAnimProbe>(man.get())->m_requests, alive});
    }
    EXPECT_GT(flinches, 0);
    EXPECT_GT(gaveUp, 0);
    return out;
}
} // namespace

TEST(CrewScenario, ACannonBattleEndsWithTheLosersCrewSurrenderedAndRepeatsForASeed)
{
    BattleRecord first = cannonBattle(77);
    BattleRecord again = cannonBattle(77);
    EXPECT_EQ(first, again);
}
