/*
 * Checks the debris manager, which keeps only the newest debris colliding. Each load places
 * settings, a wide static ground and a row of square pieces resting on it, plus a logic object
 * holding the manager. The pieces are handed to the manager in index order, and the tests then
 * check which fixtures lost their collision masks. They cover the default and configured limits,
 * lowering the limit later, entries killed while queued, objects without a body, and a restart.
 */
#include "PhysicalLevel.h"

#include "physical/CoBody.h"
#include "physical/CoDebrisManager.h"
#include "support/ErrorCapture.h"
#include "phPhysics.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Debris pieces collide with the ground and with each other.
const char* kTemplates = R"(<gos>
  <go name="settings"><woPhysicalSettings>
    <physicalBits><entry>groundPhysical</entry><entry>shipPhysical</entry></physicalBits>
  </woPhysicalSettings></go>
  <go name="ground">
    <placement/>
    <shapeSource><density>0</density><shape><convexPoly><vertices>
      <entry>-2000, -50</entry><entry>2000, -50</entry><entry>2000, 50</entry><entry>-2000, 50</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body>
      <collideBelong><entry>groundPhysical</entry></collideBelong>
      <collideWith><entry>shipPhysical</entry></collideWith>
    </body>
  </go>
  <go name="debris">
    <placement/>
    <shapeSource><density>1</density><shape><convexPoly><vertices>
      <entry>-10, -10</entry><entry>10, -10</entry><entry>10, 10</entry><entry>-10, 10</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body>
      <collideBelong><entry>shipPhysical</entry></collideBelong>
      <collideWith><entry>groundPhysical</entry><entry>shipPhysical</entry></collideWith>
    </body>
  </go>
</gos>)";

// Places a copy of one of the /templs/db templates at (x, y).
std::string at(const std::string& name, const char* templ, float x, float y)
{
    return placedGo(name, std::string("/templs/db/") + templ, translate(x, y));
}
} // namespace

class CoDebrisManagerTest : public ::testing::Test {
protected:
    CoDebrisManagerTest() { level.putTemplates("templs/db/db.xml", kTemplates); }
    // The ground's top is at y 450; debris d<i> rests on it, 30 units apart.
    CoDebrisManager* load(int debris, const std::string& managerProps = "")
    {
        // The settings object is placed too, so that the physical bit names in the other templates
        // resolve.
        std::string gos = at("settings", "settings", 0, 0) + at("ground", "ground", 0, 500);
        for (int i = 0; i < debris; ++i)
            gos += at(name(i), "debris", -900 + 30.0f * i, 440);
        gos += "<go name=\"logic\"><debrisManager>" + managerProps + "</debrisManager></go>";
        level.load("<gos>" + gos + "</gos>");
        // Warns and returns null if the logic object has no manager.
        return level.go("logic")->getComponentOrWarn<CoDebrisManager>("debrisManager");
    }
    static std::string name(int i) { return "d" + std::to_string(i); }
    // Whether every fixture of the debris still has a mask.
    bool colliding(int i)
    {
        CoBody* b = level.body(name(i));
        for (phFixture* f = b->body()->GetFixtureList(); f; f = f->GetNext())
            if (f->GetFilterData().maskBits == 0)
                return false;
        return true;
    }
    void add(CoDebrisManager* m, int from, int to)
    {
        for (int i = from; i < to; ++i)
            m->addDebris(level.go(name(i)));
    }

    PhysicalLevel level;
};

TEST_F(CoDebrisManagerTest, TheOldestDebrisStopsCollidingOverTheLimit)
{
    struct Case {
        const char* props;
        int added;
        size_t queued;
        int trimmed; // the first this many lose their collisions
    };
    // Worked cases: with the default limit, 21 pieces all stay queued, while 22 leave 21 queued
    // and trim the first. A limit of 3 with 6 added leaves 4 queued and trims 2. Limits of 0 and
    // -4 behave alike: 5 added leave 2 queued and trim 3.
    for (const Case& c : {Case{"", 21, 21, 0}, Case{"", 22, 21, 1}, Case{"", 25, 21, 4},
                          Case{"<maxDebris>3</maxDebris>", 6, 4, 2}, Case{"<maxDebris>0</maxDebris>", 5, 2, 3},
                          Case{"<maxDebris>-4</maxDebris>", 5, 2, 3}}) {
        SCOPED_TRACE(std::string(c.props) + " added " + std::to_string(c.added));
        CoDebrisManager* m = load(c.added, c.props);
        add(m, 0, c.added);
        EXPECT_EQ(m->debrisCount(), c.queued);
        for (int i = 0; i < c.added; ++i)
            EXPECT_EQ(colliding(i), i >= c.trimmed) << i;
    }
}

TEST_F(CoDebrisManagerTest, LoweringTheLimitTrimsAtTheNextCall)
{
    CoDebrisManager* m = load(22);
    add(m, 0, 21);
    m->setMaxDebris(5);
    // The new limit does nothing on its own; the queue still holds all 21 pieces.
    EXPECT_EQ(m->debrisCount(), 21u);
    add(m, 21, 22);
    // The next addition trims down to 6 pieces, so the oldest 22 - 6 = 16 lose their collisions.
    EXPECT_EQ(m->debrisCount(), 6u);
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ(colliding(i), i >= 16) << i;
}

TEST_F(CoDebrisManagerTest, TrimmedDebrisFallsThroughAndKilledDebrisIsLeftAlone)
{
    CoDebrisManager* m = load(4, "<maxDebris>1</maxDebris>");
    level.run(30);
    // Converts the engine y to design units at 40 per engine unit.
    auto y = [&](int i) { return level.body(name(i))->body()->GetPosition().y * 40; };
    EXPECT_NEAR(y(0), 440, 1);
    // d1 is killed while queued: its turn removes it without touching its body.
    add(m, 0, 2);
    level.go(name(1))->kill();
    // With a limit of 1, adding d2 trims d0. Adding d3 then reaches the dead d1, which is dropped
    // without its mask being changed, leaving d2 and d3.
    add(m, 2, 3);
    add(m, 3, 4);
    EXPECT_EQ(m->debrisCount(), 2u);
    EXPECT_FALSE(colliding(0));
    CoBody* killed = level.body(name(1));
    EXPECT_NE(killed->m_collideWith, 0u);
    // The trimmed piece is neither frozen nor killed: gravity takes it through the ground.
    level.run(60);
    EXPECT_GT(y(0), 500);
    EXPECT_FALSE(level.go(name(0))->isDestroyed());
    // d2 is still queued, so it still rests on the ground.
    EXPECT_NEAR(y(2), 440, 1);

    // A restart empties the queue; debris without a body is reported and skipped.
    m->start(2);
    EXPECT_EQ(m->debrisCount(), 0u);
    ErrorCapture errors;
    m->addDebris(level.go("logic"));
    m->addDebris(level.go(name(3)));
    m->addDebris(level.go(name(2)));
    // The logic object has no body, so adding it is reported and it is not queued. The two pieces
    // are queued.
    EXPECT_TRUE(errors.contains("Requested missing component"));
    EXPECT_EQ(m->debrisCount(), 2u);
}
