/*
 * Tests the balloon mount. In battleIntro it plays "open" once and waits while the animator
 * reports that request as current. After that it makes a balloon at its balloon spot and a spring
 * tied from its attach spot, and it never makes them twice. A missing balloon template, animator
 * or placement gives exactly one report and no balloon. AnimSpy replaces the mount's animator, so
 * the test decides when the animation counts as finished.
 */
#include "ShipLevel.h"

#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "effects/CoTileLineBetween.h"
#include "physical/CoSpring.h"
#include "ship/CoBalloonBase.h"
#include "support/DirectorPhases.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

namespace {
// A fixed mount with its two spots, a fixed balloon and a spring drawn as a line.
const char* kMountParts = R"(<gos>
  <go name="mount">
    <placement/><animator/>
    <shapeSource><shape><circle><radius>10</radius></circle></shape></shapeSource><body/>
    <balloonBase><springTempl>/templs/tb/spring</springTempl><balloonTempl>/templs/tb/balloon</balloonTempl></balloonBase>
    <go name="balloonSpot"><placement><childOffset><translate>30, -80</translate><rotate>0.4</rotate></childOffset></placement></go>
    <go name="springAttachSpot"><placement><childOffset><translate>5, -12</translate></childOffset></placement></go>
  </go>
  <go name="noBalloon" templs="/templs/tb/mount"><balloonBase><balloonTempl></balloonTempl></balloonBase></go>
  <go name="noAnimator"><placement/><balloonBase><springTempl>/templs/tb/spring</springTempl><balloonTempl>/templs/tb/balloon</balloonTempl></balloonBase></go>
  <go name="unplaced"><animator/><balloonBase><springTempl>/templs/tb/spring</springTempl><balloonTempl>/templs/tb/balloon</balloonTempl></balloonBase></go>
  <go name="balloon"><placement/><shapeSource><shape><circle><radius>20</radius></circle></shape></shapeSource><body/></go>
  <go name="spring"><placement/><spring/><tileLineBetween/></go>
</gos>)";

// Stands in for the mount's art: keeps the requests and reports one as current while busy.
struct AnimSpy {
    // Held by strong pointers, so each request outlives the play call that made it.
    std::vector<StrongPtr<AnimPlayParams>> played;
    bool busy = false;
    void attach(CoAnimator* a)
    {
        a->m_play = [this](AnimPlayParams* p) { played.push_back(StrongPtr<AnimPlayParams>(p)); };
        // Reports the last request only while busy. Clearing busy makes it return nullptr, and the
        // test then expects the balloon.
        a->m_currentRequest = [this]() -> AnimPlayParams* { return busy && !played.empty() ? played.back().get() : nullptr; };
    }
};

struct MountLevel : ShipLevel {
    // The parts file is registered before any load, so the mount templates can be found.
    MountLevel() { putTemplates("templs/tb/parts.xml", kMountParts); }
    void loadMount(const std::string& transform, const char* templ = "mount")
    {
        // Instances the chosen template as "m" with the given world transform.
        load(std::string("<gos><go name=\"m\" templs=\"/templs/tb/") + templ + "\"><placement><transform>" + transform +
             "</transform></placement></go></gos>");
        // The spy is attached after loading, before any phase asks the mount to open.
        spy.attach(go("m")->getComponentOrWarn<CoAnimator>());
    }
    CoBalloonBase* mount() { return go("m")->getComponentOrWarn<CoBalloonBase>(); }
    // The parallaxed transform is the one compared for the spot and the balloon.
    Mat3 transformOf(GameObject* g) { return g->getComponentOrWarn<CoPlacement>()->parallaxedTransform(); }
    AnimSpy spy;
};

void expectNear(const Vec2& a, const Vec2& b)
{
    EXPECT_NEAR(a.m[0], b.m[0], 1e-3f);
    EXPECT_NEAR(a.m[1], b.m[1], 1e-3f);
}
} // namespace

