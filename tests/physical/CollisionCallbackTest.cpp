/*
 * Tests the collision callbacks that bodies carry. A `Recorder` builds each `CollisionCallback`
 * with begin and end handlers that log the other object and the current pass number. The fixture
 * advances the level one pass at a time, so every event can be tied to the pass that made it.
 * Scenes come from templates: a static ground, crates, and a two-part "twin", with the bit names
 * declared in a settings object. The tests cover when begin and end fire, the order of touching
 * objects, masks, activity, dead owners, handlers that kill, objects without bodies, and overlap
 * queries.
 */
#include "PhysicalLevel.h"

#include "core/CoPlacement.h"
#include "core/BitCollection.h"
#include "physical/CoBody.h"
#include "physical/CollisionCallback.h"
#include "support/ErrorCapture.h"
#include "phPhysics.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// Only the crate sets a filter group. The twin keeps group 0, and the overlap-query test relies on
// that.
const char* kTemplates = R"(<gos>
  <go name="settings"><woPhysicalSettings>
    <physicalBits><entry>groundPhysical</entry><entry>shipPhysical</entry></physicalBits>
  </woPhysicalSettings></go>
  <go name="ground">
    <placement/>
    <shapeSource><density>0</density><shape><convexPoly><vertices>
      <entry>-1000, -50</entry><entry>1000, -50</entry><entry>1000, 50</entry><entry>-1000, 50</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body>
      <collideBelong><entry>groundPhysical</entry></collideBelong>
      <collideWith><entry>shipPhysical</entry></collideWith>
    </body>
  </go>
  <go name="crate">
    <placement/>
    <shapeSource><density>2</density><shape><convexPoly><vertices>
      <entry>-20, -20</entry><entry>20, -20</entry><entry>20, 20</entry><entry>-20, 20</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body>
      <filterGroup>3</filterGroup>
      <collideBelong><entry>shipPhysical</entry></collideBelong>
      <collideWith><entry>groundPhysical</entry></collideWith>
    </body>
  </go>
  <go name="twin">
    <placement/>
    <shapeSource><shape><multi>
      <entry><convexPoly><vertices><entry>-40, -20</entry><entry>-5, -20</entry><entry>-5, 20</entry><entry>-40, 20</entry></vertices></convexPoly></entry>
      <entry><convexPoly><vertices><entry>5, -20</entry><entry>40, -20</entry><entry>40, 20</entry><entry>5, 20</entry></vertices></convexPoly></entry>
    </multi></shape></shapeSource>
    <body>
      <collideBelong><entry>shipPhysical</entry></collideBelong>
      <collideWith><entry>groundPhysical</entry></collideWith>
    </body>
  </go>
</gos>)";

std::string at(const std::string& name, const char* templ, float x, float y)
{
    // Only a translation is written, so every object keeps its template's unrotated, unmirrored
    // frame.
    return placedGo(name, std::string("/templs/cb/") + templ, translate(x, y));
}

// The ground's top is at y = 850; a crate at 830 rests on it.
std::string scene(const std::string& more)
{
    // The ground's box spans y 850 to 950. A crate is 40 high, so its centre rests at 850 - 20 =
    // 830.
    return "<gos><go name=\"settings\" templs=\"/templs/cb/settings\"/>" + at("ground", "ground", 960, 900) + more + "</gos>";
}

// The defaulted `==` lets a whole recorded event be checked against an expected one in a single
// assertion.
struct Event {
    bool begin;
    GameObject* other;
    int pass;
    bool operator==(const Event&) const = default;
};

struct Recorder {
    std::vector<Event> events;
    int pass = 0;
    StrongPtr<CollisionCallback> subscribe(GameObject* body, unsigned own, unsigned other, GameObject* owner)
    {
        // A begin must come with a touching contact, and an end with a null contact. The handlers
        // check this on every event, not just in the test that looks at them.
        return StrongPtr<CollisionCallback>(new CollisionCallback(
            body, own, other, owner,
            [this](GameObject* go, phContact* c) {
                EXPECT_TRUE(c && c->IsTouching());
                events.push_back({true, go, pass});
            },
            [this](GameObject* go, phContact* c) {
                EXPECT_EQ(c, nullptr);
                events.push_back({false, go, pass});
            }));
    }
};
} // namespace

