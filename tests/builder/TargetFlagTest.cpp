// Target flags: the grab tool placing and removing them on enemy pieces by scripted clicks, their
// saving with the player's ship, and the flag's own search for its piece, its number and the
// aiming priority it lends the piece.
#include "ship/ShipLevel.h"

#include "ai/CoLobTargetable.h"
#include "builder/CoBuilderToolGrab.h"
#include "builder/CoShipBuilder.h"
#include "builder/CoTargetFlag.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "physical/CoShapeSource.h"
#include "platform/Cursor.h"
#include "platform/Input.h"
#include "platform/InputFocusGroup.h"
#include "platform/Screen.h"
#include "render/CoTextRender.h"
#include "render/WoGraphical.h"
#include "ship/CoTeamOwned.h"
#include "support/ErrorCapture.h"
#include "support/InputReset.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60;
const char* kShipFile = "proj/bin/data/objects/save/playerShips/levelShip_t/ship.xml";
const char* kShipPath = "/save/playerShips/levelShip_t/ship";

std::string box(float half)
{
    auto s = [](float v) { return std::to_string(v); };
    return "<shape><convexPoly><vertices><entry>" + s(-half) + ", " + s(-half) + "</entry><entry>" + s(half) + ", " +
           s(-half) + "</entry><entry>" + s(half) + ", " + s(half) + "</entry><entry>" + s(-half) + ", " + s(half) +
           "</entry></vertices></convexPoly></shape>";
}

// 40 x 40 pieces with an aiming priority of 7 (and one without a lob targetable), and the flag:
// a 10 x 10 square drawn above the pieces, with its number in "textName".
std::string templates()
{
    const std::string piece = "<placement/><shapeSource>" + box(20) +
                              "</shapeSource><renderLayer/><builderSaveable/><piece/><builderSelectable/>"
                              "<shapeRenderFill/>";
    return "<gos><go name=\"block\">" + piece + "<lobTargetable><priority>7</priority></lobTargetable></go>" +
           "<go name=\"bare\">" + piece + "</go>" +
           "<go name=\"enemyShip\" instance=\"false\"><placement/><ship/><teamOwned><teamId>1</teamId></teamOwned>"
           "<go name=\"a\" templs=\"/templs/tf/block\"><placement/></go></go></gos>";
}

std::string flagTemplate()
{
    return "<gos><go name=\"flag\"><placement/><renderLayer><layer>10</layer></renderLayer>"
           "<transformAttach><noAngle>true</noAngle></transformAttach><builderSaveable/><targetFlag/>"
           "<shapeSource>" +
           box(5) +
           "</shapeSource><shapeRenderFill/><builderSelectable/>"
           "<go name=\"textName\"><placement/><textRender><text>?</text></textRender></go></go></gos>";
}

// Pieces and flags are picked by their shapes, as their art would pick them.
const bool kPickByShape = [] {
    WoGraphical::pickTests().push_back([](GameObject* o, const Vec2& p) {
        auto* s = componentOf<CoShapeSource>(o);
        return s && o->hasComponent("shapeRenderFill") && (o->hasComponent("piece") || o->hasComponent("targetFlag")) &&
               s->containsPoint(p);
    });
    return true;
}();

// A ship at x of pieces a, b and c 100 units apart (the last one without a lob targetable when
// asked).
std::string enemyShip(const std::string& name, float x, bool bareC = false, float y = 0)
{
    auto piece = [](const char* n, const char* templ, float dx) {
        return std::string("<go name=\"") + n + "\" templs=\"/templs/tf/" + templ +
               "\"><placement><childOffset>" + translate(dx, 0) + "</childOffset></placement></go>";
    };
    return "<go name=\"" + name + "\"><placement><transform>" + translate(x, y) +
           "</transform></placement><ship/><teamOwned><teamId>1</teamId></teamOwned>" + piece("a", "block", -100) +
           piece("b", "block", 0) + piece("c", bareC ? "bare" : "block", 100) + "</go>";
}

