// A piece taken from a tray is in the ship's file only once it is dropped on the ship: the press
// saves nothing, a save of the ship while the piece is held leaves it out, a good drop saves it,
// and every way a drag is cut short leaves the file's pieces as they were before the press. A
// turn begun during a move goes on with the move's hold: a bad drop puts the pieces back where
// they were before the press.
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
#include <regex>
#include <set>
#include <sstream>

namespace {

constexpr int kCtrlKey = 306; // "buildModDelete"
constexpr int kEndKey = 279;  // "buildRotate"
const char* const kBoxText = "A box while the gun is held.";

// The pieces a ship file holds: the names of its elements made from the level's piece templates.
std::set<std::string> piecesIn(const std::string& file)
{
    static const std::regex piece("<go (?:name=\"([^\"]+)\" templs=\"/templs/lb/pieces/[^\"]*\"|"
                                  "templs=\"/templs/lb/pieces/[^\"]*\" name=\"([^\"]+)\")");
    std::set<std::string> out;
    for (std::sregex_iterator it(file.begin(), file.end(), piece), end; it != end; ++it)
        out.insert((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    return out;
}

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
        // The level's pieces are picked by their shapes, as their art would pick them: a turn
        // asked for over a held piece takes it. Only while this fixture lives.
        WoGraphical::pickTests().push_back([](GameObject* o, const Vec2& p) {
            auto* s = componentOf<CoShapeSource>(o);
            return s && o->hasComponent("piece") && s->containsPoint(p);
        });
    }
    ~HeldPiece() { WoGraphical::pickTests().pop_back(); }

    // The level with the builder; the ship saved once by the game, so that its file is written
    // as the game writes it: the file before anything is held.
    std::string ready()
    {
        loadLevel();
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
    CoBuilderToolGrab* grab() { return componentOf<CoBuilderToolGrab>(builder->m_tool.get()); }
    // Every message reported.
    void expectNoReports()
    {
        for (const std::string& m : errors.messages())
            ADD_FAILURE() << m;
    }

    ErrorCapture errors;
    LogRecorder log{"ship"};
};

class HeldPieceTest : public ::testing::Test, public HeldPiece {};

TEST_F(HeldPieceTest, NoSaveHoldsAPieceFromATrayUntilItIsDroppedOnTheShip)
{
    loadLevel();
    makeBuilder();
    const std::string before = shipFile();
    ASSERT_EQ(piecesIn(before), (std::set<std::string>{"root", "left"})) << before;
    log.clear();

    // Taken from the tray, held over the bar: the press saved nothing.
    aimAt(Vec2(36 - 200, 0));
    pressAt();
    StrongPtr<GameObject> gun(ship->findChild("name5"));
    ASSERT_TRUE(gun);
    frames(3);
    EXPECT_EQ(shipFile(), before);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();

    // Held beside the root, where it would weld: a save of the ship meanwhile writes the number
    // the press used up, not the piece.
    frames(3, Vec2(200, 0));
    ASSERT_EQ(gun->getPlacement()->m_spaceName, "default");
    componentOf<CoShip>(ship.get())->requestSave();
    frame(Vec2(200, 0));
    ASSERT_EQ(log.lines().size(), 1u);
    const std::string during = shipFile();
    EXPECT_EQ(piecesIn(during), piecesIn(before)) << during;
    EXPECT_NE(during.find("<nextId>6</nextId>"), std::string::npos) << during;

    // Dropped there: saved with its weld.
    release(Vec2(200, 0));
    frame(Vec2(200, 0));
    const std::string after = shipFile();
    EXPECT_EQ(piecesIn(after), (std::set<std::string>{"root", "left", "name5"})) << after;
    EXPECT_NE(after.find("<entry>parent.name5</entry>"), std::string::npos) << after;
    for (const std::string& m : errors.messages())
        ADD_FAILURE() << m;
}

// Turned while held (the right button over it), the gun is the turned piece; dropped where it
// welds, it is on the ship and in its file.
TEST_F(HeldPieceTest, APieceFromATrayTurnedWhileHeldIsSavedWithItsDrop)
{
    loadLevel();
    makeBuilder();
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
    const std::string after = shipFile();
    EXPECT_EQ(piecesIn(after), (std::set<std::string>{"root", "left", "name5"})) << after;
    EXPECT_NE(after.find("<entry>parent.name5</entry>"), std::string::npos) << after;
    for (const std::string& m : errors.messages())
        ADD_FAILURE() << m;
}

// A drag cut short, each way a player or the game can cut it.
struct CutDrag {
    const char* name;
    // Where the new gun is made, and how far it is dragged while held.
    Vec2 from, by;
    std::function<void(HeldPiece&)> cut;
    // The level is gone with it: only the file is left to read.
    bool levelEnds = false;
};

void PrintTo(const CutDrag& c, std::ostream* os)
{
    *os << c.name;
}

class HeldPieceCut : public ::testing::TestWithParam<CutDrag>, public HeldPiece {};

TEST_P(HeldPieceCut, LeavesTheFilesPiecesAsTheyWereBeforeThePress)
{
    const CutDrag& c = GetParam();
    loadLevel();
    makeBuilder();
    const std::string before = shipFile();
    StrongPtr<GameObject> gun(takeGun(c.from, c.by));
    ASSERT_TRUE(gun);
    c.cut(*this);
    if (!c.levelEnds) {
        frames(3, c.by);
        EXPECT_TRUE(gun->isDestroyed()) << "the gun stays at " << gun->getPlacement()->m_transform.translation();
        EXPECT_EQ(grab() ? grab()->m_state : 0, CoBuilderToolGrab::kIdle);
    }
    const std::string after = shipFile();
    EXPECT_EQ(piecesIn(after), piecesIn(before)) << after;
    for (const std::string& m : errors.messages())
        if (m != kBoxText)
            ADD_FAILURE() << m;
}

const Vec2 kOverBar(0, 0);
const Vec2 kIntoZone(200, 0);
// Beside the root, where the gun would weld; in the ground, which no piece may overlap; right of
// the build zone.
const Vec2 kBesideRoot(36 - 200, 0);
const Vec2 kInTheGround(0 - 200, 120);
const Vec2 kOutsideZone(300 - 200, 0);

INSTANTIATE_TEST_SUITE_P(
    Cuts, HeldPieceCut,
    ::testing::Values(
        CutDrag{"LetGoOverTheBar", Vec2(-150, -50), kOverBar, [](HeldPiece& t) { t.release(kOverBar); }},
        CutDrag{"DroppedInTheGround", kInTheGround, kIntoZone, [](HeldPiece& t) { t.release(kIntoZone); }},
        CutDrag{"DroppedOutsideTheBuildZone", kOutsideZone, kIntoZone, [](HeldPiece& t) { t.release(kIntoZone); }},
        CutDrag{"CutByABox", kBesideRoot, kIntoZone,
                [](HeldPiece& t) {
                    reportError(kBoxText);
                    t.frame(kIntoZone);
                    t.release(kIntoZone);
                }},
        CutDrag{"CutByAnotherTool", kBesideRoot, kIntoZone,
                [](HeldPiece& t) {
                    onKeyDown(kCtrlKey);
                    t.frame(kIntoZone);
                    onKeyUp(kCtrlKey);
                    t.release(kIntoZone);
                }},
        CutDrag{"CutByTheLevelsEnd", kBesideRoot, kIntoZone,
                [](HeldPiece& t) {
                    t.ship = nullptr;
                    t.builderGo = nullptr;
                    t.env->killAll();
                },
                true},
        // A turn taken over the held gun (the right button) makes it the turned piece: let go
        // outside the zone, it still goes back to the tray.
        CutDrag{"TurnedThenDroppedOutsideTheBuildZone", kOutsideZone, kIntoZone,
                [](HeldPiece& t) {
                    onMouseDown(3);
                    t.frames(2, kIntoZone);
                    ASSERT_EQ(t.grab()->m_state, CoBuilderToolGrab::kRotating);
                    onMouseUp(3);
                    t.frame(kIntoZone);
                    t.release(kIntoZone);
                }}),
    [](const ::testing::TestParamInfo<CutDrag>& info) { return std::string(info.param.name); });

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
