#include "PhysicalLevel.h"

#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "physical/CoRaycastCollider.h"
#include "phPhysics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>

namespace {
// A shell flying right at 60 design units per pass (at 60 passes a second), overlapping the
// boxes it meets without bouncing: its bits are not among the physical ones.
const char* kTemplates = R"(<gos>
  <go name="settings"><woPhysicalSettings>
    <physicalBits><entry>groundPhysical</entry><entry>shipPhysical</entry></physicalBits>
    <filterGroupExcludeBits><entry>shipPhysical</entry></filterGroupExcludeBits>
  </woPhysicalSettings></go>
  <go name="shell">
    <placement/>
    <shapeSource><shape><circle><radius>2</radius></circle></shape></shapeSource>
    <body>
      <gravityEffected>false</gravityEffected>
      <linearVel>3600, 0</linearVel>
      <filterGroup>4</filterGroup>
      <collideBelong><entry>bulletPhysical</entry></collideBelong>
      <collideWith><entry>shipPhysical</entry></collideWith>
    </body>
    <raycastCollider/>
  </go>
  <go name="box">
    <placement/>
    <shapeSource><density>0</density><shape><convexPoly><vertices>
      <entry>-20, -20</entry><entry>20, -20</entry><entry>20, 20</entry><entry>-20, 20</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body>
      <collideBelong><entry>shipPhysical</entry></collideBelong>
      <collideWith><entry>bulletPhysical</entry></collideWith>
    </body>
  </go>
  <go name="pair">
    <placement/>
    <shapeSource><density>0</density><shape><multi>
      <entry><convexPoly><vertices><entry>-20, -20</entry><entry>20, -20</entry><entry>20, 20</entry><entry>-20, 20</entry></vertices></convexPoly></entry>
      <entry><convexPoly><vertices><entry>50, -20</entry><entry>90, -20</entry><entry>90, 20</entry><entry>50, 20</entry></vertices></convexPoly></entry>
    </multi></shape></shapeSource>
    <body>
      <collideBelong><entry>shipPhysical</entry></collideBelong>
      <collideWith><entry>bulletPhysical</entry></collideWith>
    </body>
  </go>
</gos>)";

std::string at(const std::string& name, const char* templ, float x, float y, const char* body = "")
{
    return placedGo(name, std::string("/templs/ray/") + templ, translate(x, y), body);
}
} // namespace

