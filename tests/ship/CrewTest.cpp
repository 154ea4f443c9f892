#include "AnimProbe.h"
#include "ShipLevel.h"

#include "core/CoPlacement.h"
#include "core/CoTransformAttach.h"
#include "core/ComponentOf.h"
#include "core/GoTempl.h"
#include "Dynamics/phBody.h"
#include "render/CoRenderLayer.h"
#include "ship/CoCrewMan.h"
#include "ship/CoCrewManager.h"
#include "ship/CoCrewManSpot.h"
#include "ship/CoHealth.h"
#include "support/DirectorPhases.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace shipTest;

namespace {

// Crew templates: a full crew man, one that has nothing but its crew component, and one
// without it.
const char* kCrew = R"(<gos>
  <go name="man">
    <placement/><renderLayer><layer>7</layer></renderLayer><transformAttach/>
    <shapeSource><density>0.2</density><shape><circle><radius>5</radius></circle></shape></shapeSource>
    <body><collideBelong><entry>crewLogical</entry></collideBelong></body>
    <animator/><animProbe/><crewMan/>
  </go>
  <go name="bare"><placement/><crewMan/></go>
  <go name="noCrewMan"><placement/><renderLayer/></go>
</gos>)";

const std::string kNoAngle = "<transformAttach><noAngle>true</noAngle></transformAttach>";

// The chair at its fixed path, with the given transform attach (or none), and a seat 4 above.
std::string chairXml(const std::string& attach = kNoAngle, const std::string& layer = "<renderLayer><layer>3</layer></renderLayer>")
{
    return "<gos><go name=\"chair\"><placement/>" + layer + attach +
           "<go name=\"seat\"><placement><childOffset><translate>0, -4</translate></childOffset></placement>"
           "<transformAttach><targetGo>parent</targetGo></transformAttach>"
           "<crewManSpot><crewType>man</crewType><sitAnim>perch</sitAnim></crewManSpot></go></go></gos>";
}

const std::string kChairSpot = "<go name=\"chairSpot\"><placement><childOffset><translate>-10, 8</translate></childOffset>"
                               "</placement><transformAttach><targetGo>parent</targetGo></transformAttach></go>";

// A gun piece with hit points at (x, y) of the ship, turned and mirrored as asked, with more
// elements (its chair spot, usually).
std::string gun(const std::string& name, float x, float y, float rotate = 0, bool mirror = false,
                const std::string& inner = kChairSpot)
{
    std::string offset = translate(x, y);
    if (rotate != 0)
        offset += "<rotate>" + std::to_string(rotate) + "</rotate>";
    if (mirror)
        offset += "<xmirror/>";
    return "<go name=\"" + name + "\" templs=\"/templs/ts/solid\"><placement><childOffset>" + offset +
           "</childOffset></placement><gun/>" + inner + "</go>";
}

// A seat of that crew type at (x, y) under its parent, following it.
std::string seat(const std::string& name, const std::string& crewType, float x, float y)
{
    return "<go name=\"" + name + "\"><placement><childOffset>" + translate(x, y) +
           "</childOffset></placement><transformAttach><targetGo>parent</targetGo></transformAttach>"
           "<crewManSpot><crewType>" + crewType + "</crewType></crewManSpot></go>";
}

std::string crewManager(const std::string& folder = "/templs/tcrew", bool preBuilderStart = false)
{
    return "<crewManager><crewFolder>" + folder + "</crewFolder><preBuilderStart>" +
           (preBuilderStart ? "true" : "false") + "</preBuilderStart></crewManager>";
}

struct CrewLevel : ShipLevel {
    explicit CrewLevel(const std::string& chair = chairXml())
    {
        putTemplates("templs/tcrew/crew.xml", kCrew);
        if (!chair.empty())
            putTemplates("templs/ship/pieces/base/gunMount/chair.xml", chair);
    }

    // A ship with a crew manager and a gun manager, and the given parts.
    Env* loadCrewShip(const std::string& parts, const std::string& manager = crewManager())
    {
        return loadShip(manager + "<gunManager/>" + parts);
    }

