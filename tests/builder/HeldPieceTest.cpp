// What the player holds in the builder reaches the ship's file only with a good drop: a piece
// taken from a tray, a piece of the ship moved, a piece turned. While it is held every save of
// the ship's file writes the ship as it was before the hold (its pieces where they were, welded
// as they were), a good drop saves the new state, and a bad drop or a hold cut short, each way a
// player or the game can cut it, leaves the file as before. A turn begun during a move goes on
// with the move's hold: a bad drop puts the pieces back where they were before the press.
#include "LeftBarLevel.h"

#include "builder/CoBuilderToolGrab.h"
#include "core/CoPlacement.h"
#include "core/PropertyValues.h"
#include "physical/CoShapeSource.h"
#include "ship/CoShip.h"
#include "ship/CoWeld.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

constexpr int kCtrlKey = 306; // "buildModDelete"
constexpr int kEndKey = 279;  // "buildRotate"
const char* const kBoxText = "A box while the piece is held.";

// A place on the ship as the file keeps it, to a tenth of a unit and a degree.
std::string placeText(const Mat3& m)
{
    auto tenth = [](float v) {
        const float r = std::round(v * 10) / 10;
        return r == 0 ? 0.0f : r;
    };
    long degrees = std::lround(std::atan2(-m.m[3], m.m[4]) * 180 / 3.14159265358979);
    if (degrees == -180)
        degrees = 180;
    char text[96];
    std::snprintf(text, sizeof text, "at (%.1f, %.1f) turned %ld%s", tenth(m.m[6]), tenth(m.m[7]), degrees,
                  m.isMirrored() ? " mirrored" : "");
    return text;
}

std::string weldText(const Mat3& m, std::vector<std::string> pieces)
{
    std::sort(pieces.begin(), pieces.end());
    std::string text = "weld " + placeText(m) + " joining";
    for (const std::string& p : pieces)
        text += " " + p;
    return text;
}

