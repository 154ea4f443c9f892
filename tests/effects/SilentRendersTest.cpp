/*
 * Tests that the lob path and screen darken renders leave the read-back picture exactly as it was,
 * and that each files its renderable in the world of its own placement space. A level holding only
 * a scaled sprite is read back first as the reference. Each darken scale (0, 1 and -3) then builds
 * a fresh level whose pixels must match that reference with no tolerance. A separate test checks
 * that the bar render's bounds move with its placement at once, and that after one frame a world
 * query finds the bar at its new place.
 */
#include "EffectTestSupport.h"

#include "core/CoPlacement.h"
#include "effects/CoBarRender.h"
#include "effects/CoLobPathRender.h"
#include "effects/CoScreenDarken.h"
#include "support/ErrorCapture.h"

namespace {

class SilentRendersTest : public EffectTest {
protected:
    // The picture of the level's two frames, read back.
    std::vector<Rgba> picture(const std::vector<Vec2>& at)
    {
        // Reads back a 1280 x 720 framebuffer and samples it at design coordinates.
        TestFramebuffer fb(1280, 720);
        readBack(fb);
        std::vector<Rgba> out;
        for (const Vec2& p : at)
            out.push_back(fb.atDesign(p.m[0], p.m[1]));
        return out;
    }
    template <class T>
    T* component(const std::string& name)
    {
        GameObject* g = go(name);
        return g ? g->getComponentOrWarn<T>() : nullptr;
    }
};

TEST_F(SilentRendersTest, LobPathAndDarkeningLeaveThePictureAsItIs)
{
    ErrorCapture errors;
    const std::string sprite = "<placement><transform><translate>960, 540</translate></transform></placement>"
                               "<renderLayer /><spriteSource><sprite>/fx/dot.png</sprite></spriteSource>"
                               "<spriteRender><scale>20</scale></spriteRender>";
    const std::vector<Vec2> at = {Vec2(960, 540), Vec2(1000, 500), Vec2(1200, 540), Vec2(100, 100)};
    objects("<go name=\"s\">" + sprite + "</go>");
    go("s");
    const std::vector<Rgba> plain = picture(at);
    // Full red at the sprite's centre shows the sprite was drawn, so the later comparisons are not
    // between two empty pictures.
    EXPECT_EQ(plain[0].r, 255);
    TearDown();

    // A negative scale is tried as well. Each pass ends with a teardown, so each level starts
    // fresh.
    for (const char* darken : {"0", "1", "-3"}) {
        // "dark" sits in the ui space and "darkHere" in the default one, so the filing checks
        // below can tell the two worlds apart.
        objects("<go name=\"target\"><placement /></go><go name=\"s\">" + sprite +
                "<lobPathRender><target>target</target></lobPathRender></go>"
                "<go name=\"dark\"><placement><spaceName>ui</spaceName></placement><renderLayer />"
                "<screenDarken><darkenScale>" + std::string(darken) + "</darkenScale></screenDarken></go>"
                "<go name=\"darkHere\"><placement /><renderLayer /><screenDarken><darkenScale>" + darken +
                "</darkenScale></screenDarken></go>");
        for (const char* name : {"s", "dark", "darkHere"})
            go(name);
        auto* lob = component<CoLobPathRender>("s");
        EXPECT_EQ(lob->m_target.get(), go("target"));
        // The expected value is parsed from the same string, so "-3" compares as -3.0.
        EXPECT_EQ(component<CoScreenDarken>("dark")->m_darkenScale, std::stof(darken));
        // Each files its node in its own space's world.
        std::vector<Renderable*> ui, world;
        m_env->getWoGraphical("ui")->collectAll(ui, false);
        m_env->getWoGraphical("default")->collectAll(world, false);
        auto has = [](const std::vector<Renderable*>& v, const Renderable* r) {
            return std::find(v.begin(), v.end(), r) != v.end();
        };
        EXPECT_TRUE(has(ui, &component<CoScreenDarken>("dark")->m_renderable));
        EXPECT_TRUE(has(world, &component<CoScreenDarken>("darkHere")->m_renderable));
        EXPECT_TRUE(has(world, &lob->m_renderable));
        const std::vector<Rgba> seen = picture(at);
        for (size_t i = 0; i < at.size(); ++i)
            EXPECT_TRUE(near(seen[i], plain[i], 0)) << darken << " at " << at[i] << ": " << seen[i];

        // The held target outlives its own death for as long as the component lives.
        GameObject* target = go("target");
        target->kill();
        const int refs = target->refCount();
        // After kill the object still has at least one reference: the lob render's m_target.
        EXPECT_GE(refs, 1);
        lob->setTarget(nullptr);
        // Clearing the target releases exactly one reference.
        EXPECT_EQ(target->refCount(), refs - 1);
        TearDown();
    }
    EXPECT_EQ(errors.count(), 0u);
}

TEST_F(SilentRendersTest, TheBarsNodeBoundsFollowTheObject)
{
    ErrorCapture errors;
    objects("<go name=\"victim\"><placement /></go>"
            "<go name=\"bar\"><placement><transform><translate>100, 200</translate></transform></placement>"
            "<renderLayer /><barRender><healthColor>0, 0, 1, 1</healthColor><healthHistoryColor>1, 0, 1, 1"
            "</healthHistoryColor><targetGo>victim</targetGo><hpProp>hp</hpProp><maxHpProp>maxHp</maxHpProp>"
            "</barRender></go>");
    auto* bar = component<CoBarRender>("bar");
    EXPECT_EQ(bar->m_healthColor, Vec4(0, 0, 1, 1));
    EXPECT_EQ(bar->m_healthHistoryColor, Vec4(1, 0, 1, 1));
    EXPECT_EQ(bar->m_targetGo.get(), go("victim"));
    EXPECT_EQ(bar->m_hpProp, "hp");
    EXPECT_EQ(bar->m_maxHpProp, "maxHp");
    EXPECT_TRUE(bar->m_renderable.m_hasBounds);
    // The bounds are a 10 x 10 square around the placement's translation: (100, 200) gives 95 to
    // 105 and 195 to 205.
    EXPECT_EQ(bar->m_renderable.m_bounds, Rect(95, 195, 105, 205));
    bar->m_placement->setTransform(makeTranslation(Vec2(-20, 7)));
    // Moving to (-20, 7) shifts them to -25 to -15 and 2 to 12 at once, with no frame needed.
    EXPECT_EQ(bar->m_renderable.m_bounds, Rect(-25, 2, -15, 12));
    // Refiled, it is found where it now is.
    frames(1);
    std::vector<Renderable*> near;
    // The query rectangle holds the new bounds and lies far from the old ones, so a hit means the
    // bar was refiled.
    m_env->getWoGraphical("default")->query(Rect(-30, 0, -10, 20), near, false);
    EXPECT_NE(std::find(near.begin(), near.end(), &bar->m_renderable), near.end());
    EXPECT_EQ(errors.count(), 0u);
}

} // namespace