    // The ship's crew members, in creation order.
    std::vector<GameObject*> crew()
    {
        std::vector<GameObject*> out;
        for (const StrongPtr<GameObject>& c : ship()->m_children)
            if (c && !c->isDestroyed() && c->hasComponent("crewMan"))
                out.push_back(c.get());
        return out;
    }
    // The crew member sat on that seat, or null.
    GameObject* crewOn(GameObject* seatGo)
    {
        for (GameObject* c : crew())
            if (componentOf<CoCrewMan>(c)->m_spot.get() == seatGo)
                return c;
        return nullptr;
    }
    void battleIntro() { DirectorPhases::setPhase(env.get(), "battleIntro"); }
};

Mat3 transformOf(GameObject* go)
{
    return go->getComponentOrWarn<CoPlacement>()->m_transform;
}

// The 2 x 2 part: x axis then y axis.
std::array<float, 4> axesOf(GameObject* go)
{
    const Mat3 t = transformOf(go);
    return {t.m[0], t.m[1], t.m[3], t.m[4]};
}

void expectNear(const Vec2& a, const Vec2& b, const std::string& what)
{
    EXPECT_NEAR(a.m[0], b.m[0], 1e-3) << what;
    EXPECT_NEAR(a.m[1], b.m[1], 1e-3) << what;
}

CoAnimProbe* probe(GameObject* go)
{
    return componentOf<CoAnimProbe>(go);
}

} // namespace

TEST(CrewSeating, ChairsOnGunsWithASpotAndACrewManOnEverySeat)
{
    DirectorPhases phases;
    CrewLevel level;
    // The first gun's spot sits one level too deep: it gets no chair, and the walk goes on.
    const std::string deep = "<go name=\"mount\"><placement/>" + kChairSpot + "</go>";
    level.loadCrewShip(gun("deep", -120, 0, 0, false, deep) + gun("plain", -40, 0) + gun("turned", 40, 0, 0.7f) +
                       gun("mirrored", 120, 0, 0.7f, true) + seat("free", "man", 0, -60));
    level.battleIntro();
    level.run(1);

    GameObject* ship = level.ship();
    EXPECT_EQ(level.part("deep")->findChild("chair"), nullptr);
    struct Row {
        const char* gun;
        std::array<float, 4> axes;
    };
    const Row rows[] = {
        {"plain", {1, 0, 0, 1}},
        {"turned", {1, 0, 0, 1}},
        {"mirrored", {-1, 0, 0, 1}},
    };
    for (int pass : {1, 31}) {
        for (const Row& r : rows) {
            std::string what = std::string(r.gun) + " after " + std::to_string(pass);
            GameObject* chair = level.part(r.gun)->findChild("chair");
            ASSERT_NE(chair, nullptr) << what;
            EXPECT_EQ(axesOf(chair), r.axes) << what;
            expectNear(goPosition(chair), goPosition(level.part(r.gun)->findChild("chairSpot")), what);
            EXPECT_EQ(chair->getComponentOrWarn<CoRenderLayer>()->m_layerParent.get(), ship) << what;

            // Its seat was seated in the same pass: the crew man is the ship's, hangs under the
            // seat at layer 50 (under the chair's layer 3) and sits where the seat is.
            GameObject* seatGo = chair->findChild("seat");
            GameObject* man = level.crewOn(seatGo);
            ASSERT_NE(man, nullptr) << what;
            EXPECT_EQ(man->m_parent, ship) << what;
            auto* layer = man->getComponentOrWarn<CoRenderLayer>();
            EXPECT_EQ(layer->m_layerParent.get(), seatGo) << what;
            EXPECT_EQ(layer->m_chainValues, (std::vector<float>{3, 50})) << what;
            EXPECT_EQ(axesOf(man), r.axes) << what;
            expectNear(goPosition(man), goPosition(seatGo), what);
        }
        // The guns fall meanwhile; the chairs and crews go with them.
        level.run(30);
    }
    // A seat on no gun has its crew man too: four in all.
    GameObject* free = level.part("free");
    ASSERT_NE(level.crewOn(free), nullptr);
    EXPECT_EQ(level.crewOn(free)->getComponentOrWarn<CoRenderLayer>()->m_chainValues, std::vector<float>{50});
    EXPECT_EQ(level.crew().size(), 4u);
}

