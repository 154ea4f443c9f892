// A battle frame at fast forward in the game's shown window, as a player meets it: each level named
// (default 2-1 2-2 2-3) is entered over a fresh save with its starting ship, the go button's
// request starts the battle, the back-quote key is held, and after a warm-up the game's own frame
// (the frame step and the buffer swap) runs up to the given number of frames, or until the battle
// is over, at 60 frames a second: the loop's limiter is copied here so that its spin is not counted
// as the main thread's work. One row per level: frames a second, the main thread's CPU
// milliseconds per frame, the GL rasteriser threads' (Mesa's software rasteriser runs in threads
// named "llvmpipe-N"; 0 on other renderers), and the window's multisample count.
// Usage: [HV_LEVELS="2-1 2-2"] [HV_FRAMES=150] [HV_SHOT=dir] app_battle_frame_bench
//   HV_SHOT writes the frame after the measured ones of each level as dir/battle-<level>.png.
// Run under xvfb-run -s "-screen 0 1280x720x24" with LIBGL_ALWAYS_SOFTWARE=1 for the CI's renderer.
#include "app/MainLoop.h"
#include "base/Timer.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "flow/DirectorState.h"
#include "platform/Input.h"
#include "os/Window.h"
#include "platform/Window.h"

#include "support/ShippedGameTest.h"

#include <GL/glew.h>
#include <IL/il.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string envOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Nanoseconds a thread of this process spent on a CPU (the first field of its schedstat).
double threadCpuMs(const std::filesystem::path& task)
{
    std::ifstream in(task / "schedstat");
    unsigned long long ns = 0;
    in >> ns;
    return double(ns) * 1e-6;
}

std::string threadName(const std::filesystem::path& task)
{
    std::ifstream in(task / "comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// CPU milliseconds of the software rasteriser's threads so far.
double rasteriserCpuMs()
{
    double ms = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec))
        if (threadName(task.path()).rfind("llvmpipe", 0) == 0)
            ms += threadCpuMs(task.path());
    return ms;
}

double mainThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The frame drawn but not yet shown, as a PNG.
void writeShot(const std::string& path)
{
    int w = 0, h = 0;
    os::windowClientSize(w, h);
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The image library keeps the bottom row first, as GL reads it.
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    ilTexImage(ILuint(w), ILuint(h), 1, 4, IL_RGBA, IL_UNSIGNED_BYTE, pixels.data());
    std::vector<unsigned char> bytes(pixels.size() + 4096);
    const ILuint size = ilSaveL(IL_PNG, bytes.data(), ILuint(bytes.size()));
    ilDeleteImages(1, &image);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(size));
}

class BattleFrameBench : public ShippedGameTest {
protected:
    static void SetUpTestSuite() { startShippedGame(true); }

    static int levelIndex(const std::string& name)
    {
        auto& levels = CoLevelInfo::levels(g_currentEnv.get());
        for (size_t i = 0; i < levels.size(); ++i) {
            const std::string templ = levels[i]->templName();
            if (templ == name || (templ.size() > name.size() && templ.compare(templ.size() - name.size() - 1, std::string::npos, "/" + name) == 0))
                return int(i);
        }
        return -1;
    }

    // One frame as the game's loop runs it, with the loop's limiter at 60 frames a second; the
    // main thread's CPU milliseconds of its work. A shot path takes the frame before it is shown.
    static double frame(uint32_t& previousStart, const std::string& shot = {})
    {
        uint32_t now = elapsedMilliseconds();
        while (uint32_t(now - previousStart) < 16)
            now = elapsedMilliseconds();
        previousStart = now;
        const double t = mainThreadCpuMs();
        mainLoop().runFrame();
        if (!shot.empty())
            writeShot(shot);
        swapBuffers();
        return mainThreadCpuMs() - t;
    }
};

TEST_F(BattleFrameBench, BattleAtFastForward)
{
    const int framesWanted = std::atoi(envOr("HV_FRAMES", "150").c_str());
    const std::string shotDir = envOr("HV_SHOT", "");
    std::vector<std::string> levels;
    std::istringstream names(envOr("HV_LEVELS", "2-1 2-2 2-3"));
    for (std::string name; names >> name;)
        levels.push_back(name);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    std::printf("renderer: %s, %d samples\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), int(samples));
    std::printf("%-6s %7s %8s %12s %14s %6s\n", "level", "frames", "fps", "main ms/fr", "raster ms/fr", "over");
    // The bench keeps the time between frames itself: the loop's own limiter would spin inside the
    // measured frame.
    mainLoop().maxFrameRate = 1001;
    for (const std::string& level : levels) {
        const int index = levelIndex(level);
        ASSERT_GE(index, 0) << "no level " << level;
        g_skipIntro = true;
        // Entered as the level select enters a level whose cutscene was seen, the go button pressed
        // once the builder is at hand.
        ASSERT_NE(enterLevel(index), nullptr) << level;
        Env* env = g_currentEnv.get();
        uint32_t previousStart = elapsedMilliseconds();
        auto building = [env] {
            CoDirector* director = CoDirector::find(env);
            return director && director->m_state && director->m_state->name() == "build";
        };
        for (int i = 0; i < 600 && !building(); ++i)
            frame(previousStart);
        ASSERT_TRUE(building()) << level;
        CoDirector::changeState(env, "battleIntro");
        for (int i = 0; i < 600 && !CoDirector::isBattleRunning(env); ++i)
            frame(previousStart);
        ASSERT_TRUE(CoDirector::isBattleRunning(env)) << level;
        onKeyDown(kKeyBackquote);
        for (int i = 0; i < 30; ++i)
            frame(previousStart);

        int frames = 0;
        const double raster0 = rasteriserCpuMs();
        const int64_t wall0 = perfCounter();
        double mainMs = 0;
        CoLevelLogic* logic = CoLevelLogic::find(env);
        auto running = [&] { return CoDirector::isBattleRunning(env) && !(logic && logic->m_battleOver); };
        while (frames < framesWanted && running()) {
            mainMs += frame(previousStart);
            ++frames;
        }
        const double wallMs = perfCounterToMs(perfCounter() - wall0);
        const double rasterMs = rasteriserCpuMs() - raster0;
        if (!shotDir.empty())
            frame(previousStart, shotDir + "/battle-" + level + ".png");
        onKeyUp(kKeyBackquote);
        ASSERT_GT(frames, 0) << level;
        std::printf("%-6s %7d %8.1f %12.2f %14.2f %6s\n", level.c_str(), frames, frames * 1000.0 / wallMs,
                    mainMs / frames, rasterMs / frames, running() ? "no" : "yes");
        std::fflush(stdout);
    }
}

} // namespace