class CollisionCallbackTest : public ::testing::Test {
protected:
    CollisionCallbackTest() { level.putTemplates("templs/cb/cb.xml", kTemplates); }
    CoBody* body(const char* name) { return level.body(name); }
    void run(int passes)
    {
        for (int i = 0; i < passes; ++i) {
            // The pass counter is raised before the pass runs. Events logged during the first pass
            // therefore carry 1, during the second 2, and so on.
            ++rec.pass;
            level.run(1);
        }
    }

    PhysicalLevel level;
    Recorder rec;
};

TEST_F(CollisionCallbackTest, BeginOnTheFirstTouchAndEndTwoThinksAfterTheLast)
{
    // The crate starts at 800, 30 above its resting height, so it falls and lands within the 60
    // passes.
    level.load(scene(at("crate", "crate", 960, 800)));
    unsigned ship = CollisionBits::bitMask("shipPhysical");
    // The own mask `~0u` takes any fixture of the ground. The other mask limits events to objects
    // that belong to `shipPhysical`.
    auto cb = rec.subscribe(level.go("ground"), ~0u, ship, level.go("ground"));
    run(60);
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_TRUE(rec.events[0].begin);
    EXPECT_EQ(rec.events[0].other, level.go("crate"));
    EXPECT_EQ(body("ground")->getTouchingObjects(), std::vector<GameObject*>{level.go("crate")});

    // Lifted clear: the think right after still sees the last step's contact, the next two
    // do not, and the second of those ends it.
    level.go("crate")->getPlacement()->setTransform(makeTranslation({960, 100}));
    run(2);
    EXPECT_EQ(rec.events.size(), 1u);
    run(1);
    ASSERT_EQ(rec.events.size(), 2u);
    // The end event is stamped with the pass that just ran, which is the third pass after the
    // lift.
    EXPECT_EQ(rec.events[1], (Event{false, level.go("crate"), rec.pass}));
    EXPECT_TRUE(body("ground")->getTouchingObjects().empty());
}

TEST_F(CollisionCallbackTest, TouchingObjectsComeInTheOrderOfTheContactList)
{
    // Six crates on the ground: the engine lists their contacts newest first, which is not the
    // order in which the objects lie in memory.
    std::string crates;
    // Crates sit at x = 760, 840, ..., 1160. Each is 40 wide with 40 between them, so each touches
    // only the ground.
    for (int i = 0; i < 6; ++i)
        crates += at("crate" + std::to_string(i), "crate", 760 + 80 * float(i), 830);
    level.load(scene(crates));
    run(10);
    std::vector<GameObject*> listed;
    // The expected order is read straight from the engine's contact list. Each fixture's user data
    // is taken as its game object.
    for (phContactEdge* e = body("ground")->body()->GetContactList(); e; e = e->next)
        if (e->contact->IsTouching())
            listed.push_back(static_cast<GameObject*>(e->other->GetFixtureList()->GetUserData()));
    ASSERT_EQ(listed.size(), 6u);
    EXPECT_EQ(body("ground")->getTouchingObjects(), listed);
}

