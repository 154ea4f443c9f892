/*
 * Tests for the resource manager on a ship. They check that it totals the material and gun costs
 * of the ship's pieces while building and fires a change event. They also check that it stops
 * following piece deaths once the battle starts, and that it answers whether a piece template fits
 * the level's limits. `CostLevel` registers the tray templates and writes the player limits.
 * `loadWithManager` builds one ship object that carries the manager, a team and the given pieces.
 * Each test drives phases through `DirectorPhases` and advances frames with `run`.
 */
#include "ShipLevel.h"

#include "core/Env.h"
#include "core/GoTempl.h"
#include "flow/CoPlayerData.h"
#include "ship/CoResourceManager.h"
#include "ship/CoTeamOwned.h"
#include "support/DirectorPhases.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

using namespace shipTest;

namespace {
// `std::to_string` writes floats with six decimals, so 1.5 becomes "1.500000" in the XML.
std::string costs(float material, float gun)
{
    return "<piece><costMaterial>" + std::to_string(material) + "</costMaterial><costGun>" + std::to_string(gun) +
           "</costGun></piece>";
}

// Piece templates to ask about, among them one whose cost comes only from its parent.
const char* kTray = R"(<gos>
  <go name="plain" templs="/templs/ts/block"/>
  <go name="bare"><placement/></go>
  <go name="m2" templs="/templs/ts/block"><piece><costMaterial>2</costMaterial></piece></go>
  <go name="m3" templs="/templs/ts/block"><piece><costMaterial>3.9</costMaterial></piece></go>
  <go name="g1" templs="/templs/ts/block"><piece><costGun>1</costGun></piece></go>
  <go name="g2" templs="/templs/ts/block"><piece><costGun>2</costGun></piece></go>
  <go name="both" templs="/templs/ts/block"><piece><costMaterial>3</costMaterial><costGun>1</costGun></piece></go>
  <go name="inherits" templs="/templs/tray/m3"><piece><crushDps>10</crushDps></piece></go>
</gos>)";

// The tray templates are put in place when the level is made, so `check` can find them under
// /templs/tray/ once a ship is loaded.
struct CostLevel : ShipLevel {
    CostLevel() { putTemplates("templs/tray/tray.xml", kTray); }
    CoResourceManager* rm() { return ship()->getComponentOrWarn<CoResourceManager>(); }
    std::string check(const std::string& templ) { return rm()->checkCost(env->findTempl("/templs/tray/" + templ)); }
    // `ASSERT_NE` in a void helper returns from this helper only, so the calling test goes on even
    // without player data.
    void limits(int material, int guns)
    {
        CoPlayerData* data = CoPlayerData::of(env.get());
        ASSERT_NE(data, nullptr);
        data->m_limitsRead = true;
        data->m_maxMaterial = material;
        data->m_maxGuns = guns;
    }
};

} // namespace

// The ship element is written by ShipLevel; the manager and the team sit beside it.
static Env* loadWithManager(ShipLevel& level, int team, const std::string& pieces)
{
    // Team 0 is the one counted in these tests; team 1, or no teamOwned at all, leaves the totals
    // at zero.
    return level.load("<gos><go name=\"ship\"><placement/><ship/><resourceManager/><teamOwned><teamId>" +
                      std::to_string(team) + "</teamId></teamOwned>" + pieces + "</go></gos>");
}

TEST(CoResourceManager, TotalsTruncateAfterEveryPieceAndFollowDeathsUntilTheBattle)
{
    DirectorPhases phases;
    CostLevel level;
    // Material costs 1.5, 1.5, 0.5 and 0.5 and gun costs 0, 1, 0 and 0.5 are chosen so that
    // truncating after each piece loses the halves.
    loadWithManager(level, 0,
                    part("a", "solid", 0, 0, costs(1.5f, 0)) + part("b", "solid", 40, 0, costs(1.5f, 1)) +
                        part("c", "solid", 80, 0, costs(0.5f, 0)) + part("d", "solid", 120, 0, costs(0.5f, 0.5f)));
    DirectorPhases::setPhase(level.env.get(), "build");
    int fired = 0;
    level.rm()->m_changedEvent->connect(level.ship(), [&] { ++fired; });
    level.run(1);
    EXPECT_EQ(level.rm()->m_usedMaterial, 2); // 1, trunc(2.5), then 0.5s lost
    // Guns run 0, 1, 1, then 1.5, which truncates to 1.
    EXPECT_EQ(level.rm()->m_usedGuns, 1);
    // One event for the first totals; the next frame changes nothing and fires nothing.
    EXPECT_EQ(fired, 1);
    level.run(1);
    EXPECT_EQ(fired, 1);

    level.part("b")->kill();
    level.run(1);
    EXPECT_EQ(level.coShip()->m_pieceRecords.size(), 3u);
    // Without b, material runs 1, then 1.5 truncated to 1, then 1.5 truncated to 1; guns reach
    // only 0.5, which truncates to 0.
    EXPECT_EQ(level.rm()->m_usedMaterial, 1);
    EXPECT_EQ(level.rm()->m_usedGuns, 0);
    EXPECT_EQ(fired, 2);

    // After battleIntro and battle, a's death leaves the totals and the event count as they were.
    DirectorPhases::setPhase(level.env.get(), "battleIntro");
    DirectorPhases::setPhase(level.env.get(), "battle");
    level.part("a")->kill();
    level.run(2);
    EXPECT_EQ(level.rm()->m_usedMaterial, 1);
    EXPECT_EQ(fired, 2);
}