// The player's ship: one piece at the origin, saved in the player's copy of the level's ship.
const char* kPlayerShip = R"(<gos><go name="ship"><placement/><ship/><teamOwned><teamId>0</teamId></teamOwned>
  <filterGroupFamily><filterGroup>-5</filterGroup></filterGroupFamily>
  <go name="root" templs="/templs/tf/block"><placement/></go></go></gos>)";

const char* kBuilder = R"(<go name="builder"><shipBuilder/>
  <go name="hud"><placement><spaceName>ui</spaceName></placement><focusGroup/><uiDispatch/>
    <go name="buildSpace"><placement/><renderLayer/><shapeSource><shape><convexPoly><vertices>
      <entry>-5000, -5000</entry><entry>5000, -5000</entry><entry>5000, 5000</entry><entry>-5000, 5000</entry>
    </vertices></convexPoly></shape></shapeSource><uiTarget/></go>
    <go name="infoBox"><placement/></go></go></go>)";

class TargetFlagLevel : public ::testing::Test, public ShipLevel {
protected:
    TargetFlagLevel()
    {
        (void)kPickByShape;
        viewportRect = computeScreenGeometry(1920, 1080).viewport;
        resetInput();
        putTemplates("templs/tf/pieces.xml", templates());
        putTemplates("templs/ship/targetFlags/flag.xml", flagTemplate());
        putTemplates("templs/builder/tools/tools.xml", "<gos><go name=\"grab\"><placement/><builderToolGrab/></go></gos>");
        putTemplates("templs/ui/builderHud/tooltips.xml", "<gos><go name=\"tooltipPiece\"><placement/></go></gos>");
        put(kShipFile, kPlayerShip);
    }
    ~TargetFlagLevel() override
    {
        ship = nullptr;
        if (env)
            env->killAll();
        env = nullptr;
        resetInput();
    }
    static void resetInput()
    {
        onMouseUp(1);
        clearTestInput();
    }

    // The player's ship from its file, two enemy ships (the second with another template name but
    // the same piece names), a level logic of the level "Big Fish" and the builder with its grab
    // tool.
    void loadBuilder(const std::string& name = "test")
    {
        cursor = cursorPos();
        // The second ship lies below the first, out of the pointer's way.
        ASSERT_TRUE(load("<gos>" + enemyShip("enemy", 1000) + enemyShip("other", 1000, true, 500) +
                             "<go name=\"info\"><levelInfo><displayName>Big Fish</displayName></levelInfo></go>"
                             "<go name=\"logic\"><levelLogic/></go>" +
                             kBuilder + "</gos>",
                         name));
        componentOf<CoLevelLogic>(go("logic"))->m_levelInfo = go("info");
        ship = env->findTempl(kShipPath)->instantiate(env->getEnvDir("/activeLevel"), false);
        ship->init();
        builder = go("builder")->getComponentOrWarn<CoShipBuilder>();
        builder->m_ship = ship;
        builder->setTool("grab");
        frame();
    }
    // One frame with the pointer on the cursor point.
    void frame()
    {
        pollInput();
        mousePosition = cursor;
        run(1, kDt);
    }
    // A click on the level point p: the view is laid so that the cursor lies on it.
    void clickAt(const Vec2& p)
    {
        WoGraphical* ui = env->getWoGraphical("ui");
        WoGraphical* world = env->getWoGraphical("default");
        world->m_center = p - (cursor - ui->m_center) * (ui->m_zoom / world->m_zoom);
        frame();
        onMouseDown(1);
        frame();
        onMouseUp(1);
        frame();
    }
    Vec2 at(const std::string& shipName, const std::string& piece)
    {
        return go(shipName)->findChild(piece)->getPlacement()->m_transform.translation();
    }
    void click(const std::string& shipName, const std::string& piece) { clickAt(at(shipName, piece)); }

