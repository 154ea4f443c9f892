// A cannon battle at scale: two ships of N pieces (a square grid, each piece welded to its four
// neighbours, the victory piece in the middle) with G cannons in a row welded on top, facing each
// other on flat ground, built from the game's own piece, cannon and charge templates. Every piece
// is too strong to fall, so every run fights its full time with both ships whole (a ship that
// loses the blocks under its guns loses its guns with them); the charges still fly, arm, blow and
// hurt. After a one-second battle intro the battle runs for the given simulated seconds (30 by
// default), pass by pass at 60 passes a second, once with the game's threaded physics and once
// serial. Prints simulated seconds per wall second and, per pass, mean and 99th-percentile
// milliseconds of the think and of the physics. A last pair of runs at N 64, G 8 keeps the
// blocks' own hit points, so the ships break apart, throw debris and the battle is decided; a
// pair after it welds mergeable pieces, which share one engine body instead of weld joints.
// Usage: weapons_bench [seconds] [N G ...]   (default: every N in 16 64 256 with every G in 2 8 32,
// then the two pairs above); N followed by "b" keeps the blocks' hit points, by "m" merges.
// Run it pinned to one core: taskset -c 0 weapons_bench

#include "base/Timer.h"
#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "flow/CoLevelLogic.h"
#include "os/Random.h"
#include "physical/PhysicalLevel.h"
#include "physical/SimulationPass.h"
#include "phPhysics.h"
#include "ship/CoPiece.h"
#include "support/DirectorPhases.h"
#include "support/SoundSpy.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string at(float x, float y)
{
    return "<placement><childOffset><translate>" + std::to_string(x) + ", " + std::to_string(y) +
           "</translate></childOffset></placement>";
}

// A ship template of n pieces and g cannons; its origin is the top left piece of the grid.
std::string shipTemplate(const std::string& name, int team, int n, int g, bool breakable, bool merged)
{
    const int side = int(std::lround(std::sqrt(double(n))));
    const std::string strong = std::string("<health><maxHp>100000000</maxHp></health>") +
                               (merged ? "<body><mergeable>true</mergeable></body>" : "");
    const std::string weak = merged ? "<body><mergeable>true</mergeable></body>" : "";
    std::string out = "<go name=\"" + name + "\" instance=\"false\"><placement/><ship/><gunManager/><teamOwned><teamId>" +
                      std::to_string(team) + "</teamId></teamOwned>";
    auto cell = [side](int c, int r) { return "p" + std::to_string(r * side + c); };
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const bool root = r == side / 2 && c == side / 2;
            out += "<go name=\"" + cell(c, r) + "\" templs=\"/templs/ship/pieces/" +
                   (root ? "base/root" : "blocks/normalBlock") + "\">" + at(40.0f * c, 40.0f * r) +
                   (root || !breakable ? strong : weak) + "</go>";
        }
    int welds = 0;
    auto weld = [&](const std::string& a, const std::string& b, float x, float y) {
        out += "<go name=\"w" + std::to_string(welds++) + "\" templs=\"/templs/ship/weld\">" + at(x, y) +
               "<weld><pieces><entry>parent." + a + "</entry><entry>parent." + b + "</entry></pieces></weld></go>";
    };
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            if (c + 1 < side)
                weld(cell(c, r), cell(c + 1, r), 40.0f * c + 20, 40.0f * r);
            if (r + 1 < side)
                weld(cell(c, r), cell(c, r + 1), 40.0f * c, 40.0f * r + 20);
        }
    // The row of cannons, centred over the grid; each welded to its left neighbour and to the
    // block below it when there is one.
    const int first = (side - g) / 2;
    for (int k = 0; k < g; ++k) {
        const int c = first + k;
        const std::string gun = "g" + std::to_string(k);
        out += "<go name=\"" + gun + "\" templs=\"/templs/ship/pieces/guns/cannon\">" + at(40.0f * c, -40) + strong +
               "</go>";
        if (k > 0)
            weld("g" + std::to_string(k - 1), gun, 40.0f * c - 20, -40);
        if (c >= 0 && c < side)
            weld(cell(c, 0), gun, 40.0f * c, -20);
    }
    return out + "</go>";
}

struct Figures {
    double simPerWall = 0;
    double thinkMean = 0, thinkP99 = 0, physicsMean = 0, physicsP99 = 0;
    int bodies = 0;
    int shots = 0;
    int blown = 0;
    bool decided = false;
};

double p99(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(std::ceil(0.99 * double(v.size()))) - 1)];
}

