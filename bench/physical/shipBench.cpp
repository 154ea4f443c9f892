// A ship of 60 welded pieces (a 12 by 5 grid of 40 x 40 boxes, each welded to the base piece the
// way a ship's weld does) on 4 motor-driven wheels, driving along a static ground, in the two weld
// modes: mergeable pieces (one engine body) and weld joints (60 engine bodies, 59 joints). The
// level is loaded from templates as the game loads one; every pass is the think pass and one
// physics update at the default 100 iterations. Prints milliseconds per pass, the best of three
// runs of 600 passes after 60 passes of settling. Usage: ship_physics_bench [passes].

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/WoThinker.h"
#include "fs/fileSystem.h"
#include "physical/SimulationPass.h"
#include "physical/WoPhysical.h"
#include "phPhysics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Four templates, each referred to by level below as /templs/ship/<name>: the settings, a static
// ground of density 0, and the pieces and wheels. Pieces and wheels share filter group 5 and
// belong to shipPhysical, colliding with the ground and with each other.
const char* kTemplates = R"(<gos>
  <go name="settings"><woPhysicalSettings>
    <physicalBits><entry>groundPhysical</entry><entry>shipPhysical</entry></physicalBits>
    <filterGroupExcludeBits><entry>shipPhysical</entry></filterGroupExcludeBits>
  </woPhysicalSettings></go>
  <go name="ground">
    <placement/>
    <shapeSource><density>0</density><shape><convexPoly><vertices>
      <entry>-20000, -50</entry><entry>20000, -50</entry><entry>20000, 50</entry><entry>-20000, 50</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body>
      <collideBelong><entry>groundPhysical</entry></collideBelong>
      <collideWith><entry>shipPhysical</entry></collideWith>
    </body>
  </go>
  <go name="piece">
    <placement/>
    <shapeSource><density>2</density><shape><convexPoly><vertices>
      <entry>-20, -20</entry><entry>20, -20</entry><entry>20, 20</entry><entry>-20, 20</entry>
    </vertices></convexPoly></shape></shapeSource>
    <body>
      <filterGroup>5</filterGroup>
      <collideBelong><entry>shipPhysical</entry></collideBelong>
      <collideWith><entry>groundPhysical</entry><entry>shipPhysical</entry></collideWith>
    </body>
  </go>
  <go name="wheel">
    <placement/>
    <shapeSource><shape><circle><radius>30</radius></circle></shape></shapeSource>
    <body>
      <friction>1</friction>
      <filterGroup>5</filterGroup>
      <collideBelong><entry>shipPhysical</entry></collideBelong>
      <collideWith><entry>groundPhysical</entry><entry>shipPhysical</entry></collideWith>
    </body>
  </go>
</gos>)";

// Builds a placement whose transform translates to (x, y); std::to_string writes each coordinate
// with six decimals.
std::string translate(float x, float y)
{
    return "<placement><transform><translate>" + std::to_string(x) + ", " + std::to_string(y) +
           "</translate></transform></placement>";
}

// The level text: settings, ground at y 1000, then the 60 pieces, their welds, and the wheels with
// their axles. With merge, each piece's body is also marked mergeable.
std::string level(bool merge)
{
    std::string gos = "<gos><go name=\"settings\" templs=\"/templs/ship/settings\"/>";
    gos += "<go name=\"ground\" templs=\"/templs/ship/ground\">" + translate(0, 1000) + "</go>";
    const float left = 0, top = 700;
    // Piece i sits at column i % 12 and row i / 12, 40 units apart; for example, p49 is at column
    // 1, row 4, so (40, 860).
    for (int i = 0; i < 60; ++i) {
        float x = left + 40.0f * float(i % 12), y = top + 40.0f * float(i / 12);
        gos += "<go name=\"p" + std::to_string(i) + "\" templs=\"/templs/ship/piece\">" + translate(x, y) +
               (merge ? "<body><mergeable>true</mergeable></body>" : "") + "</go>";
    }
    // Welds every piece from p1 to p59 to p0 at the welded piece's own position, so p0 takes no
    // weld of its own and there are 59 joints.
    for (int i = 1; i < 60; ++i) {
        float x = left + 40.0f * float(i % 12), y = top + 40.0f * float(i / 12);
        gos += "<go name=\"w" + std::to_string(i) + "\">" + translate(x, y) + "<weldJoint><body0>p0</body0><body1>p" +
               std::to_string(i) + "</body1></weldJoint></go>";
    }
    // Wheels under the bottom row, pinned at their centres.
    int columns[4] = {0, 4, 7, 11};
    // Pieces 48 to 59 are the bottom row (row 4, y 860). A wheel centre at y 890 lies 30 below
    // that row's centres, and the wheel's radius is 30.
    for (int k = 0; k < 4; ++k) {
        int piece = 48 + columns[k];
        float x = left + 40.0f * float(columns[k]), y = top + 40.0f * 4 + 30;
        std::string n = std::to_string(k);
        gos += "<go name=\"wheel" + n + "\" templs=\"/templs/ship/wheel\">" + translate(x, y) + "</go>";
        // A motor-driven revolute joint pins each wheel to the bottom-row piece in its column.
        gos += "<go name=\"axle" + n + "\">" + translate(x, y) + "<revoluteJoint><body0>p" + std::to_string(piece) +
               "</body0><body1>wheel" + n +
               "</body1><enableMotor>true</enableMotor><maxMotorTorque>7200</maxMotorTorque><motorSpeed>6</motorSpeed>"
               "</revoluteJoint></go>";
    }
    return gos + "</gos>";
}