    struct Flag {
        int id;
        std::string ship, piece, text;
        float priority;
        bool operator==(const Flag& o) const
        {
            return id == o.id && ship == o.ship && piece == o.piece && text == o.text && priority == o.priority;
        }
    };
    // The live flags by id: their targets, shown numbers and their pieces' priorities.
    std::vector<Flag> flags()
    {
        std::vector<Flag> out;
        for (const StrongPtr<GameObject>& g : env->gosWithComponent("targetFlag")) {
            auto* f = componentOf<CoTargetFlag>(g.get());
            auto* text = componentOf<CoTextRender>(g->findChild("textName"));
            GameObject* piece = f->m_targetPiece.get();
            auto* lob = componentOf<CoLobTargetable>(piece);
            out.push_back({f->m_id, piece ? piece->m_parent->templName() : "", piece ? piece->templName() : "",
                           text ? text->m_text : "", lob ? lob->m_priority : 0});
        }
        std::sort(out.begin(), out.end(), [](const Flag& a, const Flag& b) { return a.id < b.id; });
        return out;
    }
    float priority(const std::string& shipName, const std::string& piece)
    {
        return componentOf<CoLobTargetable>(go(shipName)->findChild(piece))->m_priority;
    }
    // The flags the ship's file holds: each "targetFlag" element's four values.
    std::vector<std::map<std::string, std::string>> savedFlags()
    {
        std::vector<std::map<std::string, std::string>> out;
        TiXmlDocument doc;
        doc.Parse(get(kShipFile).c_str());
        TiXmlElement* shipElement = doc.RootElement() ? doc.RootElement()->FirstChildElement("go") : nullptr;
        for (TiXmlElement* g = shipElement ? shipElement->FirstChildElement("go") : nullptr; g;
             g = g->NextSiblingElement("go")) {
            TiXmlElement* flag = g->FirstChildElement("targetFlag");
            if (!flag)
                continue;
            std::map<std::string, std::string> values;
            for (TiXmlElement* v = flag->FirstChildElement(); v; v = v->NextSiblingElement())
                values[v->Value()] = v->GetText() ? v->GetText() : "";
            out.push_back(values);
        }
        return out;
    }

    ErrorCapture errors;
    Vec2 cursor;
    StrongPtr<GameObject> ship;
    CoShipBuilder* builder = nullptr;
};

TEST_F(TargetFlagLevel, ClicksNumberFlagsInOrderAndASecondClickOrAClickOnTheFlagRemovesIt)
{
    loadBuilder();
    for (const char* p : {"a", "b", "c"})
        click("enemy", p);
    EXPECT_EQ(flags(), (std::vector<Flag>{{0, "enemy", "a", "1", -200},
                                          {1, "enemy", "b", "2", -199},
                                          {2, "enemy", "c", "3", -198}}));
    for (const StrongPtr<GameObject>& g : env->gosWithComponent("targetFlag")) {
        EXPECT_EQ(g->m_parent, ship.get());
        EXPECT_EQ(componentOf<CoTargetFlag>(g.get())->m_forLevel, "bigFish");
    }

    // A second click on the piece removes its flag; the others close the gap in their order.
    click("enemy", "b");
    EXPECT_EQ(flags(), (std::vector<Flag>{{0, "enemy", "a", "1", -200}, {1, "enemy", "c", "2", -199}}));
    EXPECT_EQ(priority("enemy", "b"), 7.0f);

    // The flag itself sits on its piece and is drawn above it: a click there takes it away.
    GameObject* flagOnA = env->gosWithComponent("targetFlag").front().get();
    EXPECT_EQ(flagOnA->getPlacement()->m_transform.translation(), at("enemy", "a"));
    clickAt(at("enemy", "a") + Vec2(3, 3));
    EXPECT_EQ(flags(), (std::vector<Flag>{{0, "enemy", "c", "1", -200}}));
    EXPECT_EQ(priority("enemy", "a"), 7.0f);

    // The same piece name on a ship of another template name is another piece.
    click("other", "c");
    std::vector<Flag> now = flags();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0], (Flag{0, "enemy", "c", "1", -200}));
    EXPECT_EQ(now[1].id, 1);
    EXPECT_EQ(now[1].ship, "other");
    EXPECT_EQ(now[1].piece, "c");
}

