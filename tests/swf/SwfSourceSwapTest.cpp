#include "Probes.h"
#include "TemplTestTree.h"

#include "core/CoAnimator.h"
#include "core/ComponentDecl.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "swf/CoSwfRender.h"
#include "swf/SwfSourceSwap.h"
#include "swf/SwfSprite.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>

// Objects made from the template fixture tree in an environment over "/objects/".
class SwfSourceSwapTest : public ::testing::Test {
protected:
    SwfSourceSwapTest()
    {
        root->open("/objects/");
        env = new Env(root);
    }

    GameObject* go(const std::string& path) { return env->findGo(path); }

    // Declared first, so it is built before root and env and before the constructor body opens
    // "/objects/", and destroyed after them.
    TemplTestTree tree;
    StrongPtr<TemplDir> root{new TemplDir};
    StrongPtr<Env> env;
};

// Stand-ins for the sprite components while the renderer's are not linked in.
class CoProbeSpriteSource : public Component {
    HV_COMPONENT(CoProbeSpriteSource)
public:
    std::string m_sprite;
};
using CoTemplCoProbeSpriteSource = CoTemplOf<CoProbeSpriteSource>;

class CoProbeSpriteRender : public Component {
    HV_COMPONENT(CoProbeSpriteRender)
public:
    Vec2 m_scale{1, 1};
};
using CoTemplCoProbeSpriteRender = CoTemplOf<CoProbeSpriteRender>;

void connectInstalled(CoAnimator* animator, CoProbeSpriteSource* source) {}

HV_DEFINE_COMPONENT(CoProbeSpriteSource)
{
    addInstaller<CoAnimator>();
    // Binding "sprite" is what lets the test read back the image path put into the probe.
    addProperty("sprite", &CoProbeSpriteSource::m_sprite);
}

HV_DEFINE_COMPONENT(CoProbeSpriteRender)
{
    addProperty("scaleV", &CoProbeSpriteRender::m_scale);
}

// The loaded sprite "/ships/hull" and, where the renderer's are missing, the stand-ins registered
// under the sprite components' names, for the life of a test.
struct SpriteStandIns {
    SpriteStandIns()
    {
        // Only names with no definition are filled, and the destructor erases just those, leaving
        // real components in place.
        if (fakeSource)
            componentRegistry()["spriteSource"] = CoProbeSpriteSource::MyDef::instance();
        if (fakeRender)
            componentRegistry()["spriteRender"] = CoProbeSpriteRender::MyDef::instance();
        StrongPtr<SwfSprite> hull(new SwfSprite);
        hull->m_name = "/ships/hull";
        hull->m_maxScale = 0.25f;
        swfSpriteMap()["/ships/hull"] = hull;
    }
    ~SpriteStandIns()
    {
        swfSpriteMap().erase("/ships/hull");
        if (fakeSource)
            componentRegistry().erase("spriteSource");
        if (fakeRender)
            componentRegistry().erase("spriteRender");
    }
    // Default member initializers run before the constructor body, so these checks see the
    // registry before any probe is added.
    const bool fakeSource = !findComponentDef("spriteSource");
    const bool fakeRender = !findComponentDef("spriteRender");
};

TEST_F(SwfSourceSwapTest, SwfSourcesWithAPreRenderedImageBecomeSprites)
{
    // Held by unique_ptr so it can be destroyed partway, at the reset below.
    auto standIns = std::make_unique<SpriteStandIns>();
    const bool fakeSource = standIns->fakeSource;
    const bool fakeRender = standIns->fakeRender;

    EXPECT_TRUE(hasPreRenderedSwfImage("/ships/hull"));
    EXPECT_FALSE(hasPreRenderedSwfImage("/ships/deck"));
    for (const char* path : {"/templs/base/art", "/templs/base/plainArt"}) {
        GameObject* art = go(path);
        ASSERT_NE(art, nullptr) << path;
        EXPECT_FALSE(art->hasComponent("swfSource")) << path;
        EXPECT_TRUE(art->hasComponent("swfRender")) << path;
        EXPECT_TRUE(art->hasComponent("animator")) << path;
        if (fakeSource) {
            auto* source = dynamic_cast<CoProbeSpriteSource*>(art->m_components["spriteSource"].get());
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(source->m_sprite, "/swfSprites/ships/hull.png");
        }
        if (fakeRender) {
            auto* render = dynamic_cast<CoProbeSpriteRender*>(art->m_components["spriteRender"].get());
            ASSERT_NE(render, nullptr);
            // extra scale 2 x scale 0.5 / maximum scale 0.25
            EXPECT_EQ(render->m_scale, Vec2(4, 4));
        }
    }
    // The template keeps its sprite text when written back.
    TiXmlElement out("swfSource");
    env->findTempl("/templs/base/art")->m_coTempls["swfSource"]->write(&out);
    EXPECT_STREQ(out.FirstChildElement("sprite")->GetText(), "/ships/hull");

    // Removes the hull from the sprite map and any probes, so the reread below finds no sprite.
    standIns.reset();
    // Read without the sprite loaded, the path is kept for writing back and nothing is swapped.
    StrongPtr<TemplDir> reread(new TemplDir);
    reread->open("/objects/");
    StrongPtr<Env> next(new Env(reread));
    TiXmlElement unresolved("swfSource");
    next->findTempl("/templs/base/art")->m_coTempls["swfSource"]->write(&unresolved);
    EXPECT_STREQ(unresolved.FirstChildElement("sprite")->GetText(), "/ships/hull");
    EXPECT_TRUE(next->findGo("/templs/base/art")->hasComponent("swfSource"));
}
