// The engine's stock scenes against Chipmunk2D (Debian's libchipmunk, the distribution's build with
// its runtime checks on), which runs the pyramid and rain scenes alongside as a yardstick.
//
// Every serial figure is the CPU time of the stepping thread (CLOCK_THREAD_CPUTIME_ID), so that time
// the thread spends waiting for a core under load does not count; the runs of a row alternate
// between the engines (and this engine's timed phases), so that a change in the machine's load falls
// on all alike; every figure is the median of the runs. The load average is printed above each table.
//
// 1. No sleeping, serial: milliseconds per step at 10 and 100 iterations, in two windows, while the
//    pile settles and once it has settled (the pyramids, chain and ships: steps 1-200 and 201-400;
//    the rain: steps 1-400 and 401-1000), and over the whole run; this engine / Chipmunk2D (below 1
//    is faster).
// 2. Where this engine's serial step goes, from the same rounds of runs: milliseconds per step of
//    each phase (broad phase, narrow phase, island search, solver set-up, velocity iterations,
//    integration, position iterations, sleep tests, the rest), from the timers of the benchmark's
//    own build of the engine; the timers measure wall time, which is scaled to the run's CPU time.
// 3. Equal quality: this engine at 10 iterations against Chipmunk2D at the fewest iterations that
//    leave its bodies no more drift than ours and bring them to rest no later (see Quality).
// 4. Sleeping on, as the game runs it: the CPU time of 600 steps and the step after which every body
//    sleeps, beside Chipmunk2D's with its sleeping on by the same rule (rest speed and time to sleep).
// 5. The contact update on the workers against the stepping thread: wall time per step, no sleeping.
// 6. A battle as the game plays it: two ships of 64 welded blocks on the ground, each with 8 guns
//    firing at the other, sleeping on, 100 iterations; how many times faster than real time one core
//    runs it and the 99th percentile of a pass.
// 7. Only when name is "sincos": the inline copy of the library's sine and cosine that the position
//    iterations use (Common/phSinCos.h), checked against the library on every float it covers (all
//    below 120 in size, in the form the library runs in this process).
//
// Usage: physics_bench [scale [name [runs]]], where scale (default 1) multiplies the steps of every
// scene, name, when given and not "all", runs only the scenes (and tables) whose names contain it,
// and runs (default 5) sets the runs per figure.

#include "Common/phSinCos.h"
#include "Common/phStepPhases.h"
#include "phPhysics.h"
#include "support/phScenes.h"

#if HV_BENCH_CHIPMUNK
#include <chipmunk/chipmunk.h>
#endif

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <bit>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace phScenes;

typedef std::chrono::steady_clock Clock;

double Milliseconds(Clock::duration d)
{
	return std::chrono::duration<double, std::milli>(d).count();
}