double runShip(const std::string& objects, bool merge, int passes, int* bodies, int* joints, float* travelled)
{
    // The temporary stream is destroyed, and so flushed and closed, at the end of this statement,
    // so the level file is complete before buildLevelEnv reads it.
    std::ofstream(objects + "/levels/ship/level.xml") << level(merge);
    StrongPtr<Env> env = buildLevelEnv(nullptr, "/levels/ship", {});
    const float dt = 1.0f / 60;
    auto pass = [&] { simulationPass(*env, dt); };
    // Sixty settling passes, left out of the timing; the body and joint counts are taken after
    // them.
    for (int i = 0; i < 60; ++i)
        pass();
    *bodies = env->woPhysical()->m_world->GetBodyCount();
    *joints = env->woPhysical()->m_world->GetJointCount();
    // p0's x before the timed passes; its change afterwards is the distance driven.
    float x0 = goPosition(env->findGo("/activeLevel/p0")).m[0];
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; ++i)
        pass();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // How far the ship drove, to show it was moving.
    *travelled = goPosition(env->findGo("/activeLevel/p0")).m[0] - x0;
    env->killAll();
    // The mean over all timed passes of one run; main keeps the lowest of three runs.
    return ms / passes;
}

} // namespace

int main(int argc, char** argv)
{
    // A missing argument gives 600 passes; zero, a negative number, or text that std::atoi reads
    // as 0 gives 1.
    int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
    std::string tmpl = (std::filesystem::temp_directory_path() / "hvshipbench.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place with a unique name and creates that directory.
    std::string dir = mkdtemp(tmpl.data());
    // The install root, with data/objects beneath it holding templs/game, templs/ship and
    // levels/ship, is what fs::initMounts is given here, together with a save directory.
    std::string install = dir + "/proj/bin/";
    std::string objects = install + "data/objects";
    std::filesystem::create_directories(objects + "/templs/game");
    std::filesystem::create_directories(objects + "/templs/ship");
    std::filesystem::create_directories(objects + "/levels/ship");
    std::ofstream(objects + "/templs/game/game.xml") << "<gos><go name=\"game\"/></gos>\n";
    std::ofstream(objects + "/templs/ship/ship.xml") << kTemplates;
    fs::initMounts(install, dir + "/save");

    // Merge mode runs first, then joint mode. The printed bodies, joints and distance come from
    // the last of the three runs, and the time is the best of the three.
    for (bool merge : {true, false}) {
        double best = 1e30;
        int bodies = 0, joints = 0;
        float travelled = 0;
        for (int run = 0; run < 3; ++run)
            best = std::min(best, runShip(objects, merge, passes, &bodies, &joints, &travelled));
        std::printf("%-10s ship: %2d engine bodies, %2d joints: %.3f ms per pass (%d iterations; drove %.0f units)\n",
                    merge ? "merge-mode" : "joint-mode", bodies, joints, best, WoPhysical::iterationCount(), travelled);
    }
    // Removes the whole temporary tree, save directory included.
    std::filesystem::remove_all(dir);
    return 0;
}
