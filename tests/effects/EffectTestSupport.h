#pragma once
// Effects made from templates in an environment of their own, thought pass by pass and
// drawn through the render world, in a hidden window (Xvfb and Mesa in the test runs).
#include "core/Env.h"
#include "core/GameObject.h"
#include "core/TemplDir.h"
#include "core/WoThinker.h"
#include "effects/CoParticleEmitter.h"
#include "effects/CoParticleSystem.h"
#include "app/MainLoop.h"
#include "render/RenderManager.h"
#include "render/Shader.h"
#include "render/WoGraphical.h"

#include "render/GlTestSetup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The effect object: an emitter at a place with a "system" child that draws an 8 x 8 white dot.
inline std::string effectGo(const std::string& name, const std::string& emitter, const std::string& system = "",
                            const std::string& modifiers = "",
                            const std::string& transform = "<translate>0, 0</translate>")
{
    return "<go name=\"" + name + "\"><placement><transform>" + transform +
           "</transform></placement><shapeSource /><particleEmitter>" + emitter +
           "</particleEmitter><go name=\"system\"><placement /><renderLayer /><spriteSource><sprite>/fx/dot.png"
           "</sprite></spriteSource><particleSystem>" +
           system + "</particleSystem>" + modifiers + "</go></go>";
}

class EffectTest : public ::testing::Test {
protected:
    // The objects of one of the repository's template files (below "objects/"), without the file's
    // own outer element.
    static std::string shippedObjects(const std::string& relative)
    {
        std::ifstream in(std::string(HV_SOURCE_DIR "/objects/") + relative);
        const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t first = xml.find("<go "), end = xml.rfind("</gos>");
        return first == std::string::npos || end == std::string::npos ? std::string() : xml.substr(first, end - first);
    }

    static constexpr float kDt = 1.0f / 60;

    static void SetUpTestSuite()
    {
        ensureGl();
        static bool sprites = [] {
            SpriteTestData data;
            SpriteFileData d;
            d.image = data.frame(8, 8, Rgba{255, 255, 255, 255}, 4, 4);
            glTestTree().putSprite("/fx/dot.png", d);
            return true;
        }();
        (void)sprites;
    }

    // A fresh environment over templates that include these objects (below a folder of their
    // own, so that every test sees its own).
    void objects(const std::string& gos)
    {
        static int serial = 0;
        m_dir = "/t" + std::to_string(++serial) + "/";
        glTestTree().putObjects(m_dir.substr(1) + "objects.xml", "<gos>" + gos + "</gos>");
        StrongPtr<TemplDir> root(new TemplDir);
        root->open("/objects/");
        m_env = new Env(root);
    }
    GameObject* go(const std::string& name) { return m_env->findGo(m_dir + name); }
    CoParticleEmitter* emitter(const std::string& name)
    {
        GameObject* g = go(name);
        return g ? g->getComponentOrWarn<CoParticleEmitter>() : nullptr;
    }
    static CoParticleSystem* systemOf(GameObject* effect)
    {
        GameObject* child = effect ? effect->findChild("system") : nullptr;
        return child ? child->getComponentOrWarn<CoParticleSystem>() : nullptr;
    }
    // One simulation pass (thinks only: particles do not touch the physics world).
    void pass(float dt = kDt) { m_env->m_woThinker->think(dt); }
    // One drawn frame of the default world.
    void draw()
    {
        // The design area's projection, as the frame step sets it: particles keep their size on
        // screen (under no projection each would cover it many times over).
        renderManager()->m_projection = orthoMatrix(0, 1920, 1080, 0, -1, 1);
        m_env->getWoGraphical("default")->render(false);
        renderManager()->flush();
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            pass();
            draw();
        }
    }
    // A draw callback run alone, with the projection, the view and the depth left out, so that
    // the vertices it appends are in world coordinates; the batches stay for the caller to read
    // and flush.
    template <class Draw>
    static std::vector<MainVertex> drawnVertices(Renderable& node, Draw draw)
    {
        RenderManager* rm = renderManager();
        rm->flush();
        const Mat4 projection = rm->m_projection;
        rm->m_projection = Mat4::identity();
        rm->pushMatrix(Mat4::identity());
        node.m_depth = 0;
        draw();
        rm->popMatrix();
        rm->m_projection = projection;
        std::vector<MainVertex> out;
        if (rm->m_dynamicVbo && rm->m_dynamicVbo->m_data) {
            auto* v = reinterpret_cast<const MainVertex*>(rm->m_dynamicVbo->m_data->m_bytes);
            out.assign(v, v + rm->m_dynamicVbo->m_numVertices);
        }
        return out;
    }
    // Two whole frames of the environment as the frame loop runs them (the first may clear with
    // the colour of whatever drew before), read back from a framebuffer of the window's size.
    void readBack(TestFramebuffer& fb)
    {
        g_currentEnv = m_env;
        simulateAndRender(kDt);
        simulateAndRender(kDt);
        fb.read();
        g_currentEnv = nullptr;
    }
    // The indices of a command.
    static std::vector<uint16_t> indicesOf(const DrawCommand& c)
    {
        const std::vector<uint16_t>& all = renderManager()->m_indices->m_indices;
        return std::vector<uint16_t>(all.begin() + c.m_firstIndex, all.begin() + c.m_firstIndex + c.m_count);
    }

    void TearDown() override
    {
        if (m_env)
            m_env->killAll();
        m_env = nullptr;
    }

    std::string m_dir;
    StrongPtr<Env> m_env;
};
