// A piece taken from a tray is in the ship's file only once it is dropped on the ship: the press
// saves nothing, a save of the ship while the piece is held leaves it out, a good drop saves it,
// and every way a drag is cut short leaves the file's pieces as they were before the press.
#include "LeftBarLevel.h"

#include "builder/CoBuilderToolGrab.h"
#include "core/CoPlacement.h"
#include "physical/CoShapeSource.h"
#include "ship/CoShip.h"
#include "support/ErrorCapture.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

namespace {

constexpr int kCtrlKey = 306; // "buildModDelete"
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

class HeldPiece : public LeftBarLevel {
public:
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

    std::string shipFile()
    {
        std::ifstream in(dir() + "/" + leftBarLevel::kShipFile);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The gun slot pressed with the level laid so that the new gun is made at `from`, then
    // dragged by `by` over three frames: the press and the frames after it.
    GameObject* takeGun(const Vec2& from, const Vec2& by)
    {
        aimAt(from);
        pressAt();
        frames(3, by);
        return ship->findChild("name5");
    }
    CoBuilderToolGrab* grab() { return componentOf<CoBuilderToolGrab>(builder->m_tool.get()); }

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

} // namespace
