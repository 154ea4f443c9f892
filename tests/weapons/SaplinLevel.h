#pragma once
// A saplin ship (blue, launcher on top of its core) and a cannon ship (red) of the game's own
// pieces on flat ground; the gun templates may be edited before they are loaded.
#include "GunLevel.h"
#include "support/ShippedFile.h"

#include <fstream>
#include <functional>
#include <iterator>

// Blue carries a saplin launcher, red a cannon, each on a core and a block of the game's own
// pieces, facing each other on flat ground.
struct SaplinBattle : ShipLevel {
    explicit SaplinBattle(const std::function<std::string(std::string)>& editGuns = nullptr)
    {
        for (const char* file : {"templs/ship/pieces/base/base.xml", "templs/ship/pieces/guns/guns.xml",
                                 "templs/ship/pieces/blocks/blocks.xml", "templs/ship/weld.xml",
                                 "templs/weapons/charges.xml", "templs/weapons/saplin.xml", "templs/vfx/cannon.xml",
                                 "templs/vfx/simpleExplosion.xml", "templs/game/game.xml"})
            putTemplates(file, editGuns && std::string(file).find("guns.xml") != std::string::npos
                                   ? editGuns(shippedFile(file))
                                   : shippedFile(file));
        load("<gos><go name=\"logic\"><levelLogic/><debrisManager/></go>"
             + gunTest::flatGround() +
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
               child("below", "pieces/blocks/woodBlock", -100, 0) + child("gun", "pieces/guns/" + gun, 0, -100) +
               weld("w1", 0, -50, "core", "gun") + weld("w3", -50, 0, "core", "below") + "</go>";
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