TEST(CrewSeating, AChairThatFollowsItsSpotFullyTakesTheSpotsAxes)
{
    DirectorPhases phases;
    CrewLevel level(chairXml("<transformAttach/>"));
    level.loadCrewShip(gun("turned", 0, 0, 0.7f));
    level.battleIntro();
    level.run(1);
    GameObject* chair = level.part("turned")->findChild("chair");
    ASSERT_NE(chair, nullptr);
    EXPECT_EQ(axesOf(chair), axesOf(level.part("turned")->findChild("chairSpot")));
    EXPECT_NEAR(axesOf(chair)[0], std::cos(0.7f), 1e-5);
}

TEST(CrewSeating, TheCrewIsSeatedOnceAtTheRightPass)
{
    struct Row {
        const char* name;
        bool preBuilderStart;
        bool director;
    };
    const Row rows[] = {
        {"after the build", false, true},
        {"before the build", true, true},
        {"no director", false, false},
    };
    for (const Row& r : rows) {
        DirectorPhases phases;
        CrewLevel level;
        level.loadCrewShip(gun("g", 0, 0) + seat("free", "man", 0, -60), crewManager("/templs/tcrew", r.preBuilderStart));
        auto* manager = level.ship()->getComponentOrWarn<CoCrewManager>();
        EXPECT_TRUE(level.crew().empty()) << r.name;
        if (r.director)
            DirectorPhases::setPhase(level.env.get(), "build");
        level.run(r.preBuilderStart ? 1 : 20);
        if (r.preBuilderStart) {
            EXPECT_TRUE(manager->m_crewSeated) << r.name;
            EXPECT_EQ(level.crew().size(), 2u) << r.name;
        } else {
            EXPECT_FALSE(manager->m_crewSeated) << r.name;
            EXPECT_EQ(level.part("g")->findChild("chair"), nullptr) << r.name;
            EXPECT_TRUE(level.crew().empty()) << r.name;
        }
        if (!r.director)
            continue;

        level.battleIntro();
        EXPECT_EQ(level.crew().size(), r.preBuilderStart ? 2u : 0u) << r.name;
        level.run(1);
        EXPECT_NE(level.part("g")->findChild("chair"), nullptr) << r.name;
        EXPECT_EQ(level.crew().size(), 2u) << r.name;

        // Guns and seats that come later get nothing.
        StrongPtr<GameObject> late = level.env->findTempl("/levels/test/ship")->findChild("free")->instantiateChild(level.ship(), true);
        ASSERT_NE(late, nullptr);
        level.run(5);
        EXPECT_EQ(level.crew().size(), 2u) << r.name;
        EXPECT_EQ(level.crewOn(late.get()), nullptr) << r.name;
    }
}

