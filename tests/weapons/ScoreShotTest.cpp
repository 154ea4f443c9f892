/*
 * Checks how CoGun::scoreShot walks a polyline path and lists, nearest first, the pieces a shot
 * would meet, each with a damage factor, and how a gun passes a score-shot request to whatever is
 * connected to its event. ScoreLevel builds a small world from inline templates: a team-0 shooter
 * with one piece of its own, team-1 pieces set out in rows along y, and a rock with no team. Each
 * test fills a ScoreShotPath with points, a shot type and a target, calls scoreShot, and reads the
 * hits from ScoreShotInfo in order.
 */
#include "GunLevel.h"

#include "support/ErrorCapture.h"
#include "weapons/ScoreShotInfo.h"
#include "weapons/ScoreShotPath.h"

#include <gtest/gtest.h>

using namespace gunTest;

namespace {
// Zero-density square centred on the origin with sides 2 * half; box(20) puts its corners at ±20,
// a 40 x 40 piece.
std::string box(float half)
{
    std::string h = std::to_string(half);
    return "<shapeSource><density>0</density><shape><convexPoly><vertices><entry>-" + h + ", -" + h + "</entry><entry>" +
           h + ", -" + h + "</entry><entry>" + h + ", " + h + "</entry><entry>-" + h + ", " + h +
           "</entry></vertices></convexPoly></shape></shapeSource>";
}

// One piece, two 40 x 40 blocks 120 apart on one body.
std::string twinBoxes()
{
    // Square from x0 to x0 + 40 and from y -20 to 20, so square(-80) spans -80..-40 and square(40)
    // spans 40..80 about the body's origin.
    auto square = [](int x0) {
        std::string a = std::to_string(x0), b = std::to_string(x0 + 40);
        return "<entry><convexPoly><vertices><entry>" + a + ", -20</entry><entry>" + b + ", -20</entry><entry>" + b +
               ", 20</entry><entry>" + a + ", 20</entry></vertices></convexPoly></entry>";
    };
    return "<shapeSource><density>0</density><shape><multi>" + square(-80) + square(40) +
           "</multi></shape></shapeSource>";
}

// Static pieces a bullet hits (with a material of factor 0.5 for "ballistic", or none), a rock
// without hit points, and two kinds a bullet never hits.
std::string templates()
{
    // Body for pieces a bullet reaches: it belongs to shipPhysical and collides with
    // bulletPhysical.
    std::string body = "<body><collideBelong><entry>shipPhysical</entry></collideBelong>"
                       "<collideWith><entry>bulletPhysical</entry></collideWith></body>";
    // "hit", "bare" and "twin" have health; "rock" belongs to groundPhysical and has none; "stray"
    // belongs to bulletPhysical and "deaf" collides only with shipPhysical; "arm" is a radius-8
    // circle with the shared body and no health.
    return "<gos><go name=\"hit\"><placement/>" + box(20) + body +
           "<health><maxHp>100</maxHp></health><shipMaterial><damageScale><entry><key>ballistic</key><val>0.5</val>"
           "</entry></damageScale></shipMaterial></go>"
           "<go name=\"bare\"><placement/>" + box(20) + body + "<health><maxHp>100</maxHp></health></go>"
           "<go name=\"twin\"><placement/>" + twinBoxes() + body + "<health><maxHp>100</maxHp></health></go>"
           "<go name=\"rock\"><placement/>" + box(20) +
           "<body><collideBelong><entry>groundPhysical</entry></collideBelong><collideWith><entry>bulletPhysical"
           "</entry></collideWith></body></go>"
           "<go name=\"stray\"><placement/>" + box(20) +
           "<body><collideBelong><entry>bulletPhysical</entry></collideBelong><collideWith><entry>bulletPhysical"
           "</entry></collideWith></body></go>"
           "<go name=\"deaf\"><placement/>" + box(20) +
           "<body><collideBelong><entry>shipPhysical</entry></collideBelong><collideWith><entry>shipPhysical"
           "</entry></collideWith></body><health><maxHp>100</maxHp></health></go>"
           "<go name=\"arm\"><placement/><shapeSource><density>0</density><shape><circle><radius>8</radius></circle>"
           "</shape></shapeSource>" + body + "</go></gos>";
}

// A placed instance of a /templs/sc/ template at (x, y); inner goes inside the element, so
// children can be added.
std::string at(const std::string& name, const std::string& templ, float x, float y, const std::string& inner = "")
{
    return "<go name=\"" + name + "\" templs=\"/templs/sc/" + templ + "\"><placement><transform><translate>" +
           std::to_string(x) + ", " + std::to_string(y) + "</translate></transform></placement>" + inner + "</go>";
}

struct ScoreLevel : ShipLevel {
    ScoreLevel()
    {
        // Registered before load, which refers to these templates by path.
        putTemplates("templs/sc/sc.xml", templates());
        // The gun has dps 2; "own" is a team-0 piece on row 300, which the first case's path
        // crosses.
        std::string mine = "<go name=\"gun\"><placement/><gun><dps>2</dps></gun></go>" + at("own", "hit", 200, 300);
        // Each row is a y that one case shoots along: 300 t1; 500 t2 behind the rock at x 400; 700
        // t3 then m; 900 m2 and m3; 1300 p; 1500 s and d; 1700 tw overlapping n; 1900 e1 and e2 on
        // one spot.
        std::string theirs = at("t1", "hit", 600, 300) + at("t2", "hit", 600, 500) + at("t3", "bare", 600, 700) +
                             at("m", "hit", 800, 700) + at("m2", "hit", 600, 900) + at("m3", "bare", 700, 900) +
                             at("p", "hit", 600, 1300) + at("s", "stray", 600, 1500) + at("d", "deaf", 700, 1500) +
                             at("tw", "twin", 600, 1700) + at("n", "bare", 600, 1700) + at("e1", "bare", 600, 1900) +
                             at("e2", "bare", 600, 1900);
        // The arm is placed by its parent's transform with its offset.
        std::string arm = "<go name=\"arm\" templs=\"/templs/sc/arm\"><placement><childOffset><translate>-40, 0"
                          "</translate></childOffset></placement></go>";
        // The first "</go>" after p's opening tag closes p itself, since at() adds no children, so
        // the arm becomes p's child at x 560.
        theirs.insert(theirs.find("</go>", theirs.find("name=\"p\"")), arm);
        load("<gos><go name=\"mine\"><teamOwned><teamId>0</teamId></teamOwned>" + mine +
             "</go><go name=\"theirs\"><teamOwned><teamId>1</teamId></teamOwned>" + theirs + "</go>" +
             at("rock", "rock", 400, 500) + "</gos>");
    }
    GameObject* of(const std::string& side, const std::string& name) { return go(side)->findChild(name); }
};

struct Expected {
    std::string name;
    float factor;
};
} // namespace

