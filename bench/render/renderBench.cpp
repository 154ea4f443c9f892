// The render worlds' per-frame work on a level of 10,000 sprites over 8 textures (64 x 64 sprite
// files written into a temporary install folder), with the camera moving every frame:
// - "dense": every sprite inside a 3840 x 2160 area seen whole at zoom 0.5, each texture on a
//   render layer of its own (the batching the draw order allows);
// - "mixed": the same, but layers drawn at random, so textures alternate in the draw order;
// - "wide": the sprites spread over 30720 x 17280 at zoom 1, so culling keeps most away.
// For each: the mean CPU milliseconds per frame (of the main thread) of the three render worlds'
// traversal (refile, cull, sort, depths and the sprites' batching), of the culling and sorting
// alone (measured by a query of its own), the mean wall milliseconds of the flush (upload and GL
// calls; Mesa's software renderer draws on the CPU, in threads of its own), the sprites drawn and
// the draw commands per frame. In "mixed" the command list fills
// several times a frame, and the traversal's time includes those flushes. Run under xvfb-run in
// a Release build. Arguments (optional): the one level to run, and the frames to measure (300),
// for profiling one case.

#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/TemplDir.h"
#include "fs/ByteBuffer.h"
#include "fs/fileSystem.h"
#include "platform/Config.h"
#include "platform/Input.h"
#include "platform/Screen.h"
#include "base/Timer.h"
#include "platform/Window.h"
#include "render/RenderManager.h"
#include "render/Shader.h"
#include "render/SpriteFile.h"
#include "render/Renderable.h"
#include "render/WoGraphical.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// CPU time of this thread, in milliseconds: what the main thread spends, whatever else runs.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

constexpr int kSprites = 10000;
constexpr int kTextures = 8;
int g_frames = 300;

void writeFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void writeSprites(const std::string& install)
{
    for (int t = 0; t < kTextures; ++t) {
        std::vector<uint8_t> pixels(64 * 64 * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = uint8_t(40 * t);
            pixels[i + 1] = uint8_t(255 - 30 * t);
            pixels[i + 2] = 128;
            pixels[i + 3] = 255;
        }
        SpriteFileData d;
        d.image.width = d.image.height = 64;
        d.image.registrationX = d.image.registrationY = 32;
        d.image.mask.assign(512, 0xff);
        d.image.levels.push_back(SpriteFileLevel{64, 64, pixels.data(), int64_t(pixels.size())});
        ByteBuffer b;
        writeSpriteFile(b, d);
        writeFile(install + "data/assets/bench/t" + std::to_string(t) + ".png",
                  std::string(reinterpret_cast<const char*>(b.data()), size_t(b.size())));
    }
}

// A level of the sprites in a w x h area; layer per texture, or at random.
void writeLevel(const std::string& install, const std::string& name, float w, float h, bool layerPerTexture)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> x(0, w), y(0, h);
    std::string xml = "<gos>\n";
    for (int i = 0; i < kSprites; ++i) {
        int t = int(rng() % kTextures);
        int layer = layerPerTexture ? t : int(rng() % kTextures);
        char buf[512];
        std::snprintf(buf, sizeof(buf),
                      "<go name=\"s%d\"><placement><transform><translate>%f, %f</translate></transform></placement>"
                      "<renderLayer><layer>%d</layer></renderLayer><spriteSource><sprite>/bench/t%d.png</sprite>"
                      "</spriteSource><spriteRender /></go>\n",
                      i, x(rng), y(rng), layer, t);
        xml += buf;
    }
    xml += "</gos>\n";
    writeFile(install + "data/objects/" + name + "/level.xml", xml);
}

struct Result {
    double renderMs = 0, cullSortMs = 0, flushMs = 0, commands = 0, visible = 0;
};

