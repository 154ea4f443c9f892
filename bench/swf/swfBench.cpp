// The SWF work of a large file, written by our writer into a temporary install folder: about
// 1 MB of shapes with curves and several fill styles each, placed by nested sprites. Figures:
// milliseconds to tessellate every shape, to write the cache, and to load the file with a
// current cache (which takes every shape's triangles from it). Goal: the load with the cache at
// least 10 times faster than the tessellation. Run in a Release build.
#include "SwfWriter.h"
#include "base/ErrorReport.h"
#include "fs/fileSystem.h"
#include "swf/Swf.h"
#include "swf/SwfShape.h"
#include "swf/SwfSprite.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Processor time of the process in ms: on a shared machine the wall time of a step also holds
// the time others ran, the processor time only this program's work (page clearing included).
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// A blob: an outer ring of curves with a style on each side of an inner ring.
swfw::Shape blob(int seed)
{
    swfw::Shape s;
    for (int k = 0; k < 3; ++k)
        s.fills.push_back(swfw::FillStyle::solid({uint8_t(seed * 7 + k * 50), uint8_t(seed), uint8_t(k * 80), 255}));
    auto ring = [&](int r, int fill0, int fill1, int points) {
        s.records.push_back(swfw::ShapeRecord::styles(fill0, fill1));
        int px = r, py = 0;
        s.records.push_back(swfw::ShapeRecord::move(px, py));
        for (int i = 1; i <= points; ++i) {
            double a = 2 * M_PI * i / points, m = a - M_PI / points;
            double wob = 1.0 + 0.15 * std::sin(seed + i * 1.7);
            int cx = int(std::lround(r * wob * std::cos(m) / std::cos(M_PI / points)));
            int cy = int(std::lround(r * wob * std::sin(m) / std::cos(M_PI / points)));
            int x = i == points ? r : int(std::lround(r * std::cos(a)));
            int y = i == points ? 0 : int(std::lround(r * std::sin(a)));
            s.records.push_back(swfw::ShapeRecord::curve(cx - px, cy - py, x - cx, y - cy));
            px = x;
            py = y;
        }
    };
    ring(4000 + seed % 2000, 0, 1, 24);
    ring(1500, 2, 3, 12);
    s.bounds = {-8000, 8000, -8000, 8000};
    return s;
}

} // namespace

int main()
{
    setErrorReportHook([](const std::string&, const std::string& m) { std::fprintf(stderr, "report: %s\n", m.c_str()); });
    std::string root = (std::filesystem::temp_directory_path() / "hvswfbench").string();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "/bin/data/assets");
    fs::initMounts(root + "/bin/", root + "/save");

    swfw::Tags t;
    int shapes = 0;
    while (t.bytes().size() < 900 * 1024) {
        ++shapes;
        t.defineShape(32, shapes, blob(shapes));
    }
    // Sprites of 8 shapes each, and sprites placing those, three levels.
    int id = shapes;
    std::vector<int> level;
    for (int i = 1; i <= shapes; i += 8) {
        swfw::Tags inner;
        for (int k = 0; k < 8 && i + k <= shapes; ++k) {
            swfw::Place p;
            p.depth = k + 1;
            p.hasChar = true;
            p.charId = i + k;
            p.hasMatrix = true;
            p.matrix = swfw::Matrix::affine(0.5, 0.1, -0.1, 0.5, k * 300, 0);
            inner.placeObject2(p);
        }
        inner.showFrame();
        inner.end();
        t.defineSprite(++id, 1, inner);
        level.push_back(id);
    }
    for (int depth = 0; depth < 2; ++depth) {
        std::vector<int> next;
        for (size_t i = 0; i < level.size(); i += 8) {
            swfw::Tags inner;
            for (size_t k = 0; k < 8 && i + k < level.size(); ++k) {
                swfw::Place p;
                p.depth = int(k) + 1;
                p.hasChar = true;
                p.charId = level[i + k];
                inner.placeObject2(p);
            }
            inner.showFrame();
            inner.end();
            t.defineSprite(++id, 1, inner);
            next.push_back(id);
        }
        level = next;
    }
    t.showFrame();
    t.end();
    std::vector<uint8_t> file = swfw::swfFile(t);
    std::ofstream(root + "/bin/data/assets/big.swf", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    StrongPtr<Swf> swf(new Swf);
    swf->load("/big.swf");
    for (auto& c : swf->m_chars)
        if (c && c->isSprite()) {
            c->m_maxScale = 1.0f;
            c->propagateScale();
        }
    auto t0 = std::chrono::steady_clock::now();
    double c0 = cpuMs();
    size_t triangles = 0;
    for (auto& c : swf->m_chars)
        if (c && c->isShape()) {
            auto* shape = static_cast<SwfShape*>(c.get());
            Swf::tessellateShape(swf.get(), shape);
            shape->m_tessellated = true;
            shape->m_used = true;
            for (const auto& l : shape->m_indexLists)
                triangles += l.size() / 3;
        }
    double tessMs = msSince(t0), tessCpu = cpuMs() - c0;
    t0 = std::chrono::steady_clock::now();
    c0 = cpuMs();
    swf->writeCache();
    double writeMs = msSince(t0), writeCpu = cpuMs() - c0;
    t0 = std::chrono::steady_clock::now();
    c0 = cpuMs();
    StrongPtr<Swf> again(new Swf);
    again->load("/big.swf");
    double loadMs = msSince(t0), loadCpu = cpuMs() - c0;
    size_t cached = 0;
    for (auto& c : again->m_chars)
        if (c && c->isShape() && static_cast<SwfShape*>(c.get())->m_tessellated)
            ++cached;
    std::printf("file %zu bytes, %d shapes, %zu triangles\n", file.size(), shapes, triangles);
    std::printf("tessellate every shape: %.1f ms (cpu %.1f ms)\n", tessMs, tessCpu);
    std::printf("write the cache: %.1f ms (cpu %.1f ms, %lld bytes)\n", writeMs, writeCpu,
                (long long)std::filesystem::file_size(root + "/bin/data/swfCache/big.swf"));
    std::printf("load with the cache: %.1f ms (cpu %.1f ms, %zu shapes from it, stale %d)\n", loadMs, loadCpu, cached,
                int(again->m_cacheStale));
    std::printf("tessellation / cached load: %.1fx (cpu %.1fx)\n", tessMs / loadMs, tessCpu / loadCpu);
    std::filesystem::remove_all(root);
    return 0;
}