TEST(CrewSeating, TemplatesThatCannotBeFoundAreReportedOncePerPathAndSkipped)
{
    struct Row {
        const char* name;
        const char* folder;
        std::vector<const char*> types;
        size_t crew;
        std::vector<std::string> reports;
    };
    const Row rows[] = {
        {"unknown and empty types", "/templs/tcrew", {"ghost", "man", "ghost", ""}, 1,
         {"Crew template /templs/tcrew/ghost not found", "Crew template /templs/tcrew/ not found"}},
        // Joined as it stands; the path resolver skips the empty name.
        {"folder ending in a slash", "/templs/tcrew/", {"man"}, 1, {}},
        {"missing folder", "/templs/nowhere/deeper", {"man", "man"}, 0,
         {"Crew template /templs/nowhere/deeper/man not found"}},
    };
    for (const Row& r : rows) {
        DirectorPhases phases;
        CrewLevel level;
        std::string seats;
        for (size_t i = 0; i < r.types.size(); ++i)
            seats += seat("s" + std::to_string(i), r.types[i], float(i) * 40, 0);
        level.loadCrewShip(seats, crewManager(r.folder));
        ErrorCapture errors;
        level.battleIntro();
        level.run(2);
        EXPECT_EQ(level.crew().size(), r.crew) << r.name;
        EXPECT_EQ(errors.messages(), r.reports) << r.name;
    }

    // Without the chair the guns go chairless, reported once; the other seats are still seated.
    DirectorPhases phases;
    CrewLevel level("");
    level.loadCrewShip(gun("a", 0, 0) + gun("b", 40, 0) + seat("free", "man", 0, -60));
    ErrorCapture errors;
    level.battleIntro();
    level.run(1);
    EXPECT_EQ(errors.messages(),
              std::vector<std::string>{"Crew template /templs/ship/pieces/base/gunMount/chair not found"});
    EXPECT_EQ(level.part("a")->findChild("chair"), nullptr);
    EXPECT_EQ(level.crew().size(), 1u);
}

TEST(CrewSeating, MissingComponentsAreReportedAndTheirStepsSkipped)
{
    DirectorPhases phases;
    // A chair with no render layer and no transform attach, and crew templates short of parts.
    CrewLevel level(chairXml("", ""));
    level.loadCrewShip(gun("g", 0, 0) + seat("bareSeat", "bare", 0, -60) + seat("nothingSeat", "noCrewMan", 40, -60));
    ErrorCapture errors;
    level.battleIntro();
    level.run(1);
    for (const char* missing : {"renderLayer", "transformAttach", "animator", "body", "crewMan"})
        EXPECT_TRUE(errors.contains(std::string("Requested missing component ") + missing)) << missing;

    // The chair was still made and its seat seated; the bare crew man still took its seat.
    GameObject* chair = level.part("g")->findChild("chair");
    ASSERT_NE(chair, nullptr);
    EXPECT_EQ(chair->m_state, GameObject::Initialised);
    EXPECT_NE(level.crewOn(chair->findChild("seat")), nullptr);
    GameObject* bare = level.crewOn(level.part("bareSeat"));
    ASSERT_NE(bare, nullptr);

    // Each missing part of a crew man is reported once, not at every use.
    errors.clear();
    auto* bareMan = bare->getComponentOrWarn<CoCrewMan>();
    bareMan->onSeatDamaged();
    bareMan->surrender();
    EXPECT_EQ(errors.count(), 0u);
    EXPECT_TRUE(bareMan->m_surrendered);

    // A seat without seat data: reported once; a hit still flinches, with no sit to go back to.
    GameObject* man = level.crewOn(chair->findChild("seat"));
    auto* crewMan = man->getComponentOrWarn<CoCrewMan>();
    StrongPtr<GameObject> plain(new GameObject);
    plain->m_envDir = level.ship()->m_envDir;
    plain->addComponent("placement", StrongPtr<Component>(new CoPlacement));
    plain->init();
    size_t before = probe(man)->m_requests.size();
    crewMan->sit(plain.get());
    crewMan->onSeatDamaged();
    crewMan->onSeatDamaged();
    EXPECT_EQ(errors.messages(), std::vector<std::string>{"Requested missing component crewManSpot"});
    EXPECT_EQ(probe(man)->m_requests.size(), before + 2);
    EXPECT_EQ(probe(man)->m_queue, (std::vector<AnimRequest>{{"hit", false, true}}));
}