TEST_F(TargetFlagLevel, EachPlacementSavesTheShipAndTheFlagsComeBackOnTheirPieces)
{
    loadBuilder();
    click("enemy", "b");
    std::vector<std::map<std::string, std::string>> saved = savedFlags();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], (std::map<std::string, std::string>{
                            {"id", "0"}, {"forLevel", "bigFish"}, {"targetShipName", "enemy"}, {"targetName", "b"}}));
    click("enemy", "a");
    click("other", "a");
    saved = savedFlags();
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[2]["id"], "2");
    EXPECT_EQ(saved[2]["targetShipName"], "other");
    EXPECT_EQ(saved[2]["targetName"], "a");
    // Removing one saves the renumbered rest.
    click("enemy", "b");
    frame();
    saved = savedFlags();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]["targetName"], "a");
    EXPECT_EQ(saved[0]["id"], "0");
    EXPECT_EQ(saved[1]["id"], "1");

    // Loaded again, each flag finds its piece by the two names in its first think.
    ship = nullptr;
    builder = nullptr;
    env->killAll();
    loadBuilder("again");
    EXPECT_EQ(flags(), (std::vector<Flag>{{0, "enemy", "a", "1", -200}, {1, "other", "a", "2", -199}}));
}

// Flags on their own, as a saved ship brings them: they look for their piece in their first think.
class TargetFlagAttach : public ::testing::Test, public ShipLevel {
protected:
    TargetFlagAttach() { putTemplates("templs/tf/pieces.xml", templates()); }

    static std::string flagXml(const std::string& name, int id, const std::string& shipName,
                               const std::string& piece)
    {
        return "<go name=\"" + name + "\"><placement/><renderLayer/><transformAttach/><builderSaveable/>"
               "<targetFlag><id>" +
               std::to_string(id) + "</id><targetShipName>" + shipName + "</targetShipName><targetName>" + piece +
               "</targetName></targetFlag><go name=\"textName\"><placement/><textRender><text>?</text></textRender>"
               "</go></go>";
    }
    CoTargetFlag* flag(const std::string& name) { return componentOf<CoTargetFlag>(go(name)); }
    std::string text(const std::string& name)
    {
        return componentOf<CoTextRender>(go(name)->findChild("textName"))->m_text;
    }
    float priority(GameObject* piece) { return componentOf<CoLobTargetable>(piece)->m_priority; }

    ErrorCapture errors;
};

TEST_F(TargetFlagAttach, FindsItsPieceOnceInItsFirstThinkByTheTwoNames)
{
    const std::string twoShips = "<go name=\"g1\">" + enemyShip("enemy", 0) + "</go><go name=\"g2\">" +
                                 enemyShip("enemy", 500) + "</go>";
    const struct {
        const char* what;
        std::string level;
        const char* ship; // the ship object (below the level or the group g1), "" when none is found
        const char* text;
    } cases[] = {
        {"a piece of a ship of that name", enemyShip("enemy", 0) + flagXml("flag", 0, "enemy", "b"), "enemy", "1"},
        {"two ships of one template name: the first listed", twoShips + flagXml("flag", 0, "enemy", "b"),
         "g1.enemy", "1"},
        {"a grandchild is not searched",
         "<go name=\"enemy\"><placement/><ship/><go name=\"deck\"><placement/>"
         "<go name=\"b\" templs=\"/templs/tf/block\"><placement/></go></go></go>" +
             flagXml("flag", 0, "enemy", "b"),
         "", "?"},
        {"no ship of that name", enemyShip("enemy", 0) + flagXml("flag", 0, "enemy2", "b"), "", "?"},
    };
    for (const auto& c : cases) {
        load("<gos>" + c.level + "</gos>");
        CoTargetFlag* f = flag("flag");
        EXPECT_FALSE(f->m_attachTried) << c.what;
        EXPECT_FALSE(f->m_targetPiece) << c.what;
        run(1);
        EXPECT_TRUE(f->m_attachTried) << c.what;
        const std::string ship = c.ship;
        GameObject* shipGo = ship == "g1.enemy" ? go("g1")->findChild("enemy") : ship.empty() ? nullptr : go(ship);
        GameObject* expected = shipGo ? shipGo->findChild("b") : nullptr;
        EXPECT_EQ(f->m_targetPiece.get(), expected) << c.what;
        EXPECT_EQ(text("flag"), c.text) << c.what;
        if (expected) {
            EXPECT_EQ(priority(expected), -200.0f) << c.what;
            // It follows the piece.
            expected->getPlacement()->setTransform(makeTranslation(Vec2(321, 54)));
            EXPECT_EQ(go("flag")->getPlacement()->m_transform.translation(), Vec2(321, 54)) << c.what;
        }
        env->killAll();
        env = nullptr;
    }
}

