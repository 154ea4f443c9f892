/*
 * Tests CoPlacement's parallax and its transform setters. The offset is taken from the camera
 * center of the view named by the placement's space, scaled and limited to an axis. Storing a
 * transform either directly or through the parallaxed form marks the inverse stale and fires
 * m_transformChanged. Template values are applied in property order. The fixture makes an object
 * with only a placement and counts each event in fired; its destructor clears the handlers.
 */
#include "Probes.h"

#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>

class CoPlacementTest : public ::testing::Test {
protected:
    CoPlacementTest()
    {
        go = makeGo(env.get(), {"placement"});
        placement = go->getPlacement();
        placement->m_transformChanged.connect(go.get(), [this](const Mat3&) {
            ++fired;
            return false;
        });
    }

    // The object's own subscription would keep it alive.
    ~CoPlacementTest() override { placement->m_transformChanged.m_handlers.clear(); }

    StrongPtr<Env> env = makeTestEnv();
    StrongPtr<GameObject> go;
    CoPlacement* placement = nullptr;
    int fired = 0;
};

TEST_F(CoPlacementTest, ParallaxOffsetFollowsTheCameraOnItsAxis)
{
    // Center (960, 540) at scale 0.5 gives (480, 270). Axis -1 keeps both parts, 0 keeps only x,
    // and 1 or any other value such as 5 keeps only y.
    env->view("default")->m_center = Vec2(960, 540);
    placement->m_parallaxScale = 0.5f;
    struct Case {
        int axis;
        Vec2 offset;
    };
    for (const Case& c : {Case{-1, {480, 270}}, Case{0, {480, 0}}, Case{1, {0, 270}}, Case{5, {0, 270}}}) {
        placement->m_parallaxAxis = c.axis;
        EXPECT_EQ(placement->parallaxOffset(), c.offset) << c.axis;
    }
    placement->m_parallaxAxis = -1;
    // The parallaxed transform is the offset translation times the stored transform, so the
    // position is (10, 20) + (480, 270) = (490, 290).
    Mat3 m = makeTranslation(Vec2(10, 20)) * makeRotation(0.5f);
    placement->setTransform(m);
    EXPECT_EQ(placement->parallaxedTransform(), makeTranslation(Vec2(480, 270)) * m);
    EXPECT_EQ(goPosition(go.get()), Vec2(490, 290));

    // Set through the parallaxed form, it reads back while the camera stays.
    Mat3 wanted = makeTranslation(Vec2(-3, 7)) * makeRotation(1.0f);
    // Setting the parallaxed form removes the offset again, so it reads back equal to wanted
    // within float error.
    placement->setParallaxedTransform(wanted);
    const Mat3& back = placement->parallaxedTransform();
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(back.m[i], wanted.m[i], 1e-4) << i;

    // Another space has a camera of its own.
    placement->m_spaceName = "ui";
    env->view("ui")->m_center = Vec2(100, 0);
    EXPECT_EQ(placement->parallaxOffset(), Vec2(50, 0));
}

TEST_F(CoPlacementTest, WithoutParallaxBothSettersStoreTheTransform)
{
    Mat3 m = makeTranslation(Vec2(5, 6));
    // With the fixture's default values, the parallaxed transform is the stored matrix itself, not
    // a copy.
    EXPECT_EQ(&placement->parallaxedTransform(), &placement->m_transform);
    // The flag is cleared before each setter, so the check sees that this setter set it again.
    placement->m_inverseStale = false;
    placement->setParallaxedTransform(m);
    EXPECT_EQ(placement->m_transform, m);
    EXPECT_TRUE(placement->m_inverseStale);
    EXPECT_EQ(fired, 1);
    placement->m_inverseStale = false;
    placement->setTransform(m);
    EXPECT_TRUE(placement->m_inverseStale);
    EXPECT_EQ(fired, 2);
    // A null object's position is the origin.
    EXPECT_EQ(goPosition(nullptr), Vec2(0, 0));
}

TEST_F(CoPlacementTest, TemplateValuesApplyInPropertyOrder)
{
    // Properties are applied in declaration order, not in the order of the XML. The parallaxed
    // transform is converted first, with scale 0.5 and the "default" center (100, 100), giving an
    // offset of (50, 50). Translation 100 minus 50 leaves 50.
    env->view("default")->m_center = Vec2(100, 100);
    env->view("far")->m_center = Vec2(1000, 1000);
    placement->m_parallaxScale = 0.5f;
    TiXmlDocument doc;
    doc.Parse("<placement>"
              "<parallaxScale>0.25</parallaxScale><spaceName>far</spaceName><parallaxAxis>0</parallaxAxis>"
              "<parallaxedTransform><translate>100, 100</translate></parallaxedTransform>"
              "<childOffset><translate>1, 2</translate><rotate>1.5707964</rotate></childOffset>"
              "</placement>");
    StrongPtr<CoTempl> t = CoPlacement::MyDef::instance()->createTempl(doc.RootElement());
    t->instantiate(placement);
    // The parallaxed transform was converted with the values the component had before: scale 0.5
    // and both axes in "default".
    EXPECT_EQ(placement->m_transform, makeTranslation(Vec2(50, 50)));
    EXPECT_EQ(placement->m_spaceName, "far");
    EXPECT_EQ(placement->m_parallaxScale, 0.25f);
    EXPECT_EQ(placement->m_parallaxAxis, 0);
    // A rotation of about π/2 puts sin ≈ 1 in m[1]; the translation (1, 2) sits in m[6] and m[7].
    EXPECT_NEAR(placement->m_childOffset.m[1], 1, 1e-6);
    EXPECT_EQ(placement->m_childOffset.m[6], 1);
    EXPECT_EQ(placement->m_childOffset.m[7], 2);
    // One event for the one transform set; the plain values fire nothing.
    EXPECT_EQ(fired, 1);

    TiXmlElement out("placement");
    // The template writes back the element it was given, "parallaxedTransform", never "transform",
    // and prints floats with six decimals.
    t->write(&out);
    EXPECT_STREQ(out.FirstChildElement("parallaxedTransform")->FirstChildElement("translate")->GetText(),
                 "100.000000, 100.000000");
    EXPECT_STREQ(out.FirstChildElement("childOffset")->FirstChildElement("rotate")->GetText(), "1.570796");
    EXPECT_EQ(out.FirstChildElement("transform"), nullptr);
}