Result run(const std::string& level, float w, float h, float zoom)
{
    StrongPtr<TemplDir> root(new TemplDir);
    root->open("/objects/");
    StrongPtr<Env> env(new Env(root));
    env->getEnvDir("/" + level)->instantiateAll();
    WoGraphical* world = env->getWoGraphical("default");
    WoGraphical* ui = env->getWoGraphical("ui");
    WoGraphical* extra = env->getWoGraphical("new");
    world->m_zoom = zoom;
    RenderManager* rm = renderManager();
    rm->m_projection = orthoMatrix(0, 1920, 1080, 0, -1, 1);

    Result r;
    using Clock = std::chrono::steady_clock;
    for (int frame = -20; frame < g_frames; ++frame) {
        // The camera circles the middle of the area.
        float a = float(frame) * 0.02f;
        world->m_center = Vec2(w * 0.5f + std::cos(a) * w * 0.05f, h * 0.5f + std::sin(a) * h * 0.05f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        resetDepthCounter();
        rm->m_numDynCalls = 0;
        rm->m_numPolys = 0;
        // The culling and sorting alone, once more on the side.
        std::vector<Renderable*> seen;
        double q0 = threadCpuMs();
        world->query(world->visibleRect(), seen, false);
        double q1 = threadCpuMs();
        double t0 = threadCpuMs();
        world->render(false);
        ui->render(false);
        extra->m_center = world->m_center;
        extra->m_zoom = world->m_zoom;
        extra->render(false);
        int commands = rm->m_numCommands;
        double t1 = threadCpuMs();
        Clock::time_point f0 = Clock::now();
        rm->flush();
        glFinish();
        Clock::time_point t2 = Clock::now();
        if (frame < 0)
            continue;
        r.renderMs += t1 - t0;
        r.cullSortMs += q1 - q0;
        r.flushMs += std::chrono::duration<double, std::milli>(t2 - f0).count();
        // Commands flushed early (a full vertex range) count too.
        r.commands += commands + (rm->m_numDynCalls - std::min(rm->m_numDynCalls, commands));
        r.visible += rm->m_numPolys / 2.0;
    }
    r.renderMs /= g_frames;
    r.cullSortMs /= g_frames;
    r.flushMs /= g_frames;
    r.commands /= g_frames;
    r.visible /= g_frames;
    env->killAll();
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string only = argc > 1 ? argv[1] : "";
    if (argc > 2)
        g_frames = std::max(1, std::atoi(argv[2]));
    std::string tmpl = (std::filesystem::temp_directory_path() / "hvRenderBench.XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    std::string dir = mkdtemp(buf.data());
    std::string install = dir + "/bin/";
    std::filesystem::create_directories(install + "data/assets");
    std::filesystem::copy(HV_SOURCE_DIR "/assets/shaders", install + "data/assets/shaders");
    fs::initMounts(install, dir + "/save");
    writeSprites(install);
    writeLevel(install, "dense", 3840, 2160, true);
    writeLevel(install, "mixed", 3840, 2160, false);
    writeLevel(install, "wide", 30720, 17280, true);

    g_config = new Config("/config/config.xml");
    initTimer();
    initInput();
    RenderManager::create();
    initDisplay(false);
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        std::fprintf(stderr, "no GL\n");
        return 1;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    glEnable(GL_TEXTURE_2D);
    renderManager()->initGl();
    setScreenSize(1280, 720);
    glViewport(0, 0, 1280, 720);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);

    std::printf("%d sprites, %d textures, %d frames each\n", kSprites, kTextures, g_frames);
    std::printf("%-6s %10s %13s %10s %9s %9s\n", "level", "render ms", "(cull+sort)", "flush ms", "drawn",
                "commands");
    const struct {
        const char* name;
        float w, h, zoom;
    } levels[] = {{"dense", 3840, 2160, 0.5f}, {"mixed", 3840, 2160, 0.5f}, {"wide", 30720, 17280, 1.0f}};
    for (const auto& l : levels) {
        if (!only.empty() && only != l.name)
            continue;
        Result r = run(l.name, l.w, l.h, l.zoom);
        std::printf("%-6s %10.3f %13.3f %10.3f %9.0f %9.1f\n", l.name, r.renderMs, r.cullSortMs, r.flushMs, r.visible,
                    r.commands);
    }
    g_config = nullptr;
    std::filesystem::remove_all(dir);
    return 0;
}