TEST_F(CollisionCallbackTest, MasksActivityAndOwners)
{
    // The twin's halves have their bottoms at 849, one unit above the ground's top, so both land
    // almost at once.
    level.load(scene(at("twin", "twin", 960, 829) + "<go name=\"listener\"/>"));
    unsigned ground = CollisionBits::bitMask("groundPhysical");
    unsigned bullet = CollisionBits::bitMask("bulletPhysical");
    GameObject* twin = level.go("twin");
    GameObject* listener = level.go("listener");
    Recorder none, wrongOther, right;
    // An own mask of 0 matches none of the twin's fixtures, so this recorder gets nothing even
    // though it accepts any other object.
    auto c0 = none.subscribe(twin, 0, ~0u, listener);
    // The ground belongs only to `groundPhysical`, so a bullet-only mask never matches it.
    auto c1 = wrongOther.subscribe(twin, ~0u, bullet, listener);
    auto c2 = right.subscribe(twin, ~0u, ground, listener);
    run(30);
    EXPECT_TRUE(none.events.empty());
    EXPECT_TRUE(wrongOther.events.empty());
    // Both halves touch the ground: one begin, one entry, one touching object.
    ASSERT_EQ(right.events.size(), 1u);
    // `m_touching` holds objects, not fixtures. The two halves touching the ground count once.
    EXPECT_EQ(c2->m_touching.size(), 1u);
    EXPECT_EQ(body("ground")->getTouchingObjects().size(), 1u);

    // Setting the same value keeps the list; off and on again begins anew.
    c2->setActive(true);
    run(1);
    EXPECT_EQ(right.events.size(), 1u);
    // Across this off-and-on cycle only one event is added in total.
    c2->setActive(false);
    run(1);
    c2->setActive(true);
    run(1);
    EXPECT_EQ(right.events.size(), 2u);

    // Callbacks of a killed owner are dropped at the next think, active or not.
    c1->setActive(false);
    // All three callbacks stay registered while inactive, including the one whose own mask is 0.
    EXPECT_EQ(body("twin")->m_callbacks.size(), 3u);
    listener->kill();
    run(1);
    // The listener owns all three callbacks, so all are removed. The active `right` recorder gets
    // no end event for the contact it had.
    EXPECT_TRUE(body("twin")->m_callbacks.empty());
    EXPECT_EQ(right.events.size(), 2u);
}

TEST_F(CollisionCallbackTest, AHandlerThatKillsDropsTheEventsItSpoils)
{
    // Both crates start at the same height and land together. The handler kills both on the first
    // begin, so the other crate's begin is never delivered.
    level.load(scene(at("a", "crate", 900, 829) + at("b", "crate", 1000, 829)));
    int delivered = 0;
    GameObject* ground = level.go("ground");
    // The end handler may be null; this callback only listens for begins.
    StrongPtr<CollisionCallback> cb(new CollisionCallback(ground, ~0u, ~0u, ground, [&](GameObject*, phContact* c) {
        ++delivered;
        // Reading the contact must be safe for every event delivered.
        phWorldManifold m;
        c->GetWorldManifold(&m);
        level.go("a")->kill();
        level.go("b")->kill();
    }, nullptr));
    run(10);
    EXPECT_EQ(delivered, 1);
    // Only the ground's body is left after both crates die.
    EXPECT_EQ(level.env->woPhysical()->m_world->GetBodyCount(), 1);
}

TEST_F(CollisionCallbackTest, ACallbackOnAnObjectWithoutABodyIsReportedAndIgnored)
{
    level.load(scene("<go name=\"bare\"/>"));
    ErrorCapture errors;
    StrongPtr<CollisionCallback> cb(new CollisionCallback(level.go("bare"), ~0u, ~0u, level.go("bare")));
    // The one error is raised in the constructor. The pass after it checks that the body-less
    // callback does no harm later on.
    EXPECT_EQ(errors.count(), 1u);
    run(1);
}

TEST_F(CollisionCallbackTest, OverlapQueriesFindGroupedPiecesOnly)
{
    // The crates a (180..220) and b (210..250) overlap by 10, and far (580..620) touches nothing.
    // The twin's right half (175..210) overlaps a.
    level.load(scene(at("a", "crate", 200, 300) + at("b", "crate", 230, 300) + at("far", "crate", 600, 300) +
                     at("twin", "twin", 170, 300)));
    // The twin overlaps a, but its group is 0, so the query never sees it.
    std::vector<GameObject*> out{level.go("far")};
    body("a")->queryOverlapping(out);
    // The results are appended after what `out` already held, and the queried body itself is not
    // listed.
    EXPECT_EQ(out, (std::vector<GameObject*>{level.go("far"), level.go("b")}));
    out.clear();
    body("far")->queryOverlapping(out);
    EXPECT_TRUE(out.empty());
}