double mean(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

Figures battle(const std::filesystem::path& objects, int n, int g, bool threaded, bool breakable, bool merged,
               float seconds)
{
    DirectorPhases phases;
    SoundSpy sounds({"explosiveExplode", "cannonFire", "damageWeak", "pieceBreak", "killingBlow"});
    os::srand(1);
    PhysicalLevel level;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(objects / "templs"))
        if (entry.path().extension() == ".xml")
            level.putTemplates(std::filesystem::relative(entry.path(), objects).string(), readFile(entry.path()));
    level.putTemplates("templs/bench/ships.xml", "<gos>" + shipTemplate("player", 0, n, g, breakable, merged) +
                                                      shipTemplate("enemy", 1, n, g, breakable, merged) + "</gos>");
    const int side = int(std::lround(std::sqrt(double(n))));
    const float width = 40.0f * float(std::max(side, g));
    const float y = -40.0f * float(side - 1) - 21;
    level.load("<gos><go name=\"ground\" templs=\"/templs/level/ground\"><placement><transform><translate>0, -900"
               "</translate></transform></placement><shapeSource><density>0</density></shapeSource><body>"
               "<collideBelong><entry>groundPhysical</entry></collideBelong><collideWith><entry>shipPhysical</entry>"
               "<entry>bulletPhysical</entry></collideWith></body></go>"
               "<go name=\"logic\"><levelLogic/><debrisManager><maxDebris>40</maxDebris></debrisManager></go>"
               "<go name=\"camera\"><camera/></go><go name=\"director\"><director/></go>"
               "<go name=\"player\" templs=\"/templs/bench/player\"><placement><transform><translate>" +
               std::to_string(-width / 2 - 450) + ", " + std::to_string(y) +
               "</translate></transform></placement></go>"
               "<go name=\"enemy\" templs=\"/templs/bench/enemy\"><placement><transform><translate>" +
               std::to_string(width / 2 + 450) + ", " + std::to_string(y) +
               "</translate><xmirror/></transform></placement></go></gos>");
    if (!threaded)
        level.world()->SetMinWorkerContacts(INT_MAX);

    DirectorPhases::setPhase(level.env.get(), "battleIntro");
    level.run(60);
    DirectorPhases::setPhase(level.env.get(), "battle");

    const int passes = int(std::lround(seconds * 60));
    std::vector<double> think, physics;
    think.reserve(passes);
    physics.reserve(passes);
    int64_t wall = 0;
    for (int i = 0; i < passes; ++i) {
        SimulationTicks ticks;
        simulationPass(*level.env, 1.0f / 60, &ticks);
        think.push_back(perfCounterToMs(ticks.think));
        physics.push_back(perfCounterToMs(ticks.physics));
        wall += ticks.think + ticks.physics;
    }
    Figures f;
    f.simPerWall = double(seconds) * 1000.0 / perfCounterToMs(wall);
    f.thinkMean = mean(think);
    f.thinkP99 = p99(think);
    f.physicsMean = mean(physics);
    f.physicsP99 = p99(physics);
    f.bodies = level.world()->GetBodyCount();
    f.shots = sounds.count("cannonFire");
    for (const char* ship : {"player", "enemy"})
        for (const StrongPtr<GameObject>& child : level.go(ship)->m_children)
            if (auto* piece = componentOf<CoPiece>(child.get()))
                f.blown += child->isDestroyed() || !piece->m_attached;
    if (CoLevelLogic* logic = CoLevelLogic::find(level.env.get()))
        f.decided = logic->m_battleOver;
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    float seconds = argc > 1 ? float(std::atof(argv[1])) : 30.0f;
    if (!(seconds > 0))
        seconds = 30;
    struct Size {
        int n, g;
        bool breakable;
        bool merged;
    };
    std::vector<Size> sizes;
    for (int i = 2; i + 1 < argc; i += 2)
        sizes.push_back({std::max(1, std::atoi(argv[i])), std::max(1, std::atoi(argv[i + 1])),
                         std::strchr(argv[i], 'b') != nullptr, std::strchr(argv[i], 'm') != nullptr});
    if (sizes.empty()) {
        for (int n : {16, 64, 256})
            for (int g : {2, 8, 32})
                sizes.push_back({n, g, false, false});
        sizes.push_back({64, 8, true, false});
        sizes.push_back({64, 8, false, true});
    }
    const std::filesystem::path objects(HV_SOURCE_DIR "/objects");

    std::printf("%.0f simulated s of battle after a 1 s intro, 60 passes/s; ms per pass\n", double(seconds));
    std::printf("%4s %3s %-8s %9s %10s %10s %10s %10s %6s %6s %6s\n", "N", "G", "physics", "sim/wall", "think avg",
                "think p99", "phys avg", "phys p99", "bodies", "shots", "lost");
    for (const Size& size : sizes)
        for (bool threaded : {true, false}) {
            const int n = size.n, g = size.g;
            Figures f = battle(objects, n, g, threaded, size.breakable, size.merged, seconds);
            std::printf("%4d %3d %-8s %8.2fx %10.3f %10.3f %10.3f %10.3f %6d %6d %6d%s%s%s\n", n, g,
                        threaded ? "threaded" : "serial", f.simPerWall, f.thinkMean, f.thinkP99, f.physicsMean,
                        f.physicsP99, f.bodies, f.shots, f.blown, size.breakable ? " breakable" : "", size.merged ? " merged" : "",
                        f.decided ? " (decided)" : "");
            std::fflush(stdout);
        }
    return 0;
}