TEST(CoRaycastColliderTest, AShellCrossingTwoBoxesFindsThemAheadThenPassed)
{
    PhysicalLevel level;
    level.putTemplates("templs/ray/ray.xml", kTemplates);
    // Boxes span x 150..190 and 330..370 (plus a second piece 400..440 of the same object); the
    // friend between them shares the shell's group, which takes its bits out.
    level.load("<gos><go name=\"settings\" templs=\"/templs/ray/settings\"/>" + at("shell", "shell", 0, 300) +
               at("near", "box", 170, 300) + at("friend", "box", 250, 300, "<body><filterGroup>4</filterGroup></body>") +
               at("far", "pair", 350, 300) + "</gos>");
    GameObject* nearBox = level.go("near");
    GameObject* farBox = level.go("far");
    auto* rc = level.go("shell")->getComponentOrWarn<CoRaycastCollider>("raycastCollider");

    // Per pass: the objects ahead, and those passed, as seen after the collider's think.
    std::vector<std::pair<std::vector<GameObject*>, std::vector<GameObject*>>> seen;
    auto names = [](const CoRaycastCollider::Hits& hits) {
        std::vector<GameObject*> out;
        for (const auto& h : hits)
            out.push_back(h->m_go.get());
        return out;
    };
    for (int pass = 0; pass < 10; ++pass) {
        CoRaycastCollider::Hits before = rc->m_hitsAhead;
        level.run(1);
        // The previous list is kept as it was, record for record.
        ASSERT_EQ(rc->m_prevHitsAhead.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(rc->m_prevHitsAhead[i].get(), before[i].get());
        seen.emplace_back(names(rc->m_hitsAhead), names(rc->m_hits));
        for (const auto& h : rc->m_hits) {
            if (h->m_go.get() == nearBox) {
                EXPECT_NEAR(h->m_point.m[0], 150, 0.5);
            } else {
                EXPECT_TRUE(std::abs(h->m_point.m[0] - 330) < 0.5 || std::abs(h->m_point.m[0] - 400) < 0.5) << h->m_point.m[0];
            }
        }
    }
    // The shell thinks at x = 0, 60, 120, ...; each ray runs from one pass back to one ahead, and
    // a ray that starts inside a box does not see that box. The far object is listed once per
    // cast, at its nearest piece: 330, then 400 once the ray starts inside the first piece.
    using V = std::vector<GameObject*>;
    std::vector<std::pair<V, V>> expected = {
        {{}, {}}, {{}, {}}, {{nearBox}, {}}, {{}, {nearBox}}, {{}, {}},
        {{farBox}, {}}, {{}, {farBox}}, {{}, {farBox}}, {{}, {}}, {{}, {}},
    };
    EXPECT_EQ(seen, expected);
    // Overlap only: the shell flew straight through (the placement shows the last think).
    EXPECT_NEAR(level.go("shell")->getPlacement()->m_transform.m[6], 540, 1);
}

TEST(CoRaycastColliderTest, HitsAtOneFractionGoInTheOrderTheObjectsWereMade)
{
    // The pairs come out of a map kept by address, which need not follow the order of creation.
    std::vector<StrongPtr<GameObject>> gos;
    for (int i = 0; i < 4; ++i)
        gos.emplace_back(new GameObject);
    std::vector<std::pair<float, GameObject*>> order = {
        {0.5f, gos[3].get()}, {0.5f, gos[1].get()}, {0.25f, gos[2].get()}, {0.5f, gos[0].get()}};
    CoRaycastCollider::sortHits(order);
    const std::vector<std::pair<float, GameObject*>> expected = {
        {0.25f, gos[2].get()}, {0.5f, gos[0].get()}, {0.5f, gos[1].get()}, {0.5f, gos[3].get()}};
    EXPECT_EQ(order, expected);
}

namespace {
// Game objects whose addresses fall as their creation serials rise, whatever order the heap hands
// memory out in: blocks taken from it, the objects made in them from the highest address down.
// Each goes back to the heap as any object does, when its last strong pointer goes.
std::vector<StrongPtr<GameObject>> objectsAgainstTheirAddresses(int count)
{
    std::vector<void*> blocks;
    for (int i = 0; i < count; ++i)
        blocks.push_back(::operator new(sizeof(GameObject)));
    std::sort(blocks.begin(), blocks.end(), std::greater<void*>());
    std::vector<StrongPtr<GameObject>> out;
    for (void* block : blocks)
        out.emplace_back(new (block) GameObject);
    return out;
}
} // namespace

TEST(CoRaycastColliderTest, BoxesOnOneSpotAreListedInTheOrderTheyWereMade)
{
    PhysicalLevel level;
    level.putTemplates("templs/ray/ray.xml", kTemplates);
    level.putTemplates("templs/ray/spot.xml", "<gos>" + at("spot", "box", 170, 300) + "</gos>");
    level.load("<gos><go name=\"settings\" templs=\"/templs/ray/settings\"/>" + at("shell", "shell", 0, 300) +
               "</gos>");
    // Six boxes on one spot: the shell's ray meets every one at the same fraction. Ordered by
    // address they would come out last made first.
    const std::vector<StrongPtr<GameObject>> made = objectsAgainstTheirAddresses(6);
    GoTempl* spot = level.env->findTempl("/templs/ray/spot");
    ASSERT_NE(spot, nullptr);
    for (const StrongPtr<GameObject>& box : made)
        spot->create(level.env->getEnvDir("/activeLevel"), nullptr, true, box, true);

    auto* rc = level.go("shell")->getComponentOrWarn<CoRaycastCollider>("raycastCollider");
    for (int pass = 0; pass < 5 && rc->m_hitsAhead.empty(); ++pass)
        level.run(1);
    std::vector<GameObject*> ahead, expected;
    for (const auto& h : rc->m_hitsAhead)
        ahead.push_back(h->m_go.get());
    for (const StrongPtr<GameObject>& box : made)
        expected.push_back(box.get());
    EXPECT_EQ(ahead, expected);
}
