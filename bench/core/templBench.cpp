// Reading templates and instantiating a level: a generated tree of 200 template files holding
// 2,000 templates (100 roots, 400 and 1,000 templates deriving from them, and a level of 500
// templates deriving from those: three levels of inheritance above every level object) in a
// temporary folder. Prints the milliseconds to open and read the whole tree, to instantiate the
// 500-object level over it, and to build the level as the game does (open, link, instantiate);
// each figure is the best of five runs.

#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/TemplDir.h"
#include "fs/fileSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

// Ten templates go in each file, so the 2,000 templates fill 200 files: 10 + 40 + 100 for the
// three template levels and 50 for the level.
constexpr int kPerFile = 10;

std::string fileName(const std::string& folder, int index)
{
    char buf[32];
    // The index is padded to three digits, so a folder of 100 templates gets f000.xml to f009.xml
    // and the 500-object level gets f000.xml to f049.xml.
    std::snprintf(buf, sizeof(buf), "/f%03d.xml", index);
    return folder + buf;
}

// Writes count templates named prefix0..prefixN-1 into files of ten below folder; each one
// inherits from parentOf(i) and carries body.
int writeTemplates(const std::string& objects, const std::string& folder, const std::string& prefix, int count,
                   const std::function<std::string(int)>& parentOf, const std::function<std::string(int)>& body)
{
    int files = 0;
    std::filesystem::create_directories(objects + folder);
    // Each step writes one file of up to kPerFile templates, and the min below cuts the last file
    // short when count is not a multiple of ten.
    for (int first = 0; first < count; first += kPerFile, ++files) {
        std::ofstream out(fileName(objects + folder, first / kPerFile));
        out << "<gos>\n";
        for (int i = first; i < std::min(count, first + kPerFile); ++i) {
            std::string parent = parentOf(i);
            // An empty parent leaves out the templs attribute, which is how the level-one roots
            // are written.
            out << "  <go name=\"" << prefix << i << "\"" << (parent.empty() ? "" : " templs=\"" + parent + "\"") << ">"
                << body(i) << "</go>\n";
        }
        out << "</gos>\n";
    }
    return files;
}

std::string makeTree(const std::string& objects)
{
    int files = 0;
    files += writeTemplates(
        objects, "/templs/l1", "root", 100, [](int) { return std::string(); },
        [](int i) {
            return "<placement><transform><translate>" + std::to_string(i) +
                   ", 0</translate><rotate>0.5</rotate></transform></placement>"
                   "<animator><speed>1.5</speed></animator>"
                   "<go name=\"part\"><placement><childOffset><translate>0, 10</translate></childOffset></placement></go>";
        });
    // Since (i + d * 100) % 100 is just i, midI in each of the four folders inherits rootI.
    for (int d = 0; d < 4; ++d)
        files += writeTemplates(
            objects, "/templs/l2/d" + std::to_string(d), "mid", 100,
            [d](int i) { return "/templs/l1/root" + std::to_string((i + d * 100) % 100); },
            [](int i) { return "<animator><defaultAnim>idle" + std::to_string(i % 7) + "</defaultAnim></animator>"; });
    // Leaves spread over the mids: for d = 2 and i = 3, leaf3 inherits /templs/l2/d1/mid23.
    for (int d = 0; d < 10; ++d)
        files += writeTemplates(
            objects, "/templs/l3/d" + std::to_string(d), "leaf", 100,
            [d](int i) { return "/templs/l2/d" + std::to_string((i + d) % 4) + "/mid" + std::to_string((i * 7 + d) % 100); },
            [](int i) {
                return "<placement><parallaxScale>0.25</parallaxScale></placement>"
                       "<go name=\"part\"><animator><speed>2</speed></animator></go>";
            });
    // Level object i inherits /templs/l3/d(i % 10)/leaf((i * 13) % 100), so obj12 inherits
    // /templs/l3/d2/leaf56.
    files += writeTemplates(
        objects, "/levels/bench", "obj", 500,
        [](int i) { return "/templs/l3/d" + std::to_string(i % 10) + "/leaf" + std::to_string((i * 13) % 100); },
        [](int i) {
            return "<placement><transform><translate>" + std::to_string(i * 3) + ", " + std::to_string(i % 40) +
                   "</translate></transform></placement>";
        });
    std::filesystem::create_directories(objects + "/templs/game");
    // The game template sits outside the counted 2,000, and the instantiate timing looks it up by
    // its path.
    std::ofstream(objects + "/templs/game/game.xml") << "<gos><go name=\"game\"><placement/></go></gos>\n";
    char buf[64];
    // The returned text reports the file total, which is 200 for the counts above.
    std::snprintf(buf, sizeof(buf), "%d files, 2000 templates", files);
    return buf;
}

// Reads this folder's templates first, then recurses into every subfolder, so the whole tree is
// read and not only what a level needs.
void loadAll(TemplDir* dir)
{
    dir->load();
    for (auto& [name, sub] : dir->m_subdirs)
        loadAll(sub.get());
}

double millisecondsOf(const std::function<void()>& f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main()
{
    // The component classes the generated templates name.
    (void)CoPlacement::MyDef::instance();
    (void)CoAnimator::MyDef::instance();

    std::string tmpl = (std::filesystem::temp_directory_path() / "hvtemplbench.XXXXXX").string();
    // mkdtemp fills in the XXXXXX of tmpl's own buffer, so tmpl and dir end up naming the same new
    // folder.
    std::string dir = mkdtemp(tmpl.data());
    std::string install = dir + "/proj/bin/";
    std::string objects = install + "data/objects";
    std::string what = makeTree(objects);
    // The tree is written to disk before the mounts are set up over install and the save folder.
    fs::initMounts(install, dir + "/save");

    // Each figure starts huge so that the first run's time becomes the minimum.
    double load = 1e30, instantiate = 1e30, level = 1e30;
    size_t objectCount = 0;
    for (int run = 0; run < 5; ++run) {
        // A new TemplDir each run makes every load read the files again instead of finding them
        // already in memory.
        StrongPtr<TemplDir> root(new TemplDir);
        load = std::min(load, millisecondsOf([&] {
            root->open("/objects/");
            loadAll(root.get());
        }));
        StrongPtr<Env> env(new Env(root));
        instantiate = std::min(instantiate, millisecondsOf([&] {
            env->m_rootDir->link("/activeLevel", "/levels/bench");
            env->findGo("/templs/game/game");
            env->getEnvDir("/activeLevel")->instantiateAll();
        }));
        // The object count is taken before killAll, while the level's objects, their children and
        // the game still exist.
        objectCount = env->m_gos.size();
        env->killAll();

        StrongPtr<Env> built;
        // This figure covers the whole path in one call, so it can be compared with the load and
        // instantiate figures above it.
        level = std::min(level, millisecondsOf([&] { built = buildLevelEnv(nullptr, "/levels/bench", {}); }));
        built->killAll();
    }
    std::printf("templates: %s, level of 500 templates (%zu objects with children and the game)\n", what.c_str(),
                objectCount);
    std::printf("open and read the whole tree: %.2f ms\n", load);
    std::printf("instantiate the level over it: %.2f ms\n", instantiate);
    std::printf("build the level as the game does (open, link, read what it needs, instantiate): %.2f ms\n", level);

    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing, so the exit status stays 0
    // once the results are printed.
    std::filesystem::remove_all(dir, ec);
    return 0;
}