// The CPU time the calling thread has used so far.
double ThreadMilliseconds()
{
	timespec t;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The median of some figures (the mean of the middle two of an even count).
double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	const size_t n = values.size();
	return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void PrintLoad()
{
	double load[3] = { -1.0, -1.0, -1.0 };
	if (std::FILE* f = std::fopen("/proc/loadavg", "r"))
	{
		if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
		{
			load[0] = load[1] = load[2] = -1.0;
		}
		std::fclose(f);
	}
	std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

// ---- Scenes and windows ----

// A run of steps split at a boundary step: the pile settles up to it and has settled after it.
struct Windows
{
	int steps;
	int boundary;
};

// Milliseconds per step of each window, and of the whole run.
struct WindowTimes
{
	double settling, settled, whole;
};

// Steps a scene through both windows and times them in the thread's CPU time.
template <typename Step>
WindowTimes TimeWindows(const Windows& w, Step step)
{
	const double start = ThreadMilliseconds();
	for (int i = 0; i < w.boundary; ++i)
	{
		step();
	}
	const double middle = ThreadMilliseconds();
	for (int i = w.boundary; i < w.steps; ++i)
	{
		step();
	}
	const double end = ThreadMilliseconds();
	return { (middle - start) / w.boundary, (end - middle) / (w.steps - w.boundary), (end - start) / w.steps };
}

struct Scene
{
	const char* name;
	std::function<std::unique_ptr<phWorld>(bool)> build;
	Windows windows;
	// Only the pyramid and rain scenes are described for Chipmunk2D too.
	bool hasDesc;
	SceneDesc desc;
	// Whether the scene's bodies are placed where they should stay (a pyramid), or only dropped.
	bool placed;
};

// The scene's windows with every step count times scale; each window keeps at least one step.
Windows Scaled(const Windows& w, double scale)
{
	const int steps = phMax(2, static_cast<int>(w.steps * scale));
	const int boundary = phClamp(static_cast<int>(w.boundary * scale), 1, steps - 1);
	return { steps, boundary };
}

// ---- This engine ----

// The serial step's phases over a run, in milliseconds per step, scaled to the run's CPU time.
std::vector<double> RunEnginePhases(const Scene& scene, const Windows& w, int iterations)
{
	auto world = scene.build(false);
	phStepPhaseTimes times = {};
	phSetStepPhaseTimes(&times);
	const WindowTimes cpu = TimeWindows(w, [&]() { world->Step(dt, iterations, iterations); });
	phSetStepPhaseTimes(nullptr);
	double wall = 0.0;
	for (int p = 0; p < e_phaseCount; ++p)
	{
		wall += times.seconds[p];
	}
	std::vector<double> ms;
	for (int p = 0; p < e_phaseCount; ++p)
	{
		ms.push_back(wall > 0.0 ? cpu.whole * times.seconds[p] / wall : 0.0);
	}
	return ms;
}

bool AllAsleep(phWorld& world)
{
	for (phBody* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
	{
		if (b->GetType() != ph_staticBody && b->IsAwake())
		{
			return false;
		}
	}
	return true;
}

// Total CPU milliseconds of the steps, and the step after which every body slept (0 when none did).
struct SleepFigures
{
	double total;
	int asleepAt;
};

template <typename Step, typename Asleep>
SleepFigures RunSleeping(int steps, Step step, Asleep asleep)
{
	SleepFigures figures = { 0.0, 0 };
	for (int i = 0; i < steps; ++i)
	{
		const double start = ThreadMilliseconds();
		step();
		figures.total += ThreadMilliseconds() - start;
		if (figures.asleepAt == 0 && asleep())
		{
			figures.asleepAt = i + 1;
		}
	}
	return figures;
}

SleepFigures RunEngineSleeping(const SceneDesc& desc, int iterations, int steps)
{
	auto world = BuildScene(desc, false, true);
	return RunSleeping(steps, [&]() { world->Step(dt, iterations, iterations); }, [&]() { return AllAsleep(*world); });
}

// ---- Quality ----
//
// Two figures say how well a scene is solved, taken from a run without sleeping:
// - drift: for a placed scene (a pyramid), the mean distance of its bodies from where they were
//   placed at the end of the run; for a dropped one (the rain), the mean distance its bodies still
//   move over the second half of the run, as the pile creeps.
// - rest: the step after which every body stays within this engine's rest speeds (0.01 units per
//   second, 2 degrees per second) until the end of the run; none when the last step still moves.

struct Quality
{
	double drift;
	int rest;
};

bool Matches(const Quality& peer, const Quality& ours)
{
	return peer.rest > 0 && ours.rest > 0 && peer.drift <= ours.drift && peer.rest <= ours.rest;
}

// The dynamic bodies' positions, in the order of the scene's description.
typedef std::vector<phVec2> Positions;

double MeanDistance(const Positions& a, const Positions& b)
{
	double sum = 0.0;
	for (size_t i = 0; i < a.size(); ++i)
	{
		sum += std::hypot(static_cast<double>(a[i].x - b[i].x), static_cast<double>(a[i].y - b[i].y));
	}
	return a.empty() ? 0.0 : sum / static_cast<double>(a.size());
}

bool Resting(double vx, double vy, double w)
{
	const double v = ph_linearSleepTolerance;
	const double a = ph_angularSleepTolerance;
	return vx * vx + vy * vy <= v * v && w * w <= a * a;
}

// Runs a scene for its quality: step advances it one step, read gives the bodies' positions and
// says whether all of them rest.
template <typename Step, typename Read>
Quality MeasureQuality(const Scene& scene, int steps, Step step, Read read)
{
	Positions placed;
	for (const BodyDesc& b : scene.desc.bodies)
	{
		placed.push_back(phVec2(b.x, b.y));
	}
	Positions half, now;
	int lastMoving = 0;
	for (int i = 1; i <= steps; ++i)
	{
		step();
		if (!read(now))
		{
			lastMoving = i;
		}
		if (i == steps / 2)
		{
			half = now;
		}
	}
	const double drift = scene.placed ? MeanDistance(now, placed) : MeanDistance(now, half);
	return { drift, lastMoving < steps ? lastMoving + 1 : 0 };
}

Quality EngineQuality(const Scene& scene, int iterations, int steps)
{
	auto world = BuildScene(scene.desc, false);
	return MeasureQuality(scene, steps, [&]() { world->Step(dt, iterations, iterations); },
		[&](Positions& positions)
		{
			// The body list is newest first.
			positions.clear();
			bool resting = true;
			for (phBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext())
			{
				if (b->GetType() == ph_staticBody)
				{
					continue;
				}
				positions.push_back(b->GetPosition());
				resting = resting && Resting(b->GetLinearVelocity().x, b->GetLinearVelocity().y, b->GetAngularVelocity());
			}
			std::reverse(positions.begin(), positions.end());
			return resting;
		});
}

// ---- The battle ----

// Two ships of 8 x 8 welded blocks on the ground, 30 m apart; 8 blocks of each ship's facing side
// are guns that fire a small heavy round at the other ship, each gun every 30 steps, the guns of a
// ship in turn. Rounds last 3 s. One pass is one step at 100 iterations.
class Battle
{
public:
	explicit Battle(bool threaded)
		: m_world(MakeWorld(threaded, true))
	{
		MakeBody(*m_world, { false, 0.0f, -1.0f, 0.0f, 100.0f, 1.0f }, false);
		const int side = 8;
		const float32 block = 0.5f;
		for (int ship = 0; ship < 2; ++ship)
		{
			const float32 x0 = ship == 0 ? -15.0f - side * block : 15.0f;
			std::vector<phBody*> grid(side * side);
			for (int r = 0; r < side; ++r)
			{
				for (int c = 0; c < side; ++c)
				{
					grid[r * side + c] = MakeBody(*m_world,
						{ false, x0 + (c + 0.5f) * block, (r + 0.5f) * block + 0.01f, 0.0f, 0.5f * block, 0.5f * block }, true);
				}
			}
			for (int r = 0; r < side; ++r)
			{
				for (int c = 0; c < side; ++c)
				{
					phBody* b = grid[r * side + c];
					if (c + 1 < side)
					{
						phWeldJointDef wd;
						wd.Initialize(b, grid[r * side + c + 1], b->GetPosition() + phVec2(0.5f * block, 0.0f));
						m_world->CreateJoint(&wd);
					}
					if (r + 1 < side)
					{
						phWeldJointDef wd;
						wd.Initialize(b, grid[(r + 1) * side + c], b->GetPosition() + phVec2(0.0f, 0.5f * block));
						m_world->CreateJoint(&wd);
					}
				}
			}
			// The guns: the column facing the enemy.
			const int column = ship == 0 ? side - 1 : 0;
			for (int r = 0; r < side; ++r)
			{
				m_guns.push_back({ grid[r * side + column], ship == 0 ? 1.0f : -1.0f });
			}
		}
	}

	// One pass; returns its milliseconds.
	double Pass()
	{
		auto start = Clock::now();
		// Each ship fires one of its guns every few steps, so each gun fires every 30 steps.
		if (m_step % 4 == 0)
		{
			for (int ship = 0; ship < 2; ++ship)
			{
				Fire(m_guns[ship * 8 + (m_step / 4) % 8]);
			}
		}
		while (!m_rounds.empty() && m_rounds.front().second <= m_step)
		{
			m_world->DestroyBody(m_rounds.front().first);
			m_rounds.erase(m_rounds.begin());
		}
		m_world->Step(dt, 100, 100);
		++m_step;
		return Milliseconds(Clock::now() - start);
	}

private:
	struct Gun
	{
		phBody* body;
		float32 direction;
	};

	void Fire(const Gun& gun)
	{
		const phVec2 muzzle = gun.body->GetPosition() + phVec2(gun.direction * 0.5f, 0.05f);
		phBodyDef def;
		def.type = ph_dynamicBody;
		def.position = muzzle;
		def.linearVelocity.Set(gun.direction * 40.0f, 3.0f);
		phBody* round = m_world->CreateBody(&def);
		phCircleShape circle;
		circle.m_radius = 0.06f;
		phFixtureDef fd;
		fd.shape = &circle;
		fd.density = 20.0f;
		fd.friction = friction;
		round->CreateFixture(&fd);
		m_rounds.push_back({ round, m_step + 180 });
	}

	std::unique_ptr<phWorld> m_world;
	std::vector<Gun> m_guns;
	std::vector<std::pair<phBody*, int>> m_rounds;
	int m_step = 0;
};

// Real-time factor and 99th percentile of a pass over a battle of the given passes.
void RunBattle(bool threaded, int passes, double& realTime, double& p99)
{
	Battle battle(threaded);
	std::vector<double> times;
	times.reserve(static_cast<size_t>(passes));
	double total = 0.0;
	for (int i = 0; i < passes; ++i)
	{
		times.push_back(battle.Pass());
		total += times.back();
	}
	std::sort(times.begin(), times.end());
	p99 = times[static_cast<size_t>(0.99 * static_cast<double>(times.size() - 1))];
	realTime = passes * static_cast<double>(dt) * 1000.0 / total;
}

// ---- Chipmunk2D ----

#if HV_BENCH_CHIPMUNK
struct ChipmunkScene
{
	~ChipmunkScene()
	{
		for (cpShape* s : shapes)
		{
			cpSpaceRemoveShape(space, s);
			cpShapeFree(s);
		}
		for (cpBody* b : bodies)
		{
			cpSpaceRemoveBody(space, b);
			cpBodyFree(b);
		}
		cpSpaceFree(space);
	}

	cpSpace* space = nullptr;
	std::vector<cpShape*> shapes;
	std::vector<cpBody*> bodies;
};

std::unique_ptr<ChipmunkScene> BuildChipmunk(const SceneDesc& desc, int iterations, bool sleeping = false)
{
	auto scene = std::make_unique<ChipmunkScene>();
	scene->space = cpSpaceNew();
	cpSpaceSetIterations(scene->space, iterations);
	if (sleeping)
	{
		// This engine's rule: at rest below its rest speed, asleep after its time to sleep.
		cpSpaceSetSleepTimeThreshold(scene->space, ph_timeToSleep);
		cpSpaceSetIdleSpeedThreshold(scene->space, ph_linearSleepTolerance);
	}
	cpSpaceSetGravity(scene->space, cpv(0.0, gravity));
	// The same allowed overlap as this engine's.
	cpSpaceSetCollisionSlop(scene->space, ph_linearSlop);

	// Its friction is the product of the two shapes', this engine's the geometric mean.
	const cpFloat shapeFriction = std::sqrt(static_cast<double>(friction));

	// Every box, static ones included, has this engine's skin around it.
	cpBody* staticBody = cpSpaceGetStaticBody(scene->space);
	for (const BodyDesc& b : desc.statics)
	{
		cpBB box = cpBBNew(b.x - b.hx, b.y - b.hy, b.x + b.hx, b.y + b.hy);
		cpShape* shape = cpSpaceAddShape(scene->space, cpBoxShapeNew2(staticBody, box, ph_polygonRadius));
		cpShapeSetFriction(shape, shapeFriction);
		scene->shapes.push_back(shape);
	}
	for (const BodyDesc& b : desc.bodies)
	{
		cpFloat mass, moment;
		if (b.circle)
		{
			mass = M_PI * b.hx * b.hx;
			moment = cpMomentForCircle(mass, 0.0, b.hx, cpvzero);
		}
		else
		{
			mass = 4.0 * b.hx * b.hy;
			moment = cpMomentForBox(mass, 2.0 * b.hx, 2.0 * b.hy);
		}
		cpBody* body = cpSpaceAddBody(scene->space, cpBodyNew(mass, moment));
		cpBodySetPosition(body, cpv(b.x, b.y));
		cpBodySetAngle(body, b.angle);
		scene->bodies.push_back(body);
		cpShape* shape = b.circle
			? cpCircleShapeNew(body, b.hx, cpvzero)
			: cpBoxShapeNew(body, 2.0 * b.hx, 2.0 * b.hy, ph_polygonRadius);
		cpSpaceAddShape(scene->space, shape);
		cpShapeSetFriction(shape, shapeFriction);
		scene->shapes.push_back(shape);
	}
	return scene;
}

SleepFigures RunChipmunkSleeping(const SceneDesc& desc, int iterations, int steps)
{
	auto scene = BuildChipmunk(desc, iterations, true);
	return RunSleeping(steps, [&]() { cpSpaceStep(scene->space, dt); },
		[&]() { return std::all_of(scene->bodies.begin(), scene->bodies.end(), [](cpBody* b) { return cpBodyIsSleeping(b) != 0; }); });
}

Quality ChipmunkQuality(const Scene& scene, int iterations, int steps)
{
	auto peer = BuildChipmunk(scene.desc, iterations);
	return MeasureQuality(scene, steps, [&]() { cpSpaceStep(peer->space, dt); },
		[&](Positions& positions)
		{
			positions.clear();
			bool resting = true;
			for (cpBody* b : peer->bodies)
			{
				const cpVect p = cpBodyGetPosition(b);
				const cpVect v = cpBodyGetVelocity(b);
				positions.push_back(phVec2(static_cast<float32>(p.x), static_cast<float32>(p.y)));
				resting = resting && Resting(v.x, v.y, cpBodyGetAngularVelocity(b));
			}
			return resting;
		});
}
#endif

// ---- The copy of sine and cosine ----

// Compares the copy with the library (as phMat22::Set calls it) on every float below 120 in size, on
// a few threads; prints how many were checked and how many differ.
void CheckSinCos()
{
	const phSinCosForm form = phLibrarySinCosForm();
	std::printf("\n7. the copy of the library's sine and cosine: every float below 120 in size, form %s\n",
		form == e_sinCosFused ? "fused" : form == e_sinCosSeparate ? "separate" : "none (the library is called)");
	const uint32 end = std::bit_cast<uint32>(120.0f);
	const unsigned threadCount = phMax(1u, phMin(4u, std::thread::hardware_concurrency()));
	std::atomic<uint64_t> checked{ 0 }, differ{ 0 };
	std::vector<std::thread> threads;
	for (unsigned t = 0; t < threadCount; ++t)
	{
		threads.emplace_back([&, t]()
			{
				uint64_t c = 0, d = 0;
				for (uint32 bits = t; bits < end; bits += threadCount)
				{
					for (const uint32 sign : { 0u, 0x80000000u })
					{
						const float32 angle = std::bit_cast<float32>(bits | sign);
						float32 sin, cos;
						phSinCosCopied(angle, sin, cos);
						const phMat22 R(angle);
						++c;
						if (std::bit_cast<uint32>(sin) != std::bit_cast<uint32>(R.col1.y) ||
							std::bit_cast<uint32>(cos) != std::bit_cast<uint32>(R.col1.x))
						{
							if (d++ < 3)
							{
								std::printf("   differs at %a: copy %a %a, library %a %a\n", angle, sin, cos, R.col1.y,
									R.col1.x);
							}
						}
					}
				}
				checked += c;
				differ += d;
			});
	}
	for (std::thread& thread : threads)
	{
		thread.join();
	}
	std::printf("   %llu floats checked, %llu differ\n", static_cast<unsigned long long>(checked.load()),
		static_cast<unsigned long long>(differ.load()));
}

// Prints a window row of the main table: this engine, Chipmunk2D when it ran, and the ratio.
void PrintWindowRow(const char* scene, int iterations, const char* window, double ours, const std::vector<double>& peer)
{
	std::printf("%-30s %5d %-10s %9.3f", scene, iterations, window, ours);
	if (!peer.empty())
	{
		const double p = Median(peer);
		std::printf(" %9.3f %9.2f\n", p, ours / p);
	}
	else
	{
		std::printf(" %9s %9s\n", "-", "-");
	}
}

const char* WindowName(int from, int to)
{
	static char text[8][24];
	static int next = 0;
	char* t = text[next++ % 8];
	std::snprintf(t, 24, "%d-%d", from, to);
	return t;
}
}

int main(int argc, char** argv)
{
	double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
	if (!(scale > 0.0))
	{
		scale = 1.0;
	}
	const char* only = argc > 2 && std::strcmp(argv[2], "all") != 0 ? argv[2] : nullptr;
	if (only != nullptr && std::strcmp(only, "sincos") == 0)
	{
		CheckSinCos();
		return 0;
	}
	const int runs = argc > 3 ? phMax(1, std::atoi(argv[3])) : 5;
	auto wanted = [only](const char* name) { return only == nullptr || std::strstr(name, only) != nullptr; };

	// A pyramid at 10 iterations has settled by step 200, the rain by step 400: the first window is
	// as long as the others' whole runs used to be.
	std::vector<Scene> scenes;
	for (int rows : { 20, 30 })
	{
		SceneDesc desc = PyramidDesc(rows);
		scenes.push_back({ rows == 20 ? "pyramid 20 rows" : "pyramid 30 rows",
			[desc](bool threaded) { return BuildScene(desc, threaded); }, { 400, 200 }, true, desc, true });
	}
	{
		SceneDesc desc = RainDesc(1000);
		scenes.push_back({ "rain of 1000", [desc](bool threaded) { return BuildScene(desc, threaded); }, { 1000, 400 }, true,
			desc, false });
	}
	scenes.push_back({ "revolute chain of 100", [](bool threaded) { return BuildChain(threaded); }, { 400, 200 }, false,
		SceneDesc(), false });
	scenes.push_back({ "two ships of 60 welded boxes", [](bool threaded) { return BuildShips(threaded); }, { 400, 200 },
		false, SceneDesc(), false });

#if HV_BENCH_CHIPMUNK
	// Its first space announces the library; get that out of the way of the tables.
	cpSpaceFree(cpSpaceNew());
	const char* peerNote = "Chipmunk2D: Debian's libchipmunk, the distribution's build with its runtime checks on";
#else
	const char* peerNote = "Chipmunk2D: not found at build time";
#endif
	static const char* const phaseNames[e_phaseCount] = { "broad", "narrow", "islands", "setup", "velocity",
		"integrate", "position", "sleep", "other" };

	// ---- 1 and 2: no sleeping, serial, by window; and by phase ----
	struct PhaseRow
	{
		const char* scene;
		int iterations;
		std::vector<double> phases;
		double whole;
	};
	std::vector<PhaseRow> phaseRows;
	std::printf("1. no sleeping, serial: milliseconds of the stepping thread's CPU time per step, median of %d runs\n",
		runs);
	std::printf("   (%s)\n", peerNote);
	PrintLoad();
	std::printf("%-30s %5s %-10s %9s %9s %9s\n", "scene", "iters", "steps", "ours", "chipmunk", "ours/cp");
	for (const Scene& scene : scenes)
	{
		if (!wanted(scene.name))
		{
			continue;
		}
		const Windows w = Scaled(scene.windows, scale);
		for (int iterations : { 10, 100 })
		{
			std::vector<double> settling, settled, whole;
			std::vector<double> peerSettling, peerSettled, peerWhole;
			std::vector<std::vector<double>> phases(e_phaseCount);
			for (int r = 0; r < runs; ++r)
			{
				{
					auto world = scene.build(false);
					const WindowTimes t = TimeWindows(w, [&]() { world->Step(dt, iterations, iterations); });
					settling.push_back(t.settling);
					settled.push_back(t.settled);
					whole.push_back(t.whole);
				}
#if HV_BENCH_CHIPMUNK
				if (scene.hasDesc)
				{
					auto peer = BuildChipmunk(scene.desc, iterations);
					const WindowTimes t = TimeWindows(w, [&]() { cpSpaceStep(peer->space, dt); });
					peerSettling.push_back(t.settling);
					peerSettled.push_back(t.settled);
					peerWhole.push_back(t.whole);
				}
#endif
				const std::vector<double> ms = RunEnginePhases(scene, w, iterations);
				for (int p = 0; p < e_phaseCount; ++p)
				{
					phases[p].push_back(ms[p]);
				}
			}
			PrintWindowRow(scene.name, iterations, WindowName(1, w.boundary), Median(settling), peerSettling);
			PrintWindowRow("", iterations, WindowName(w.boundary + 1, w.steps), Median(settled), peerSettled);
			PrintWindowRow("", iterations, "all", Median(whole), peerWhole);
			std::fflush(stdout);

			PhaseRow row = { scene.name, iterations, {}, Median(whole) };
			for (int p = 0; p < e_phaseCount; ++p)
			{
				row.phases.push_back(Median(phases[p]));
			}
			phaseRows.push_back(row);
		}
	}

	std::printf("\n2. the serial step by phase, all steps: milliseconds per step of CPU time (phase timers' wall time\n"
				"   scaled to each run's CPU time), median of the %d runs interleaved with table 1; \"whole\" is table 1's\n",
		runs);
	PrintLoad();
	std::printf("%-30s %5s", "scene", "iters");
	for (const char* name : phaseNames)
	{
		std::printf(" %9s", name);
	}
	std::printf(" %9s %9s\n", "sum", "whole");
	for (const PhaseRow& row : phaseRows)
	{
		std::printf("%-30s %5d", row.scene, row.iterations);
		double sum = 0.0;
		for (double ms : row.phases)
		{
			sum += ms;
			std::printf(" %9.4f", ms);
		}
		std::printf(" %9.4f %9.4f\n", sum, row.whole);
	}
	std::fflush(stdout);

#if HV_BENCH_CHIPMUNK
	// ---- 3: equal quality ----
	std::printf("\n3. equal quality, no sleeping: this engine at 10 iterations against Chipmunk2D at the fewest\n"
				"   iterations (searched upwards from 10, one run each) whose drift is no larger and whose rest is no\n"
				"   later. drift: a pyramid's mean distance of its boxes from where they were placed, at the end; the\n"
				"   rain's mean distance its bodies move over the second half of the run. rest: the step after which\n"
				"   every body stays below 0.01 units/s and 2 degrees/s to the end. Time: ms of CPU time per step over\n"
				"   the same run, median of %d runs, alternating. (%s)\n",
		runs, peerNote);
	PrintLoad();
	std::printf("%-30s %6s %9s %6s %9s %6s %9s %6s %9s %9s\n", "scene", "steps", "drift", "rest", "ms", "cp it",
		"cp drift", "cp rest", "cp ms", "ours/cp");
	for (const Scene& scene : scenes)
	{
		if (!scene.hasDesc || !wanted(scene.name))
		{
			continue;
		}
		// Long enough for both engines to come to rest.
		const int steps = phMax(2, static_cast<int>(scale * (scene.placed ? 600 : 1200)));
		const Quality ours = EngineQuality(scene, 10, steps);
		int peerIterations = 0;
		Quality peer = { 0.0, 0 };
		for (int n = 10; n <= 60 && ours.rest > 0; ++n)
		{
			peer = ChipmunkQuality(scene, n, steps);
			if (Matches(peer, ours))
			{
				peerIterations = n;
				break;
			}
		}
		std::printf("%-30s %6d %9.5f %6d", scene.name, steps, ours.drift, ours.rest);
		if (peerIterations == 0)
		{
			std::printf(" %9s %6s   (no count up to 60 matches)\n", "-", "-");
			continue;
		}
		std::vector<double> oursMs, peerMs;
		const Windows w = { steps, steps / 2 };
		for (int r = 0; r < runs; ++r)
		{
			auto world = scene.build(false);
			oursMs.push_back(TimeWindows(w, [&]() { world->Step(dt, 10, 10); }).whole);
			auto cp = BuildChipmunk(scene.desc, peerIterations);
			peerMs.push_back(TimeWindows(w, [&]() { cpSpaceStep(cp->space, dt); }).whole);
		}
		const double o = Median(oursMs), p = Median(peerMs);
		std::printf(" %9.4f %6d %9.5f %6d %9.4f %9.2f\n", o, peerIterations, peer.drift, peer.rest, p, o / p);
		std::fflush(stdout);
	}
#endif

	// ---- 4: sleeping on ----
	const int sleepSteps = phMax(1, static_cast<int>(600 * scale));
	std::printf("\n4. sleeping on, serial: ms of CPU time of %d steps / the step after which all bodies sleep (- never);\n"
				"   Chipmunk2D sleeps by this engine's rule: rest speed 0.01, time to sleep 0.5 s. Median of %d runs.\n",
		sleepSteps, runs);
	PrintLoad();
	std::printf("%-30s %5s %16s %16s %9s\n", "scene", "iters", "ours", "chipmunk", "ours/cp");
	auto cell = [](double total, int asleepAt)
	{
		static char text[4][32];
		static int next = 0;
		char* t = text[next++ % 4];
		if (asleepAt > 0)
		{
			std::snprintf(t, 32, "%9.1f /%4d", total, asleepAt);
		}
		else
		{
			std::snprintf(t, 32, "%9.1f /   -", total);
		}
		return t;
	};
	for (const Scene& scene : scenes)
	{
		if (!scene.hasDesc || !wanted(scene.name))
		{
			continue;
		}
		for (int iterations : { 10, 100 })
		{
			// The step at which all sleep is the same in every run; the times vary.
			std::vector<double> ours, peer;
			int oursAt = 0, peerAt = 0;
			for (int r = 0; r < runs; ++r)
			{
				SleepFigures f = RunEngineSleeping(scene.desc, iterations, sleepSteps);
				ours.push_back(f.total);
				oursAt = f.asleepAt;
#if HV_BENCH_CHIPMUNK
				f = RunChipmunkSleeping(scene.desc, iterations, sleepSteps);
				peer.push_back(f.total);
				peerAt = f.asleepAt;
#endif
			}
			const double o = Median(ours);
			std::printf("%-30s %5d %16s", scene.name, iterations, cell(o, oursAt));
			if (!peer.empty())
			{
				const double p = Median(peer);
				std::printf(" %16s %9.2f\n", cell(p, peerAt), o / p);
			}
			else
			{
				std::printf(" %16s %9s\n", "-", "-");
			}
			std::fflush(stdout);
		}
	}

	// ---- 5: the contact update on the workers ----
	if (wanted("threaded"))
	{
		std::printf("\n5. the contact update on its workers against the stepping thread, no sleeping: wall-clock ms per\n"
					"   step (the workers' time counts), all steps, median of %d runs, alternating\n",
			runs);
		PrintLoad();
		std::printf("%-30s %5s %10s %10s %11s\n", "scene", "iters", "threaded", "serial", "thr/serial");
		for (const Scene& scene : scenes)
		{
			const Windows w = Scaled(scene.windows, scale);
			for (int iterations : { 10, 100 })
			{
				std::vector<double> threaded, serial;
				for (int r = 0; r < runs; ++r)
				{
					for (bool onWorkers : { true, false })
					{
						auto world = scene.build(onWorkers);
						const auto start = Clock::now();
						for (int i = 0; i < w.steps; ++i)
						{
							world->Step(dt, iterations, iterations);
						}
						(onWorkers ? threaded : serial).push_back(Milliseconds(Clock::now() - start) / w.steps);
					}
				}
				const double t = Median(threaded), s = Median(serial);
				std::printf("%-30s %5d %10.3f %10.3f %11.2f\n", scene.name, iterations, t, s, t / s);
				std::fflush(stdout);
			}
		}
	}

	// ---- 6: the battle ----
	if (wanted("battle"))
	{
		const int passes = phMax(1, static_cast<int>(1200 * scale));
		std::printf("\n6. battle: two ships of 64 welded blocks with 8 guns each, sleeping on, 100 iterations, %d passes;\n"
					"   wall clock, median of %d runs\n",
			passes, runs);
		PrintLoad();
		std::printf("%-10s %16s %14s\n", "", "x real time", "p99 pass ms");
		for (bool threaded : { true, false })
		{
			std::vector<double> realTimes, p99s;
			for (int r = 0; r < runs; ++r)
			{
				double rt = 0.0, p = 0.0;
				RunBattle(threaded, passes, rt, p);
				realTimes.push_back(rt);
				p99s.push_back(p);
			}
			std::printf("%-10s %16.1f %14.3f\n", threaded ? "threaded" : "serial", Median(realTimes), Median(p99s));
			std::fflush(stdout);
		}
	}
	return 0;
}