TEST(CoBalloonBase, OpensThenRaisesTheBalloonAtItsSpotOnce)
{
    for (const char* transform :
         {"<translate>400, 300</translate>", "<translate>400, 300</translate><rotate>0.7</rotate><xmirror/>"}) {
        SCOPED_TRACE(transform);
        DirectorPhases phases;
        MountLevel level;
        level.loadMount(transform);
        DirectorPhases::setPhase(level.env.get(), "build");
        level.run(3);
        // Nothing is played or made in the build phase.
        EXPECT_TRUE(level.spy.played.empty());
        EXPECT_FALSE(level.mount()->m_balloon);

        DirectorPhases::setPhase(level.env.get(), "battleIntro");
        level.spy.busy = true;
        level.run(1);
        ASSERT_EQ(level.spy.played.size(), 1u);
        const AnimPlayParams& open = *level.spy.played[0];
        EXPECT_EQ(open.name, "open");
        EXPECT_FLOAT_EQ(open.speed, 0.3f);
        EXPECT_TRUE(open.loopOverride);
        EXPECT_FALSE(open.loop);
        EXPECT_TRUE(open.interrupt);
        // While the animation is still current, further passes make nothing.
        level.run(3);
        EXPECT_FALSE(level.mount()->m_balloon);
        EXPECT_FALSE(level.mount()->m_spring);

        level.spy.busy = false;
        // One pass after the animation ends makes both objects as children of the mount.
        level.run(1);
        GameObject* balloon = level.mount()->m_balloon.get();
        GameObject* spring = level.mount()->m_spring.get();
        ASSERT_TRUE(balloon && spring);
        EXPECT_EQ(balloon->m_parent, level.go("m"));
        EXPECT_EQ(spring->m_parent, level.go("m"));
        // Making the balloon must not play "open" again.
        EXPECT_EQ(level.spy.played.size(), 1u);

        const Mat3 spot = level.transformOf(level.go("m")->findChild("balloonSpot"));
        const Mat3 placed = level.transformOf(balloon);
        // Entry by entry, the balloon's transform equals the spot's.
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(placed.m[i], spot.m[i], 1e-4f) << i;

        // Unit axes: both attach points are the attach spot, so the spring starts slack.
        auto* coSpring = spring->getComponentOrWarn<CoSpring>();
        const Vec2 p = level.transformOf(level.go("m")->findChild("springAttachSpot")).translation();
        // The mount's end and the balloon's end both map onto the attach spot.
        expectNear(transformPoint(level.transformOf(level.go("m")), coSpring->localAttach0()), p);
        expectNear(transformPoint(placed, coSpring->localAttach1()), p);
        auto* line = spring->getComponentOrWarn<CoTileLineBetween>();
        EXPECT_EQ(line->m_go0, level.go("m"));
        EXPECT_EQ(line->m_go1, balloon);

        // After the balloon is killed, the mount keeps holding the same objects and makes no new
        // ones.
        balloon->kill();
        level.run(3);
        EXPECT_EQ(level.mount()->m_balloon.get(), balloon);
        EXPECT_EQ(level.mount()->m_spring.get(), spring);
    }
}

TEST(CoBalloonBase, AMountWithoutItsBalloonReportsOnceAndStaysEmpty)
{
    DirectorPhases phases;
    MountLevel level;
    ErrorCapture errors;
    level.loadMount("<translate>400, 300</translate>", "noBalloon");
    DirectorPhases::setPhase(level.env.get(), "battleIntro");
    level.run(5);
    // One report over five passes, not one per pass.
    EXPECT_EQ(errors.count(), 1u);
    EXPECT_TRUE(errors.contains("balloonTempl"));
    EXPECT_FALSE(level.mount()->m_balloon);
    EXPECT_FALSE(level.mount()->m_spring);
}

TEST(CoBalloonBase, AMountWithoutItsAnimatorOrPlacementReportsOnceAndStaysEmpty)
{
    // Each broken template is tried alone, and the report must name the part that is missing.
    for (auto [templ, missing] : {std::pair{"noAnimator", "animator"}, std::pair{"unplaced", "placement"}}) {
        DirectorPhases phases;
        MountLevel level;
        ErrorCapture errors;
        // load is used directly because loadMount would attach the spy to an animator.
        level.load(std::string("<gos><go name=\"m\" templs=\"/templs/tb/") + templ + "\"/></gos>");
        DirectorPhases::setPhase(level.env.get(), "battleIntro");
        level.run(5);
        EXPECT_EQ(errors.count(), 1u) << templ;
        EXPECT_TRUE(errors.contains(std::string("Balloon mount m has no ") + missing)) << templ;
        EXPECT_FALSE(level.mount()->m_balloon);
    }
}
