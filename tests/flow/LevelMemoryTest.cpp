// Memory across level loads. The game loads a level for every screen, retry and trip through the
// level select for as long as it runs, so whatever a level made must go with it: fifty loads in
// one process along a player's route, each checked to have let go of the levels before it, and
// the memory in use compared between the tenth load and the last.
#include "support/DirectorPhases.h"
#include "support/ShippedGameTest.h"

#include "app/MainLoop.h"
#include "core/EnvDir.h"
#include "core/TemplDoc.h"
#include "flow/CoDirector.h"
#include "physical/SimulationPass.h"
#include "platform/Window.h"

#include <malloc.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes the program holds (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The bytes the program holds on its heap. Under the address sanitizer its allocator's own count:
// freed memory waits in quarantine there, so the resident size says little.
size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

size_t residentBytes()
{
#if !defined(__SANITIZE_ADDRESS__)
    // What the allocator keeps free but mapped is no memory the game holds.
    malloc_trim(0);
#endif
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
}

// Weak references to what one level made: its objects (those it started and those filed by name,
// with all their children), its templates and the template files they came from.
class LevelRefs {
public:
    LevelRefs(Env& env, std::string name) : m_name(std::move(name))
    {
        for (const StrongPtr<GameObject>& go : env.m_gos)
            addObject(go.get());
        addDir(env.m_rootDir.get());
        addTemplDir(env.m_rootTemplDir.get());
    }

    // What is still alive, as "name: n objects, n templates, n files (the first objects' templates)".
    std::string alive() const
    {
        size_t objects = 0, templs = 0, docs = 0;
        std::string some;
        for (const auto& go : m_objects)
            if (GameObject* g = go.get()) {
                if (++objects <= 5)
                    some += " " + (g->m_templ ? g->m_templ->m_name : std::string("?"));
            }
        for (const auto& t : m_templs)
            templs += t.get() != nullptr;
        for (const auto& d : m_docs)
            docs += d.get() != nullptr;
        if (objects + templs + docs == 0)
            return std::string();
        return m_name + ": " + std::to_string(objects) + " objects," + some + "; " + std::to_string(templs) +
               " templates; " + std::to_string(docs) + " files";
    }

private:
    void addObject(GameObject* go)
    {
        if (!go)
            return;
        m_objects.emplace_back(go);
        for (const StrongPtr<GameObject>& child : go->m_children)
            addObject(child.get());
    }
    void addDir(EnvDir* dir)
    {
        for (auto& [name, go] : dir->m_gosByName)
            addObject(go.get());
        for (auto& [name, sub] : dir->m_subdirs)
            addDir(sub.get());
    }
    void addTempl(GoTempl* templ)
    {
        m_templs.emplace_back(templ);
        for (const StrongPtr<GoTempl>& child : templ->m_children)
            addTempl(child.get());
    }
    void addTemplDir(TemplDir* dir)
    {
        for (auto& [name, templ] : dir->m_templs)
            addTempl(templ.get());
        for (const StrongPtr<GoTempl>& templ : dir->m_unnamed)
            addTempl(templ.get());
        for (const StrongPtr<TemplDoc>& doc : dir->m_docs)
            m_docs.emplace_back(doc.get());
        for (auto& [name, sub] : dir->m_subdirs)
            addTemplDir(sub.get());
    }

    std::string m_name;
    std::vector<WeakPtr<GameObject>> m_objects;
    std::vector<WeakPtr<GoTempl>> m_templs;
    std::vector<WeakPtr<TemplDoc>> m_docs;
};

class LevelMemoryTest : public ShippedGameTest {
protected:
    static void SetUpTestSuite()
    {
        s_tree = new MountedDevTreeCopy(HV_SOURCE_DIR);
        // The smallest window the game opens: what is drawn matters here, not how many pixels.
        StrongPtr<Config> config(new Config("/config/config.xml"));
        config->setInt("screenSize.x", 640);
        config->setInt("screenSize.y", 480);
        s_errors = new ErrorCapture;
        startGl({.dataBuild = true, .show = false});
        mainLoop().runFrame();
    }
    // A frame as the game's loop runs it: drawn and shown.
    static void frame()
    {
        mainLoop().runFrame();
        swapBuffers();
    }
    // The battle started and run for two seconds, drawn now and then.
    static void fightAWhile()
    {
        Env* env = g_currentEnv.get();
        DirectorPhases::setPhase(env, "battleIntro");
        DirectorPhases::setPhase(env, "battle");
        for (int pass = 1; pass <= 120; ++pass) {
            simulationPass(*env, 1.0f / 60);
            if (pass % 40 == 0)
                frame();
        }
    }
};

TEST_F(LevelMemoryTest, LevelLoadsLeaveNothingBehind)
{
    constexpr int kLoads = 50;
    // A player's route, round and round: the level select, the first level, the second level and
    // its battle, the first level again with its battle (a retry), the start screen.
    auto load = [&](int step) -> std::string {
        switch (step % 5) {
        case 0:
            game()->gotoLevelSelect(true);
            frame();
            return "level select";
        case 1:
            EXPECT_NE(enterLevel(0), nullptr);
            return "level 1";
        case 2:
            EXPECT_NE(enterLevel(1), nullptr);
            fightAWhile();
            return "level 2 with its battle";
        case 3:
            EXPECT_NE(enterLevel(0), nullptr);
            fightAWhile();
            return "level 1 again with its battle";
        default:
            game()->gotoStartScreen();
            frame();
            return "start screen";
        }
    };

    std::deque<LevelRefs> before;
    std::vector<std::string> keptBehind;
    std::vector<size_t> heap, resident;
    for (int i = 0; i < kLoads; ++i) {
        const std::string what = load(i);
        for (int f = 0; f < 3; ++f)
            frame();
        // The level before last: the player's progress keeps its object, and with it the level it
        // was made in, until another level asks for it (the start screen does not).
        if (before.size() == 2) {
            const std::string alive = before.front().alive();
            if (!alive.empty())
                keptBehind.push_back("at load " + std::to_string(i + 1) + ", " + alive);
            before.pop_front();
        }
        before.emplace_back(*g_currentEnv, "load " + std::to_string(i + 1) + " (" + what + ")");
        heap.push_back(heapInUse());
        resident.push_back(residentBytes());
    }
    EXPECT_TRUE(keptBehind.empty()) << joinLines(keptBehind);

    // The same place of the route, once everything the game loads once is loaded.
    const double mb = 1024.0 * 1024.0;
    const double heapGrowth = (double(heap[kLoads - 1]) - double(heap[9])) / mb;
    std::printf("From load 10 to load %d: heap %.1f MB to %.1f MB, resident %.1f MB to %.1f MB\n", kLoads,
                double(heap[9]) / mb, double(heap[kLoads - 1]) / mb, double(resident[9]) / mb,
                double(resident[kLoads - 1]) / mb);
    EXPECT_LT(heapGrowth, 4.0);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT((double(resident[kLoads - 1]) - double(resident[9])) / mb, 8.0);
#endif
}

} // namespace