TEST(ScoreShot, PathsListWhatTheShotWouldMeetNearestFirst)
{
    ErrorCapture errors; // the shooter has no ship to join
    ScoreLevel level;
    GameObject* shooter = level.of("mine", "gun");
    struct Case {
        const char* name;
        float y;
        float x1;
        const char* target;
        std::vector<Expected> hits;
    };
    // Each path runs from x 100 through 400 to x1. The expected factors equal dps times the
    // material scale: a "hit" piece gives 2 * 0.5 = 1.0, a "bare" one the plain 2. On row 300 the
    // own piece at x 200 is crossed but not listed; on row 900 the target t1 is off the path, so
    // every piece crossed is listed.
    const Case cases[] = {
        {"own piece passed over", 300, 700, "t1", {{"t1", 1.0f}}},
        {"a rock blocks", 500, 700, "t2", {{"rock", 1e-6f}, {"t2", 1e-6f}}},
        {"no material: the gun's dps; stops at the target", 700, 900, "t3", {{"t3", 2.0f}}},
        {"missing the target ends with the last crossed", 900, 900, "t1", {{"m2", 1.0f}, {"m3", 2.0f}}},
        {"crossing nothing", 1100, 900, "t1", {}},
        {"a child fixture counts for its parent, once", 1300, 900, "t1", {{"p", 1.0f}}},
        {"bits a bullet does not hit", 1500, 900, "t1", {}},
        // The twin's near block lies before n and its far block behind it.
        {"a piece of two fixtures once, at the nearer", 1700, 900, "t1", {{"tw", 2.0f}, {"n", 2.0f}}},
    };
    for (const Case& c : cases) {
        ScoreShotPath path(shooter);
        // Three points make two segments; on row 500 the rock spans 380..420, across the joint at
        // x 400.
        path.m_points = {Vec2(100, c.y), Vec2(400, c.y), Vec2(c.x1, c.y)};
        path.m_shotType = "ballistic";
        // Once the path crosses the target, nothing past it is listed, as in the t3 case where m
        // at x 800 is left out.
        path.m_target = level.go("theirs")->findChild(c.target);
        ScoreShotInfo info;
        CoGun::scoreShot(path, info);
        std::vector<std::string> names;
        for (const ScoreShotInfo::Hit& hit : info.m_hits)
            names.push_back(hit.m_go->templName());
        std::vector<std::string> expectedNames;
        for (const Expected& e : c.hits)
            expectedNames.push_back(e.name);
        EXPECT_EQ(names, expectedNames) << c.name;
        // Bounded by both sizes so a length mismatch, already reported above, does not index past
        // either vector.
        for (size_t i = 0; i < info.m_hits.size() && i < c.hits.size(); ++i) {
            EXPECT_FLOAT_EQ(info.m_hits[i].m_factor, c.hits[i].factor) << c.name << " " << i;
            // Neighbouring hits must be different objects, which the child-fixture and twin cases
            // rely on.
            if (i > 0) {
                EXPECT_NE(info.m_hits[i].m_go, info.m_hits[i - 1].m_go) << c.name;
            }
        }
    }
}