TEST(CoResourceManager, OnlyThePlayersShipCounts)
{
    for (int team : {1, -1}) {
        DirectorPhases phases;
        ShipLevel level;
        // A negative team stands for a ship loaded without a teamOwned element.
        if (team >= 0)
            loadWithManager(level, team, part("a", "solid", 0, 0, costs(5, 2)));
        else
            level.load("<gos><go name=\"ship\"><placement/><ship/><resourceManager/>" +
                       part("a", "solid", 0, 0, costs(5, 2)) + "</go></gos>");
        auto* rm = level.ship()->getComponentOrWarn<CoResourceManager>();
        int fired = 0;
        rm->m_changedEvent->connect(level.ship(), [&] { ++fired; });
        level.run(3);
        EXPECT_EQ(rm->m_usedMaterial, 0) << team;
        EXPECT_EQ(rm->m_usedGuns, 0) << team;
        EXPECT_EQ(fired, 0) << team;
    }
}

TEST(CoResourceManager, WithoutAShipItReportsOnceAndCountsNothing)
{
    DirectorPhases phases;
    ShipLevel level;
    ErrorCapture errors;
    level.load("<gos><go name=\"loose\"><placement/><resourceManager/><teamOwned><teamId>0</teamId></teamOwned></go></gos>");
    auto* rm = level.go("loose")->getComponentOrWarn<CoResourceManager>();
    DirectorPhases::setPhase(level.env.get(), "build");
    level.run(5);
    // Five frames with no ship component on the object still give a single reported error.
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_EQ(rm->m_usedMaterial, 0);
    EXPECT_EQ(rm->m_usedGuns, 0);
}

TEST(CoResourceManager, CheckCostAnswersAgainstTheLevelLimits)
{
    struct Case {
        int maxMaterial, maxGuns, usedMaterial, usedGuns;
        const char* templ;
        const char* expected;
    };
    // Each case adds the template's cost to the used totals and truncates. For example, 8 + 3.9 =
    // 11.9 becomes 11 against 10, so 1 more is needed, while 7 + 3.9 becomes 10 and fits.
    // "inherits" takes m3's 3.9 from its parent. "both" reports only its material shortfall.
    // "plain" and "bare" add nothing, so 13 used against 10 needs 3.
    const Case cases[] = {
        {10, 2, 8, 0, "m3", "Requires 1 more material"},
        {10, 2, 8, 0, "m2", ""},
        {10, 2, 0, 2, "g1", "Requires 1 more gun slot"},
        {10, 2, 0, 1, "g2", "Requires 1 more gun slot"},
        {10, 2, 0, 1, "g1", ""},
        {10, 2, 8, 2, "both", "Requires 1 more material"},
        {10, 2, 13, 0, "plain", "Requires 3 more material"},
        {10, 2, 13, 0, "m2", "Requires 5 more material"},
        {10, 2, 10, 2, "plain", ""},
        {10, 2, 10, 2, "bare", ""},
        {10, 2, 8, 0, "inherits", "Requires 1 more material"},
        {10, 2, 7, 0, "inherits", ""},
    };
    // A fresh level per case keeps totals and limits from leaking between cases.
    for (const Case& c : cases) {
        CostLevel level;
        loadWithManager(level, 0, "");
        level.limits(c.maxMaterial, c.maxGuns);
        // The totals are set by hand, since the ship was loaded without pieces.
        level.rm()->m_usedMaterial = c.usedMaterial;
        level.rm()->m_usedGuns = c.usedGuns;
        EXPECT_EQ(level.check(c.templ), c.expected) << c.templ << " used " << c.usedMaterial << "/" << c.usedGuns;
    }
    // An empty "piece" template made for a bare template is never written back.
    CostLevel level;
    loadWithManager(level, 0, "");
    level.check("bare");
    // The piece template that `check` made for "bare" is the one returned here, and it is not
    // marked as part of the document.
    CoTempl* made = level.env->findTempl("/templs/tray/bare")->getOrCreateCoTempl("piece");
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->m_inDocument);
}