TEST(CrewMan, SitsFlinchesAndSurrenders)
{
    DirectorPhases phases;
    CrewLevel level;
    // A gun, a damage spreader with a seat on it, and a seat on the ship itself (no hit points).
    level.loadCrewShip(gun("g", 0, 0) +
                       part("spreader", "solid", 80, 0,
                            "<health><damageSpreader>true</damageSpreader></health>" + seat("s", "man", 0, -20)) +
                       seat("free", "man", 0, -80));
    level.battleIntro();
    level.run(1);
    GameObject* gunSeat = level.part("g")->findChild("chair")->findChild("seat");
    GameObject* gunner = level.crewOn(gunSeat);
    GameObject* spreaderMan = level.crewOn(level.part("spreader")->findChild("s"));
    GameObject* freeMan = level.crewOn(level.part("free"));
    ASSERT_TRUE(gunner && spreaderMan && freeMan);

    const AnimRequest perch{"perch", true, true}, sit{"sit", true, true}, hit{"hit", false, true},
        perchAgain{"perch", true, false}, sitAgain{"sit", true, false}, surrender{"surrender", true, true};

    // Seated: follows the seat, floats, loops the seat's animation.
    auto* man = gunner->getComponentOrWarn<CoCrewMan>();
    EXPECT_EQ(man->m_spot.get(), gunSeat);
    EXPECT_EQ(gunner->getComponentOrWarn<CoTransformAttach>()->m_targetGo.get(), gunSeat);
    auto* body = gunner->getComponentOrWarn<CoBody>();
    EXPECT_FALSE(body->m_gravityEffected);
    ASSERT_NE(body->body(), nullptr);
    EXPECT_FALSE(body->body()->m_gravityEffected);
    EXPECT_EQ(probe(gunner)->m_queue, std::vector<AnimRequest>{perch});
    EXPECT_EQ(probe(spreaderMan)->m_queue, std::vector<AnimRequest>{sit});
    for (GameObject* c : level.crew())
        EXPECT_EQ(probe(c)->m_unforced, 0);

    // A hit the gun survives: "hit", then the sit animation queued behind it; a second hit
    // clears the first one's queue.
    auto* gunHealth = level.part("g")->getComponentOrWarn<CoHealth>();
    gunHealth->takeDamage(10, "normal");
    EXPECT_EQ(probe(gunner)->m_queue, (std::vector<AnimRequest>{hit, perchAgain}));
    gunHealth->takeDamage(10, "normal");
    EXPECT_EQ(probe(gunner)->m_requests, (std::vector<AnimRequest>{perch, hit, perchAgain, hit, perchAgain}));
    EXPECT_EQ(probe(gunner)->m_queue, (std::vector<AnimRequest>{hit, perchAgain}));

    // A spreader flinches its crew at every hit it passes on; nothing reaches the free seat.
    auto* spreaderHealth = level.part("spreader")->getComponentOrWarn<CoHealth>();
    spreaderHealth->takeDamage(500, "normal");
    spreaderHealth->takeDamage(500, "normal");
    EXPECT_EQ(probe(spreaderMan)->m_requests, (std::vector<AnimRequest>{sit, hit, sitAgain, hit, sitAgain}));
    EXPECT_EQ(probe(freeMan)->m_requests, std::vector<AnimRequest>{sit});

    // Surrendered: loops "surrender"; hits change nothing; surrendering again restarts it.
    auto* spreaderCrew = spreaderMan->getComponentOrWarn<CoCrewMan>();
    spreaderCrew->surrender();
    spreaderHealth->takeDamage(500, "normal");
    EXPECT_EQ(probe(spreaderMan)->m_queue, std::vector<AnimRequest>{surrender});
    spreaderCrew->surrender();
    EXPECT_EQ(probe(spreaderMan)->m_requests.size(), 7u);
    EXPECT_EQ(probe(spreaderMan)->m_queue, std::vector<AnimRequest>{surrender});
    EXPECT_TRUE(spreaderCrew->m_surrendered);
    EXPECT_EQ(spreaderCrew->m_spot.get(), level.part("spreader")->findChild("s"));

    // A killing hit is no flinch: the gunner goes with its seat instead.
    size_t before = probe(gunner)->m_requests.size();
    StrongPtr<GameObject> held(gunner);
    gunHealth->takeDamage(1e6f, "normal");
    EXPECT_TRUE(level.part("g")->isDestroyed());
    EXPECT_EQ(probe(held.get())->m_requests.size(), before);
    EXPECT_TRUE(held->isDestroyed());
}
