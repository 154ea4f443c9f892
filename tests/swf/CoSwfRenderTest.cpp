// "swfRender" without a display: its scale properties, its hit test and the colour recursions.
#include "Probes.h"
#include "SwfFixtures.h"

#include "core/GameObject.h"
#include "core/GoTempl.h"
#include "render/CoSpriteRender.h"
#include "swf/CoSwfRender.h"
#include "swf/CoSwfSource.h"

#include <tinyxml.h>

#include <memory>

using namespace swftest;

namespace {

// /hit/art places, in twips: a square x 10..20, y -5..5; a square x -5..5, y 25..35; and a
// square x 40..50, y -5..5 whose alpha multiplier is 0.
std::vector<uint8_t> hitFile()
{
    swfw::Tags t;
    // The art is three shape characters, ids 1 to 3, each one rectangle; the sprite below places
    // each once in its single frame.
    t.defineShape(32, 1, rectShape(10, -5, 20, 5));
    t.defineShape(32, 2, rectShape(-5, 25, 5, 35));
    t.defineShape(32, 3, rectShape(40, -5, 50, 5));
    swfw::Tags inner;
    inner.placeObject2(placeChar(1, 1));
    inner.placeObject2(placeChar(2, 2));
    // Only the colour transform's multiplier is set, and its fourth entry (alpha) is 0, so the
    // square keeps its outline but is drawn invisible; the HitTests case at (45, 0) expects a miss
    // from it.
    swfw::Place faded = placeChar(3, 3);
    faded.hasCxForm = true;
    faded.cxform.hasMult = true;
    faded.cxform.mult[3] = 0;
    inner.placeObject2(faded);
    inner.showFrame();
    inner.end();
    t.defineSprite(10, 1, inner);
    // Exported under the name that make's default sprite path "/hit/art" resolves to.
    t.exportAssets({{10, "hit/art"}});
    return fileOf(t);
}

} // namespace

class CoSwfRenderTest : public SwfTest {
protected:
    // Wraps the given swfRender body in a go with a placement and a swfSource naming sprite, then
    // instantiates it under the env's root. The parsed document, the template and the object are
    // pushed onto the fixture's vectors, so all three live until the test ends.
    GameObject* make(const std::string& render, const std::string& sprite = "/hit/art")
    {
        docs.push_back(std::make_unique<TiXmlDocument>());
        docs.back()->Parse(("<go><placement/><swfSource><sprite>" + sprite + "</sprite></swfSource><swfRender>" + render +
                            "</swfRender></go>")
                               .c_str());
        templs.emplace_back(new GoTempl(nullptr, docs.back()->RootElement()));
        gos.push_back(templs.back()->instantiate(env->m_rootDir.get(), true));
        return gos.back().get();
    }
    CoSwfRender* renderOf(GameObject* go) { return go->getComponentOrWarn<CoSwfRender>("swfRender"); }

    StrongPtr<Swf> swf = loadBytes(hitFile());
    StrongPtr<Env> env = makeTestEnv();
    std::vector<std::unique_ptr<TiXmlDocument>> docs;
    std::vector<StrongPtr<GoTempl>> templs;
    std::vector<StrongPtr<GameObject>> gos;
};

// The scale factors read back from m_scaleV: no properties give (1, 1), and scaleV wins over scale
// whichever of the two comes first in the XML.
TEST_F(CoSwfRenderTest, ScaleAndScaleV)
{
    const struct {
        const char* xml;
        Vec2 expected;
    } cases[] = {
        {"", Vec2(1, 1)},
        {"<scale>2</scale>", Vec2(2, 2)},
        {"<scale>2</scale><scaleV>1, 3</scaleV>", Vec2(1, 3)},
        {"<scaleV>1, 3</scaleV><scale>2</scale>", Vec2(1, 3)},
    };
    for (const auto& c : cases) {
        CoSwfRender* r = renderOf(make(c.xml));
        ASSERT_NE(r, nullptr) << c.xml;
        EXPECT_EQ(r->m_scaleV, c.expected) << c.xml;
    }
}

// The point is divided by the scale before the art is tested. With scaleV (2, 1), x 30 becomes 15,
// inside the square at x 10..20. With (1, 2), y 30 becomes 15, which lies between the squares, so
// it misses. A point on an edge counts as inside.
TEST_F(CoSwfRenderTest, HitTests)
{
    ASSERT_NE(findSwfSprite("/hit/art"), nullptr);
    const struct {
        const char* what;
        const char* xml;
        Vec2 point;
        bool hit;
    } cases[] = {
        {"x halved to 15", "<scaleV>2, 1</scaleV>", Vec2(30, 0), true},
        {"x unscaled 30", "", Vec2(30, 0), false},
        {"y stays 30", "<scaleV>2, 1</scaleV>", Vec2(0, 30), true},
        {"y halved to 15", "<scaleV>1, 2</scaleV>", Vec2(0, 30), false},
        {"alpha multiplier 0", "", Vec2(45, 0), false},
        {"on the left edge", "", Vec2(10, 0), true},
        {"between the squares", "", Vec2(30, 0), false},
        {"drawn by a shape instead", "<useShape>true</useShape>", Vec2(15, 0), true},
    };
    for (const auto& c : cases) {
        CoSwfRender* r = renderOf(make(c.xml));
        ASSERT_NE(r, nullptr) << c.what;
        EXPECT_EQ(r->containsPoint(c.point), c.hit) << c.what;
    }
    // A path that names no loaded sprite: no art, no hit.
    EXPECT_FALSE(renderOf(make("", "/hit/none"))->containsPoint(Vec2(15, 0)));
}

// The two recursions go down through a child that has no render component. Both the swfRender and
// the spriteRender below that child take the colours.
TEST_F(CoSwfRenderTest, ColourRecursionsPassThroughObjectsWithoutRenders)
{
    StrongPtr<GameObject> root = makeGo(env.get(), {"swfRender"});
    StrongPtr<GameObject> plain = makeGo(env.get(), {}, root.get());
    StrongPtr<GameObject> sprite = makeGo(env.get(), {"spriteRender"}, plain.get());
    StrongPtr<GameObject> swfLeaf = makeGo(env.get(), {"swfRender"}, plain.get());
    const Vec4 scale(0.5f, 0.25f, 1, 0.75f), add(0.1f, 0.2f, 0.3f, 0);
    setColorScaleRecursive(root.get(), scale);
    setColorAddRecursive(root.get(), add);
    for (GameObject* o : {root.get(), swfLeaf.get()}) {
        EXPECT_EQ(renderOf(o)->m_colorScale, scale);
        EXPECT_EQ(renderOf(o)->m_colorAdd, add);
    }
    auto* s = sprite->getComponentOrWarn<CoSpriteRender>("spriteRender");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_colorScale, scale);
    EXPECT_EQ(s->m_colorAdd, add);
}
