#include "ShipLevel.h"
#include "support/ErrorCapture.h"

#include "core/GoTempl.h"
#include "render/CoRenderLayer.h"
#include "ship/CoBuilderSaveable.h"
#include "ship/CoShip.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace shipTest;

namespace {
std::vector<std::string> names(const std::vector<StrongPtr<GameObject>>& gos)
{
    std::vector<std::string> out;
    for (const StrongPtr<GameObject>& go : gos)
        out.push_back(go->templName());
    return out;
}
} // namespace

TEST(CoPiece, WeldedGroupListsEachPieceOnceDepthFirst)
{
    ShipLevel level;
    // A ring p0-p1-p2-p3-p0 and a lone piece.
    level.loadShip(part("p0", "block", 0, 0) + part("p1", "block", 40, 0) + part("p2", "block", 40, 40) +
                   part("p3", "block", 0, 40) + part("lone", "block", 200, 0) +
                   weldOf("w01", "weld", 20, 0, {"p0", "p1"}) + weldOf("w12", "weld", 40, 20, {"p1", "p2"}) +
                   weldOf("w23", "weld", 20, 40, {"p2", "p3"}) + weldOf("w30", "weld", 0, 20, {"p3", "p0"}));
    std::vector<StrongPtr<GameObject>> group;
    level.piece("p0")->collectWeldedGroup(group);
    EXPECT_EQ(names(group), (std::vector<std::string>{"p0", "p1", "p2", "p3"}));
    // The marks are cleared: the walk from another piece finds the whole ring again.
    level.piece("p2")->collectWeldedGroup(group);
    EXPECT_EQ(names(group), (std::vector<std::string>{"p2", "p1", "p0", "p3"}));
    level.piece("lone")->collectWeldedGroup(group);
    EXPECT_EQ(names(group), std::vector<std::string>{"lone"});

    // Killed welds are pruned from the lists the walk reads.
    for (const char* w : {"w01", "w12", "w23", "w30"})
        level.part(w)->kill();
    EXPECT_TRUE(level.piece("p0")->getWelds().empty());
}

TEST(CoPiece, RemovalFromTheShipRunsHandlersFirstThenTakesThePartAway)
{
    ShipLevel level;
    // The watcher subscribes from outside the ship, so that no subscription holds the ship.
    level.load("<gos><go name=\"watcher\"/>" +
               ShipLevel::shipXml(part("p", "block", 0, 0) + part("q", "block", 40, 0) + part("r", "block", 0, 40) +
                                  weldOf("wa", "weld", 20, 0, {"p", "q"}) + weldOf("wb", "weld", 0, 20, {"p", "r"})) +
               "</gos>");
    GameObject* watcher = level.go("watcher");
    GoTempl* shipTempl = level.ship()->templ();
    StrongPtr<GameObject> p(level.part("p"));
    auto* saveable = p->getComponentOrWarn<CoBuilderSaveable>("builderSaveable");

    // What the removed event's handlers see, and the order the welds go in.
    bool sawAlive = false, sawTemplate = false, sawElement = false;
    saveable->m_removedEvent->connect(watcher, [&] {
        sawAlive = !p->isDestroyed();
        sawTemplate = shipTempl->findChild("p") != nullptr;
        sawElement = p->templ()->m_element != nullptr;
    });
    std::vector<std::string> weldsGone;
    for (const char* w : {"wa", "wb"})
        level.part(w)->m_killed.connect(watcher, [&weldsGone, w] {
            weldsGone.push_back(w);
            return false;
        });

    EXPECT_EQ(saveable->removeFromShip(), level.ship()->getComponentOrWarn<CoShip>());
    EXPECT_TRUE(sawAlive);
    EXPECT_TRUE(sawTemplate);
    EXPECT_TRUE(sawElement);
    EXPECT_TRUE(p->isDestroyed());
    EXPECT_EQ(shipTempl->findChild("p"), nullptr);
    bool elementLeft = false;
    for (TiXmlElement* e = shipTempl->m_element->FirstChildElement("go"); e; e = e->NextSiblingElement("go"))
        elementLeft = elementLeft || std::string(e->Attribute("name")) == "p";
    EXPECT_FALSE(elementLeft);
    EXPECT_TRUE(level.coShip()->m_saveRequested);
    EXPECT_EQ(weldsGone, (std::vector<std::string>{"wa", "wb"}));
}

TEST(CoPiece, FixedLayerReplacesTheTemplateLayerUnlessZero)
{
    struct Case {
        float fixed;
        float expected;
    };
    for (Case c : {Case{0, 4}, Case{-3, -3}, Case{7, 7}}) {
        ShipLevel level;
        level.loadShip(part("p", "block", 0, 0,
                            layer(4) + "<piece><fixedLayer>" + std::to_string(c.fixed) + "</fixedLayer></piece>"));
        EXPECT_EQ(level.part("p")->getComponentOrWarn<CoRenderLayer>("renderLayer")->m_layer, c.expected) << c.fixed;
    }
}

TEST(CoPiece, PieceWithoutABodyIsReportedAndHoldsNoGroundSubscription)
{
    // LeakSanitizer checks that the ground subscription made for the missing body is freed.
    ErrorCapture errors;
    ShipLevel level;
    level.loadShip("<go name=\"bare\"><placement/><piece/></go>");
    level.run(2);
    EXPECT_TRUE(errors.contains("body"));
    EXPECT_FALSE(level.part("bare")->isDestroyed());
}

TEST(CoPiece, OverlappingPiecesOfOneShipMeetOnlyWhileOneIsNotHeldByAWeld)
{
    // a and b overlap by 10 under c, in a world without gravity; a is welded to c, b not yet. b
    // is drawn highest, so its weld anchors on it (as a wheel's does on the wheel). Nothing moves
    // without gravity, so only the pairs judged again as b's hold changes bring the two together
    // or apart.
    struct Level {
        ShipLevel level;
        Level()
        {
            level.putTemplates("templs/game/game.xml", R"(<gos><go name="game"><woPhysicalSettings>
              <gravity>0, 0</gravity>
              <physicalBits><entry>groundPhysical</entry><entry>shipPhysical</entry></physicalBits>
            </woPhysicalSettings></go></gos>)");
            level.loadShip(part("c", "block", 0, 0) + part("a", "block", -15, 40) + part("b", "block", 15, 40, layer(2)) +
                           weldOf("wa", "weld", -15, 20, {"c", "a"}) + weldOf("wb", "weld", 15, 20, {"c"}));
        }
        bool touchesB()
        {
            const std::vector<GameObject*> touching = level.part("a")->getComponentOrWarn<CoBody>("body")->getTouchingObjects();
            return std::count(touching.begin(), touching.end(), level.part("b")) > 0;
        }
    };
    // Held by nothing, b rests against a as any body does; welded to c, it is held by the ship
    // alone and the two no longer meet.
    const struct {
        const char* name;
        void (*letGo)(ShipLevel&);
    } cases[] = {
        // Cut loose, b meets its old ship again.
        {"cut loose", [](ShipLevel& l) { l.piece("b")->disconnect(); }},
        // Its weld let go (as when c dies in battle): still on the ship, but held by nothing.
        {"its weld gone", [](ShipLevel& l) { l.part("wb")->kill(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Level l;
        l.level.run(1);
        EXPECT_TRUE(l.touchesB());
        l.level.weld("wb")->addPiece(l.level.part("b"));
        l.level.run(2);
        EXPECT_FALSE(l.touchesB());
        // Within fewer passes than it takes the bodies to fall asleep.
        c.letGo(l.level);
        l.level.run(2);
        EXPECT_TRUE(l.touchesB());
    }
}
