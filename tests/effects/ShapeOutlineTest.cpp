/*
 * Tests shape outlines. A CoShapeRender is listed in the "default" world's m_shapeRenders once it
 * is given a line colour, whether from XML or from setLineColor. The ground debug-draw toggle
 * switches the ground outline between its on colour and transparent and writes the choice into the
 * saved configuration. Helpers build an outlined object from XML, count how often a render is
 * listed, read the saved config file back, and press the "groundDebugDraw" action through an input
 * focus group as a key would.
 */
#include "EffectTestSupport.h"

#include "effects/CoGroundDebugDraw.h"
#include "effects/CoShapeRender.h"
#include "platform/Config.h"
#include "platform/InputFocusGroup.h"
#include "platform/Input.h"
#include "support/ErrorCapture.h"

#include <fstream>
#include <iterator>

namespace {

std::string outlineGo(const std::string& name, const std::string& props, const std::string& extra = "")
{
    // extra goes inside the go after the shape render, for example "<groundDebugDraw />".
    return "<go name=\"" + name + "\"><placement /><shapeSource /><shapeRender>" + props + "</shapeRender>" + extra +
           "</go>";
}

class ShapeOutlineTest : public EffectTest {
protected:
    CoShapeRender* outline(const std::string& name)
    {
        GameObject* g = go(name);
        return g ? g->getComponentOrWarn<CoShapeRender>() : nullptr;
    }
    size_t enrolled(CoShapeRender* r)
    {
        size_t n = 0;
        // Matches are counted rather than merely found, so a render listed twice gives 2.
        for (const auto& c : m_env->getWoGraphical("default")->m_shapeRenders)
            n += c.get() == r;
        return n;
    }
    // The configuration file as saved.
    static std::string savedConfig()
    {
        std::ifstream in(glTestTree().save() + "/config/config.xml");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The action pressed or released through the input dispatch, as a key would.
    void action(bool pressed)
    {
        // The focus group is made on the first action and kept for later ones. Once it is cleared,
        // the next action makes a new one on the current ground.
        if (!m_focus)
            m_focus = new InputFocusGroup(go("ground"));
        m_focus->dispatch("groundDebugDraw", pressed, inputQueue);
        // Polling runs the queued dispatch, so the toggle has acted before the caller checks it.
        pollInput();
    }
    void TearDown() override
    {
        // The group is dropped before the base teardown, so a teardown in the middle of a test
        // leaves no group tied to the old level's ground.
        m_focus = nullptr;
        EffectTest::TearDown();
    }
    StrongPtr<InputFocusGroup> m_focus;
};

TEST_F(ShapeOutlineTest, OutlinesEnrolOnceTheirColourShows)
{
    objects(outlineGo("white", "<lineColor>1, 1, 1, 1</lineColor><depth>3</depth>") + outlineGo("plain", ""));
    CoShapeRender* white = outline("white");
    CoShapeRender* plain = outline("plain");
    EXPECT_EQ(enrolled(white), 1u);
    EXPECT_EQ(white->m_depth, 3.0f);
    EXPECT_EQ(enrolled(plain), 0u);
    const struct {
        Vec4 color;
        size_t entries;
    } steps[] = {{Vec4(0, 0, 1, 0.5f), 1}, {Vec4(0, 0, 1, 0.5f), 1}, {Vec4(0, 0, 0, 0), 1}, {Vec4(1, 0, 0, 1), 1}};
    for (const auto& s : steps) {
        plain->setLineColor(s.color);
        EXPECT_EQ(plain->m_lineColor, s.color);
        EXPECT_EQ(enrolled(plain), s.entries) << s.color;
        EXPECT_TRUE(plain->m_registered);
    }
    // Two entries in all: white and plain, once each.
    EXPECT_EQ(m_env->getWoGraphical("default")->m_shapeRenders.size(), 2u);
}

TEST_F(ShapeOutlineTest, TheGroundToggleSwitchesTheOutlineAndRemembersIt)
{
    ErrorCapture errors;
    const struct {
        const char* lineColor;
        Vec4 on;
    } cases[] = {{"", Vec4(1, 0, 0, 1)}, {"<lineColor>0, 1, 0, 0.5</lineColor>", Vec4(0, 1, 0, 0.5f)}};
    for (const auto& c : cases) {
        // A missing key: the level's start writes it.
        std::filesystem::remove(glTestTree().save() + "/config/config.xml");
        // The config is reloaded from the removed file, so the key is absent until the level's
        // start writes false.
        g_config = new Config("/config/config.xml");
        objects(outlineGo("ground", c.lineColor, "<groundDebugDraw />"));
        CoShapeRender* ground = outline("ground");
        auto* toggle = go("ground")->getComponentOrWarn<CoGroundDebugDraw>();
        EXPECT_FALSE(toggle->m_drawn);
        EXPECT_EQ(toggle->m_onColor, c.on);
        EXPECT_EQ(ground->m_lineColor, Vec4(0, 0, 0, 0));
        EXPECT_NE(savedConfig().find("<defaultGroundDebugDraw>false</defaultGroundDebugDraw>"), std::string::npos);

        action(true);
        EXPECT_TRUE(toggle->m_drawn);
        EXPECT_EQ(ground->m_lineColor, c.on);
        EXPECT_EQ(enrolled(ground), 1u);
        EXPECT_NE(savedConfig().find("<defaultGroundDebugDraw>true</defaultGroundDebugDraw>"), std::string::npos);
        action(false); // a release changes nothing
        EXPECT_TRUE(toggle->m_drawn);
        EXPECT_EQ(ground->m_lineColor, c.on);
        action(true);
        EXPECT_FALSE(toggle->m_drawn);
        EXPECT_EQ(ground->m_lineColor, Vec4(0, 0, 0, 0));
        EXPECT_EQ(enrolled(ground), 1u);
        EXPECT_NE(savedConfig().find("<defaultGroundDebugDraw>false</defaultGroundDebugDraw>"), std::string::npos);

        // Switched on in the configuration, the next level's ground starts drawn and enrolled.
        action(true);
        // The teardown ends the level but not the config, which last recorded true.
        TearDown();
        objects(outlineGo("ground", c.lineColor, "<groundDebugDraw />"));
        EXPECT_TRUE(go("ground")->getComponentOrWarn<CoGroundDebugDraw>()->m_drawn);
        EXPECT_EQ(outline("ground")->m_lineColor, c.on);
        EXPECT_EQ(enrolled(outline("ground")), 1u);
        TearDown();
    }
    EXPECT_EQ(errors.count(), 0u);
}

} // namespace