TEST_F(TargetFlagAttach, AShipMadeAfterTheFirstThinkIsNeverAttachedTo)
{
    load("<gos>" + flagXml("flag", 0, "enemyShip", "a") + "</gos>");
    run(1);
    StrongPtr<GameObject> late =
        env->findTempl("/templs/tf/enemyShip")->instantiate(env->getEnvDir("/activeLevel"), true);
    run(3);
    EXPECT_FALSE(flag("flag")->m_targetPiece);
    EXPECT_EQ(priority(late->findChild("a")), 7.0f);
    EXPECT_EQ(text("flag"), "?");
}

TEST_F(TargetFlagAttach, TheNumberAndPriorityFollowTheIdAndKillingGivesThePriorityBack)
{
    load("<gos>" + enemyShip("enemy", 0, true) + flagXml("fa", 0, "enemy", "a") + flagXml("fb", 1, "enemy", "b") +
         "</gos>");
    run(1);
    GameObject* a = go("enemy")->findChild("a");
    GameObject* b = go("enemy")->findChild("b");
    EXPECT_EQ(text("fb"), "2");
    EXPECT_EQ(priority(b), -199.0f);
    flag("fb")->setId(3);
    EXPECT_EQ(text("fb"), "4");
    EXPECT_EQ(priority(b), -197.0f);

    // Renumbered in between, a killed flag still gives back the piece's own priority.
    flag("fa")->setId(5);
    EXPECT_EQ(priority(a), -195.0f);
    go("fa")->kill();
    EXPECT_EQ(priority(a), 7.0f);
    go("fb")->kill();
    EXPECT_EQ(priority(b), 7.0f);
}

TEST_F(TargetFlagAttach, CuttingThePieceLooseKillsTheFlagAtOnce)
{
    load("<gos>" + enemyShip("enemy", 0) + flagXml("flag", 0, "enemy", "a") + "</gos>");
    run(1);
    GameObject* a = go("enemy")->findChild("a");
    a->getComponentOrWarn<CoPiece>()->disconnect();
    EXPECT_TRUE(go("flag")->isDestroyed());
    EXPECT_EQ(priority(a), 7.0f);
    // Killing the piece kills a flag on it too.
    load("<gos>" + enemyShip("enemy", 0) + flagXml("flag", 0, "enemy", "b") + "</gos>");
    run(1);
    go("enemy")->findChild("b")->kill();
    EXPECT_TRUE(go("flag")->isDestroyed());
}

TEST_F(TargetFlagAttach, APieceWithoutLobTargetableIsReportedAndKeepsEverything)
{
    load("<gos>" + enemyShip("enemy", 0, true) + flagXml("flag", 2, "enemy", "c") + "</gos>");
    run(1);
    auto reports = [&] {
        int n = 0;
        for (const std::string& m : errors.messages())
            n += m == "Requested missing component lobTargetable";
        return n;
    };
    EXPECT_EQ(reports(), 1);
    CoTargetFlag* f = flag("flag");
    EXPECT_EQ(f->m_targetPiece.get(), go("enemy")->findChild("c"));
    EXPECT_EQ(text("flag"), "3");
    f->setId(0);
    EXPECT_EQ(text("flag"), "1");
    go("flag")->kill();
    // Reported once, when it attached.
    EXPECT_EQ(reports(), 1);
}

} // namespace
