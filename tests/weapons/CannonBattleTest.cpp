#include "GunLevel.h"

#include "core/CoPlacement.h"
#include "flow/CoLevelLogic.h"
#include "physical/CoRevoluteJoint.h"
#include "ship/CoHealth.h"
#include "support/SoundSpy.h"
#include "weapons/CoExplosive.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::string shippedFile(const std::string& relative)
{
    std::ifstream in(std::string(HV_SOURCE_DIR "/objects/") + relative);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Two ships of the game's own pieces, each a core and a block side by side with a cannon welded on
// top of each, on flat ground; red faces blue mirrored.
struct CannonBattle : ShipLevel {
    CannonBattle()
    {
        for (const char* file : {"templs/ship/pieces/base/base.xml", "templs/ship/pieces/guns/guns.xml",
                                 "templs/ship/pieces/blocks/blocks.xml", "templs/ship/weld.xml",
                                 "templs/weapons/charges.xml", "templs/vfx/cannon.xml",
                                 "templs/vfx/simpleExplosion.xml", "templs/game/game.xml"})
            putTemplates(file, shippedFile(file));
        load("<gos><go name=\"logic\"><levelLogic/><debrisManager/></go>"
             "<go name=\"ground\"><placement><transform>" + translate(600, 400) + "</transform></placement>"
             "<shapeSource><density>0</density><shape><convexPoly><vertices><entry>-2000, -20</entry><entry>2000, -20</entry>"
             "<entry>2000, 20</entry><entry>-2000, 20</entry></vertices></convexPoly></shape></shapeSource>"
             "<body><collideBelong><entry>groundPhysical</entry></collideBelong>"
             "<collideWith><entry>shipPhysical</entry><entry>bulletPhysical</entry></collideWith></body></go>" +
             ship("blue", 0, 300, "") + ship("red", 1, 900, "<xmirror/>") + "</gos>");
    }

    static std::string ship(const std::string& name, int team, float x, const std::string& mirror)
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
               child("below", "pieces/blocks/woodBlock", -40, 0) + child("left", "pieces/guns/cannon", 0, -40) +
               child("right", "pieces/guns/cannon", -40, -40) + weld("w1", 0, -20, "core", "left") +
               weld("w2", -40, -20, "below", "right") + weld("w3", -20, 0, "core", "below") + "</go>";
    }
};

} // namespace

TEST(CannonBattle, TwoShipsFightToALoser)
{
    DirectorPhases phases;
    CannonBattle level;
    CoLevelLogic* logic = CoLevelLogic::find(level.env.get());
    ASSERT_NE(logic, nullptr);
    SoundSpy booms({"explosiveExplode"});
    DirectorPhases::setPhase(level.env.get(), "battleIntro");
    level.run(60);
    DirectorPhases::setPhase(level.env.get(), "battle");

    bool armed = false;
    int pass = 0;
    for (; pass < 120 * 60 && !logic->m_battleOver; ++pass) {
        level.run(1);
        for (auto& g : level.env->m_gos)
            if (auto* e = componentOf<CoExplosive>(g.get()))
                armed = armed || e->m_armed;
    }
    EXPECT_TRUE(armed);
    EXPECT_GT(booms.count("explosiveExplode"), 0);
    ASSERT_TRUE(logic->m_battleOver) << "after " << pass / 60 << " s";
    EXPECT_TRUE(logic->m_loserTeam == 0 || logic->m_loserTeam == 1);
}