// The ship a ship file holds: each piece made from the level's piece templates by its name and
// place, and each weld by its place and the pieces it joins (not by its name, which every drop
// makes anew).
std::vector<std::string> shipIn(const std::string& file)
{
    TiXmlDocument doc;
    doc.Parse(file.c_str());
    std::vector<std::string> out;
    const TiXmlElement* gos = doc.RootElement();
    const TiXmlElement* ship = gos ? gos->FirstChildElement("go") : nullptr;
    for (const TiXmlElement* go = ship ? ship->FirstChildElement("go") : nullptr; go; go = go->NextSiblingElement("go")) {
        const std::string templs = go->Attribute("templs") ? go->Attribute("templs") : "";
        const std::string name = go->Attribute("name") ? go->Attribute("name") : "";
        Mat3 m = Mat3::identity();
        const TiXmlElement* placement = go->FirstChildElement("placement");
        if (const TiXmlElement* offset = placement ? placement->FirstChildElement("childOffset") : nullptr)
            parseTransformValue(m, offset);
        if (templs.rfind("/templs/lb/pieces/", 0) == 0) {
            out.push_back(name + " " + placeText(m));
        } else if (templs == "/templs/ship/weld") {
            std::vector<std::string> pieces;
            const TiXmlElement* weld = go->FirstChildElement("weld");
            const TiXmlElement* list = weld ? weld->FirstChildElement("pieces") : nullptr;
            for (const TiXmlElement* e = list ? list->FirstChildElement("entry") : nullptr; e;
                 e = e->NextSiblingElement("entry")) {
                std::string piece = e->GetText() ? e->GetText() : "";
                if (piece.rfind("parent.", 0) == 0)
                    piece = piece.substr(7);
                pieces.push_back(piece);
            }
            out.push_back(weldText(m, pieces));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += "\n  " + l;
    return out.empty() ? "\n  (nothing)" : out;
}

class HeldPiece : public LeftBarLevel {
public:
    // From the cursor, on the bar's gun slot, to the build space.
    static inline const Vec2 kOffBar{200, 0};

    HeldPiece()
    {
        // The turn's markers.
        putTemplates("templs/builder/tools/rotateHelpers/rotateHelpers.xml", R"(<gos>
          <go name="dingus"><placement/><renderLayer/><swfRender/></go>
          <go name="dingusEnd"><placement/><renderLayer/><swfRender/></go>
          <go name="line"><placement/><renderLayer/><spriteSource/><tileLineBetween/></go>
        </gos>)");
        // A screen over the builder, taking the input; a rock no piece may overlap, above the
        // root and the block "left" (where "left" turned a quarter about its weld reaches), in a
        // filter group as the ground is (the placement check passes over bodies of none).
        putTemplates("templs/held/held.xml",
                     "<gos><go name=\"cover\"><placement/><focusGroup/></go><go name=\"rock\"><placement/>" +
                         leftBarXml::box(-30, -48, -10, -36) +
                         "<body><filterGroup>2</filterGroup></body><builderNonoverlap/></go></gos>");
        // The level's pieces are picked by their shapes, as their art would pick them: a turn
        // asked for over a held piece takes it. Only while this fixture lives.
        WoGraphical::pickTests().push_back([](GameObject* o, const Vec2& p) {
            auto* s = componentOf<CoShapeSource>(o);
            return s && o->hasComponent("piece") && s->containsPoint(p);
        });
    }
    ~HeldPiece() { WoGraphical::pickTests().pop_back(); }

    // The level with the builder and the rock; the ship saved once by the game, so that its file
    // is written as the game writes it: the file before anything is held.
    std::string ready()
    {
        loadLevel();
        env->findTempl("/templs/held/rock")->instantiate(env->getEnvDir("/activeLevel"), true);
        makeBuilder();
        componentOf<CoShip>(ship.get())->requestSave();
        frame();
        log.clear();
        return shipFile();
    }
    std::string shipFile()
    {
        std::ifstream in(dir() + "/" + leftBarLevel::kShipFile);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The ship as it stands, described as shipIn describes a file.
    std::vector<std::string> liveShip()
    {
        const Mat3 shipAt = ship->getPlacement()->parallaxedTransform().inverse();
        std::vector<std::string> out;
        std::vector<GameObject*> found;
        ship->collectWithComponent("piece", found);
        for (GameObject* p : found)
            if (!p->isDestroyed())
                out.push_back(p->templName() + " " + placeText(shipAt * p->getPlacement()->parallaxedTransform()));
        found.clear();
        ship->collectWithComponent("weld", found);
        for (GameObject* w : found) {
            if (w->isDestroyed())
                continue;
            std::vector<std::string> pieces;
            for (const StrongPtr<GameObject>& p : componentOf<CoWeld>(w)->m_pieces)
                pieces.push_back(p->templName());
            out.push_back(weldText(shipAt * w->getPlacement()->parallaxedTransform(), pieces));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    Mat3 placeOf(const char* piece) { return ship->findChild(piece)->getPlacement()->m_transform; }
    // The gun slot pressed with the level laid so that the new gun is made at `from`, then
    // dragged by `by` over three frames: the press and the frames after it.
    GameObject* takeGun(const Vec2& from, const Vec2& by)
    {
        aimAt(from);
        pressAt();
        frames(3, by);
        return ship->findChild("name5");
    }
    // The block "left" (at (-36, 0), welded to the root at its right edge) pressed at its middle,
    // held there until the move begins, and dragged by `by`. The view is laid so that the pointer,
    // kOffBar right of the cursor (on the bar's gun slot), is on its middle.
    void moveLeft(const Vec2& by)
    {
        aimAt(Vec2(-36, 0) - kOffBar);
        pressAt(kOffBar);
        frames(31, kOffBar);
        frames(3, kOffBar + by);
    }
    // "left" turned with the right button a quarter about its weld, the pointer's angle about the
    // weld going from left to down (onto the root, where its rivets meet the root's: a good place)
    // or to up (into the rock).
    void turnLeft(bool intoTheRock)
    {
        aimAt(Vec2(-36, 0) - kOffBar);
        frame(kOffBar);
        onMouseDown(3);
        frame(kOffBar);
        // Far enough from the weld for its angle to count, then a quarter round.
        frames(2, kOffBar + Vec2(-24, 0));
        frames(2, kOffBar + Vec2(18, intoTheRock ? -42.0f : 42.0f));
    }
    // The builder's grab tool; none once the builder is gone.
    CoBuilderToolGrab* grab() { return builderGo ? componentOf<CoBuilderToolGrab>(builder->m_tool.get()) : nullptr; }
    // Every message reported, but a box the test opened itself.
    void expectNoReports()
    {
        for (const std::string& m : errors.messages())
            if (m != kBoxText)
                ADD_FAILURE() << m;
    }

    ErrorCapture errors;
    LogRecorder log{"ship"};
};

class HeldPieceTest : public ::testing::Test, public HeldPiece {};

TEST_F(HeldPieceTest, NoSaveHoldsAPieceFromATrayUntilItIsDroppedOnTheShip)
{
    const std::string before = ready();
    ASSERT_EQ(shipIn(before), (std::vector<std::string>{"left at (-36.0, 0.0) turned 0", "root at (0.0, 0.0) turned 0",
                                                       "weld at (-18.0, 0.0) turned 0 joining left root"}))
        << before;

    // Taken from the tray, held over the bar: the press saved nothing.
    aimAt(Vec2(36 - 200, 0));
    pressAt();
    StrongPtr<GameObject> gun(ship->findChild("name5"));
    ASSERT_TRUE(gun);
    frames(3);
    EXPECT_EQ(shipFile(), before);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();

    // Held beside the root, where it would weld: a save of the ship meanwhile writes the ship as
    // it was before the press.
    frames(3, Vec2(200, 0));
    ASSERT_EQ(gun->getPlacement()->m_spaceName, "default");
    componentOf<CoShip>(ship.get())->requestSave();
    frame(Vec2(200, 0));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(shipFile(), before);

    // Dropped there: saved with its weld, as the ship now stands.
    release(Vec2(200, 0));
    frame(Vec2(200, 0));
    const std::vector<std::string> after = shipIn(shipFile());
    EXPECT_EQ(after, liveShip()) << joined(after);
    EXPECT_NE(std::find(after.begin(), after.end(), "weld at (18.0, 0.0) turned 0 joining name5 root"), after.end())
        << joined(after);
    expectNoReports();
}

// Turned while held (the right button over it), the gun is still the piece from the tray;
// dropped where it welds, it is on the ship and in its file.
TEST_F(HeldPieceTest, APieceFromATrayTurnedWhileHeldIsSavedWithItsDrop)
{
    ready();
    StrongPtr<GameObject> gun(takeGun(Vec2(36 - 200, 0), Vec2(200, 0)));
    ASSERT_TRUE(gun);
    onMouseDown(3);
    frames(2, Vec2(200, 0));
    ASSERT_EQ(grab()->m_state, CoBuilderToolGrab::kRotating);
    onMouseUp(3);
    frame(Vec2(200, 0));
    release(Vec2(200, 0));
    frame(Vec2(200, 0));
    ASSERT_FALSE(gun->isDestroyed());
    const std::vector<std::string> after = shipIn(shipFile());
    EXPECT_EQ(after, liveShip()) << joined(after);
    EXPECT_NE(std::find(after.begin(), after.end(), "weld at (18.0, 0.0) turned 0 joining name5 root"), after.end())
        << joined(after);
    expectNoReports();
}

// A piece of the ship moved or turned: as the hold begins the piece lets go of its welds and the
// ship is saved, and later saves come while it is held; each writes the ship as it was, the
// piece welded where it was. The drop on a good place saves the piece's new place and its new
// welds, as the ship now stands.
struct ShipPieceHold {
    const char* name;
    std::function<void(HeldPiece&)> hold;
    std::function<void(HeldPiece&)> letGo;
    // Where the pointer holds it, from where it was pressed.
    Vec2 heldAt;
    // Where "left" is on the ship once dropped.
    const char* dropped;
};

void PrintTo(const ShipPieceHold& h, std::ostream* os)
{
    *os << h.name;
}

const ShipPieceHold kMoved{"Moved", [](HeldPiece& t) { t.moveLeft(Vec2(72, 0)); },
                           [](HeldPiece& t) { t.release(HeldPiece::kOffBar + Vec2(72, 0)); },
                           HeldPiece::kOffBar + Vec2(72, 0), "left at (36.0, 0.0) turned 0"};
const ShipPieceHold kTurned{"Turned", [](HeldPiece& t) { t.turnLeft(false); },
                            [](HeldPiece& t) {
                                onMouseUp(3);
                                t.frame(HeldPiece::kOffBar + Vec2(18, 42));
                            },
                            HeldPiece::kOffBar + Vec2(18, 42), "left at (-18.0, 18.0) turned -90"};

class HeldShipPiece : public ::testing::TestWithParam<ShipPieceHold>, public HeldPiece {};

TEST_P(HeldShipPiece, EverySaveWhileHeldWritesTheShipAsBeforeAndTheDropItsNewPlace)
{
    const ShipPieceHold& h = GetParam();
    const std::string before = ready();
    h.hold(*this);
    ASSERT_NE(grab()->m_state, CoBuilderToolGrab::kIdle);
    // The welds let go: the save they asked for came, and wrote the ship as it was.
    ASSERT_TRUE(ship->findDescendantWithComponent("weld") == nullptr ||
                ship->findDescendantWithComponent("weld")->isDestroyed());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ship: saved /save/playerShips/levelShip_t/ship"});
    EXPECT_EQ(shipFile(), before);
    // And another, asked for while the piece is still held.
    componentOf<CoShip>(ship.get())->requestSave();
    frame(h.heldAt);
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(shipFile(), before);

    h.letGo(*this);
    frame();
    EXPECT_EQ(grab()->m_state, CoBuilderToolGrab::kIdle);
    const std::vector<std::string> after = shipIn(shipFile());
    EXPECT_EQ(after, liveShip()) << joined(after);
    EXPECT_NE(std::find(after.begin(), after.end(), h.dropped), after.end()) << joined(after);
    // Welded to the root again.
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](const std::string& l) {
        return l.rfind("weld ", 0) == 0 && l.find(" joining left root") != std::string::npos;
    })) << joined(after);
    expectNoReports();
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldShipPiece, ::testing::Values(kMoved, kTurned),
                         [](const ::testing::TestParamInfo<ShipPieceHold>& info) { return std::string(info.param.name); });

// A hold cut short, each way a player or the game can cut it: a bad drop (into the ground, into
// the rock), a box, a screen over the builder, another tool, the builder's end, the level's end.
// The piece goes back where it was (a piece from a tray back to its tray), the file holds the
// ship as before, and the hold is over: the next saves write the ship as it is.
struct CutHold {
    const char* name;
    // The piece taken and held, and how the hold is cut.
    std::function<void(HeldPiece&)> hold;
    std::function<void(HeldPiece&)> cut;
    // Only the file is left to read after it.
    bool levelEnds = false;
};

void PrintTo(const CutHold& c, std::ostream* os)
{
    *os << c.name;
}

class HeldPieceCut : public ::testing::TestWithParam<CutHold>, public HeldPiece {};

TEST_P(HeldPieceCut, LeavesTheFileAsBeforeTheHold)
{
    const CutHold& c = GetParam();
    const std::string before = ready();
    const Mat3 leftWas = placeOf("left");
    c.hold(*this);
    ASSERT_NE(grab()->m_state, CoBuilderToolGrab::kIdle);
    StrongPtr<GameObject> gun(ship->findChild("name5"));
    // Held elsewhere, and saved meanwhile as the ship was.
    if (!gun) {
        ASSERT_NE(placeOf("left"), leftWas);
    }
    componentOf<CoShip>(ship.get())->requestSave();
    frame(mousePosition - cursor);
    EXPECT_TRUE(log.contains("ship: saved /save/playerShips/levelShip_t/ship"));
    EXPECT_EQ(shipFile(), before);
    c.cut(*this);
    if (!c.levelEnds) {
        frames(3);
        EXPECT_EQ(grab() ? grab()->m_state : 0, CoBuilderToolGrab::kIdle);
        EXPECT_TRUE(!gun || gun->isDestroyed()) << "the gun stays at " << gun->getPlacement()->m_transform.translation();
        EXPECT_EQ(placeOf("left"), leftWas);
        EXPECT_EQ(liveShip(), shipIn(before));
        // The hold is over: the saves write the ship as it is, to its last number.
        const std::string next = "<nextId>" + std::to_string(componentOf<CoShip>(ship.get())->m_nextId) + "</nextId>";
        EXPECT_NE(shipFile().find(next), std::string::npos) << next << " in\n" << shipFile();
    }
    const std::vector<std::string> after = shipIn(shipFile());
    EXPECT_EQ(after, shipIn(before)) << joined(after);
    expectNoReports();
}

const Vec2 kOverBar(0, 0);
const Vec2 kIntoZone(200, 0);
// Beside the root, where the gun would weld; in the ground, which no piece may overlap; right of
// the build zone.
const Vec2 kBesideRoot(36 - 200, 0);
const Vec2 kInTheGround(0 - 200, 120);
const Vec2 kOutsideZone(300 - 200, 0);

std::function<void(HeldPiece&)> gunFrom(Vec2 from, Vec2 by = kIntoZone)
{
    return [from, by](HeldPiece& t) { ASSERT_TRUE(t.takeGun(from, by)); };
}
const auto kMoveLeft = [](HeldPiece& t) { t.moveLeft(Vec2(72, 0)); };
const auto kTurnLeft = [](HeldPiece& t) { t.turnLeft(false); };

// Either button let go where the pointer is.
void letGo(HeldPiece& t)
{
    onMouseUp(3);
    t.release(mousePosition - t.cursor);
}
void boxCut(HeldPiece& t)
{
    reportError(kBoxText);
    t.frame(mousePosition - t.cursor);
    letGo(t);
}
void screenCut(HeldPiece& t)
{
    StrongPtr<GameObject> cover = t.env->findTempl("/templs/held/cover")->instantiate(t.env->getEnvDir("/activeLevel"), true);
    t.frame(mousePosition - t.cursor);
    letGo(t);
    cover->kill();
}
void toolCut(HeldPiece& t)
{
    onKeyDown(kCtrlKey);
    t.frame(mousePosition - t.cursor);
    onKeyUp(kCtrlKey);
    letGo(t);
}
// The builder killed with its tool (as the battle's start kills it), the ship left as it is.
void builderCut(HeldPiece& t)
{
    t.builderGo->kill();
    t.builderGo = nullptr;
    // Its end switched the world's physics back on: nothing is to fall here.
    t.env->woPhysical()->m_active = false;
    onMouseUp(3);
    onMouseUp(1);
}
void levelCut(HeldPiece& t)
{
    t.ship = nullptr;
    t.builderGo = nullptr;
    t.env->killAll();
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, HeldPieceCut,
    ::testing::Values(
        // A gun from the tray.
        CutHold{"GunLetGoOverTheBar", gunFrom(Vec2(-150, -50), kOverBar), letGo},
        CutHold{"GunDroppedInTheGround", gunFrom(kInTheGround), letGo},
        CutHold{"GunDroppedOutsideTheBuildZone", gunFrom(kOutsideZone), letGo},
        CutHold{"GunCutByABox", gunFrom(kBesideRoot), boxCut},
        CutHold{"GunCutByAScreen", gunFrom(kBesideRoot), screenCut},
        CutHold{"GunCutByAnotherTool", gunFrom(kBesideRoot), toolCut},
        CutHold{"GunCutByTheBuildersEnd", gunFrom(kBesideRoot), builderCut},
        CutHold{"GunCutByTheLevelsEnd", gunFrom(kBesideRoot), levelCut, true},
        // A turn taken over the held gun (the right button), let go outside the zone: the gun
        // still goes back to the tray.
        CutHold{"GunTurnedThenDroppedOutsideTheBuildZone", gunFrom(kOutsideZone),
                [](HeldPiece& t) {
                    onMouseDown(3);
                    t.frames(2, kIntoZone);
                    ASSERT_EQ(t.grab()->m_state, CoBuilderToolGrab::kRotating);
                    letGo(t);
                }},
        // The block "left" moved.
        CutHold{"MovedIntoTheGround", [](HeldPiece& t) { t.moveLeft(Vec2(0, 120)); }, letGo},
        CutHold{"MovedCutByABox", kMoveLeft, boxCut},
        CutHold{"MovedCutByAScreen", kMoveLeft, screenCut},
        CutHold{"MovedCutByAnotherTool", kMoveLeft, toolCut},
        CutHold{"MovedCutByTheBuildersEnd", kMoveLeft, builderCut},
        CutHold{"MovedCutByTheLevelsEnd", kMoveLeft, levelCut, true},
        // The block "left" turned.
        CutHold{"TurnedIntoTheRock",
                [](HeldPiece& t) {
                    t.turnLeft(true);
                    ASSERT_TRUE(t.grab()->m_placementCheck.m_invalid);
                },
                letGo},
        CutHold{"TurnedCutByABox", kTurnLeft, boxCut},
        CutHold{"TurnedCutByAScreen", kTurnLeft, screenCut},
        CutHold{"TurnedCutByAnotherTool", kTurnLeft, toolCut},
        CutHold{"TurnedCutByTheLevelsEnd", kTurnLeft, levelCut, true}),
    [](const ::testing::TestParamInfo<CutHold>& info) { return std::string(info.param.name); });

// The turn key (End) or the right button pressed while a piece is moved turns the held piece
// from where it is, and the hold goes on: let go on a bad place, the piece goes back where it was
// before the press, not where the turn began. Here the move has taken it into the ground, and
// turned there it stays in it.
TEST_F(HeldPieceTest, ATurnBegunDuringAMoveThenABadDropPutsThePieceBackWhereItWasBeforeThePress)
{
    for (const bool button : {true, false}) {
        SCOPED_TRACE(button ? "the right button" : "the turn key");
        const std::string before = ready();
        const Mat3 leftWas = placeOf("left");
        const Vec2 inTheGround = kOffBar + Vec2(0, 120);
        moveLeft(inTheGround);
        ASSERT_EQ(grab()->m_state, CoBuilderToolGrab::kMoving);
        ASSERT_TRUE(grab()->m_placementCheck.m_invalid);
        if (button)
            onMouseDown(3);
        else
            onKeyDown(kEndKey);
        frame(inTheGround);
        ASSERT_EQ(grab()->m_state, CoBuilderToolGrab::kRotating);
        // Turned an eighth about its middle, still in the ground.
        frames(2, inTheGround + Vec2(30, 0));
        frames(2, inTheGround + Vec2(30, 30));
        EXPECT_NE(placeOf("left"), leftWas);
        ASSERT_TRUE(grab()->m_placementCheck.m_invalid);
        if (button)
            onMouseUp(3);
        else
            onKeyUp(kEndKey);
        frame(inTheGround + Vec2(30, 30));
        release(inTheGround + Vec2(30, 30));
        frames(2);
        EXPECT_EQ(grab()->m_state, CoBuilderToolGrab::kIdle);
        EXPECT_EQ(placeOf("left"), leftWas);
        EXPECT_EQ(liveShip(), shipIn(before));
        EXPECT_EQ(shipIn(shipFile()), shipIn(before)) << joined(shipIn(shipFile()));
        expectNoReports();
        // The next case on the ship as the level made it.
        ship = nullptr;
        builderGo = nullptr;
        env->killAll();
        env = nullptr;
        resetInput();
        put(leftBarLevel::kShipFile, leftBarLevel::kShip);
    }
}

} // namespace