TEST(ScoreShot, ShortPathsCastNothingAndAnswersAreAppended)
{
    ErrorCapture errors;
    ScoreLevel level;
    ScoreShotInfo info;
    // A hit already present must survive: scoreShot appends to info.
    info.m_hits.push_back({StrongPtr<GameObject>(level.go("rock")), 7.0f});
    ScoreShotPath path(level.of("mine", "gun"));
    path.m_shotType = "ballistic";
    path.m_target = level.of("theirs", "t1");
    // The path takes the shooter's team, 0.
    EXPECT_EQ(path.m_team, 0);
    // A single point has no segment and two equal points only a zero-length one; neither adds a
    // hit.
    path.m_points = {Vec2(100, 300)};
    CoGun::scoreShot(path, info);
    path.m_points = {Vec2(600, 300), Vec2(600, 300)};
    CoGun::scoreShot(path, info);
    EXPECT_EQ(info.m_hits.size(), 1u);
    // Crosses the own piece and t1; only t1 is appended after the rock.
    path.m_points = {Vec2(100, 300), Vec2(700, 300)};
    CoGun::scoreShot(path, info);
    ASSERT_EQ(info.m_hits.size(), 2u);
    EXPECT_EQ(info.m_hits[0].m_go.get(), level.go("rock"));
    EXPECT_EQ(info.m_hits[1].m_go.get(), level.of("theirs", "t1"));

    // The score-shot event hands the request to the piece's aim source.
    CoGun* gun = gunOf(level.of("mine", "gun"));
    GameObject* asked = nullptr;
    // Stands in for the aim source: it records the target asked about and empties the answer,
    // which shows the same info object was passed through.
    gun->m_scoreShotEvent->connect(level.of("mine", "gun"), [&](GameObject* target, ScoreShotInfo& answer) {
        asked = target;
        answer.m_hits.clear();
    });
    gun->requestScoreShot(level.of("theirs", "t1"), info);
    EXPECT_EQ(asked, level.of("theirs", "t1"));
    EXPECT_TRUE(info.m_hits.empty());
}

TEST(ScoreShot, HitsAtTheSameDistanceComeInTheSameOrderEveryTime)
{
    ErrorCapture errors;
    std::vector<std::string> first;
    for (int run = 0; run < 4; ++run) {
        // Objects made first move the level's objects to other addresses from run to run.
        std::vector<StrongPtr<GameObject>> ballast;
        // run * 7 extra objects, 0, 7, 14 then 21, are made before the level.
        for (int i = 0; i < run * 7; ++i)
            ballast.emplace_back(new GameObject());
        ScoreLevel level;
        ScoreShotPath path(level.of("mine", "gun"));
        // e1 and e2 share the spot (600, 1900), so both are met at the same distance and only a
        // tie-break fixes their order.
        path.m_points = {Vec2(100, 1900), Vec2(900, 1900)};
        path.m_shotType = "ballistic";
        path.m_target = level.of("theirs", "t1");
        ScoreShotInfo info;
        CoGun::scoreShot(path, info);
        std::vector<std::string> names;
        for (const ScoreShotInfo::Hit& hit : info.m_hits)
            names.push_back(hit.m_go->templName());
        ASSERT_EQ(names.size(), 2u);
        EXPECT_NE(names[0], names[1]);
        // Run 0 sets the order every later run must repeat.
        if (run == 0)
            first = names;
        EXPECT_EQ(names, first) << "run " << run;
    }
}
