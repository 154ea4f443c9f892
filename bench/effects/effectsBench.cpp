// One particle effect with all seven modifiers, its emitter giving birth at a steady rate to
// particles that live one second, so that 1k, 10k or 50k are alive at once and as many die as are
// born. For each size, after two seconds of warm-up, over 300 passes at 1/60 s: the mean CPU
// milliseconds per pass of the emitter's think, the system's think and the seven modifiers'
// thinks, and of the system's draw into the render manager's batches (the flush that follows is
// not counted), and the heap allocations made by those thinks and draws (a counting operator
// new; 0 expected). Run under xvfb-run in a Release build.

#include "base/Timer.h"
#include "core/Env.h"
#include "core/GameObject.h"
#include "core/TemplDir.h"
#include "effects/CoParticleEmitter.h"
#include "effects/CoParticleSystem.h"
#include "fs/ByteBuffer.h"
#include "fs/fileSystem.h"
#include "platform/Config.h"
#include "platform/Input.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "render/RenderManager.h"
#include "render/SpriteFile.h"
#include "render/WoGraphical.h"

#include <GL/glew.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<long> g_allocations{0};
bool g_counting = false;

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void writeSprite(const std::string& install)
{
    std::vector<uint8_t> pixels(8 * 8 * 4, 255);
    SpriteFileData d;
    d.image.width = d.image.height = 8;
    d.image.registrationX = d.image.registrationY = 4;
    d.image.mask.assign(8, 0xff);
    d.image.levels.push_back(SpriteFileLevel{8, 8, pixels.data(), int64_t(pixels.size())});
    ByteBuffer b;
    writeSpriteFile(b, d);
    writeFile(install + "data/assets/bench/dot.png", std::string(reinterpret_cast<const char*>(b.data()), size_t(b.size())));
}

// An endless emitter of `live` particles a second, each living 1 s, with every modifier set so
// that none retires a particle early.
void writeEffect(const std::string& install, int live)
{
    const std::string rate = std::to_string(live);
    writeFile(install + "data/objects/bench" + rate + "/objects.xml",
              "<gos><go name=\"fx\"><placement><transform><translate>960, 540</translate></transform></placement>"
              "<shapeSource /><particleEmitter><spawnRate>" + rate + "</spawnRate>"
              "<launchSpeed><min>50</min><max>300</max></launchSpeed><angleVel><min>-3</min><max>3</max></angleVel>"
              "<color><min>1, 0.9, 0.5, 1</min><max>1, 0.5, 0.2, 1</max></color></particleEmitter>"
              "<go name=\"system\"><placement /><renderLayer /><spriteSource><sprite>/bench/dot.png</sprite>"
              "</spriteSource><particleSystem><blendMode>1</blendMode></particleSystem>"
              "<particleModAccel><accelV>5, 0</accelV></particleModAccel>"
              "<particleModColor><colorV>0, 0, 0, -0.1</colorV></particleModColor>"
              "<particleModDrag><dragScale>0.5</dragScale></particleModDrag><particleModGravity />"
              "<particleModScale><scaleV>0.2</scaleV></particleModScale>"
              "<particleModToColor><targetColor>0.5, 0.1, 0, 0.5</targetColor><weight>0.5</weight></particleModToColor>"
              "<particleModToScale><targetScale>2</targetScale></particleModToScale></go></go></gos>");
}

struct Result {
    double emitterMs = 0, systemMs = 0, modifiersMs = 0, drawMs = 0, live = 0;
    long allocations = 0;
};

Result run(int live)
{
    constexpr int kWarmup = 120, kPasses = 300;
    constexpr float kDt = 1.0f / 60;
    StrongPtr<TemplDir> root(new TemplDir);
    root->open("/objects/");
    StrongPtr<Env> env(new Env(root));
    GameObject* fx = env->findGo("/bench" + std::to_string(live) + "/fx");
    GameObject* systemGo = fx->findChild("system");
    auto* emitter = fx->getComponentOrWarn<CoParticleEmitter>();
    auto* system = systemGo->getComponentOrWarn<CoParticleSystem>();
    std::vector<Component*> modifiers;
    for (auto& [name, component] : systemGo->m_components)
        if (name.rfind("particleMod", 0) == 0)
            modifiers.push_back(component.get());
    RenderManager* rm = renderManager();
    rm->m_projection = orthoMatrix(0, 1920, 1080, 0, -1, 1);

    Result r;
    for (int pass = -kWarmup; pass < kPasses; ++pass) {
        const bool measured = pass >= 0;
        g_counting = measured;
        double t0 = threadCpuMs();
        emitter->think(kDt);
        double t1 = threadCpuMs();
        system->think(kDt);
        double t2 = threadCpuMs();
        for (Component* m : modifiers) // element-name order, as their thinks run
            m->think(kDt);
        double t3 = threadCpuMs();
        system->draw();
        double t4 = threadCpuMs();
        g_counting = false;
        rm->flush();
        if (!measured)
            continue;
        r.emitterMs += t1 - t0;
        r.systemMs += t2 - t1;
        r.modifiersMs += t3 - t2;
        r.drawMs += t4 - t3;
        r.live += system->m_numLive;
    }
    r.emitterMs /= kPasses;
    r.systemMs /= kPasses;
    r.modifiersMs /= kPasses;
    r.drawMs /= kPasses;
    r.live /= kPasses;
    r.allocations = g_allocations.exchange(0);
    env->killAll();
    return r;
}

} // namespace

// The replacement pair hands memory to and from malloc; GCC, seeing free() behind a delete, would
// take the pair for mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n)
{
    if (g_counting)
        ++g_allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "hvEffectsBench.XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    std::string dir = mkdtemp(buf.data());
    std::string install = dir + "/bin/";
    std::filesystem::create_directories(install + "data/assets");
    std::filesystem::copy(HV_SOURCE_DIR "/assets/shaders", install + "data/assets/shaders");
    fs::initMounts(install, dir + "/save");
    writeSprite(install);
    const int sizes[] = {1000, 10000, 50000};
    for (int n : sizes)
        writeEffect(install, n);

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
    glEnable(GL_BLEND);

    std::printf("%7s %10s %10s %12s %9s %12s\n", "live", "emitter", "system", "modifiers", "draw", "allocations");
    for (int n : sizes) {
        Result r = run(n);
        std::printf("%7.0f %10.4f %10.4f %12.4f %9.4f %12ld\n", r.live, r.emitterMs, r.systemMs, r.modifiersMs,
                    r.drawMs, r.allocations);
    }
    g_config = nullptr;
    std::filesystem::remove_all(dir);
    return 0;
}
