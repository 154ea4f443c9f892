// Milliseconds per step of the engine's stock scenes at 10 and 100 iterations, with the contact
// update on its workers and without; the pyramid and rain scenes also run in Chipmunk2D at the
// same iteration counts, and the ratio engine / Chipmunk2D is printed (below 1 is faster).
//
// Then the same scenes with sleeping on, as the game runs them: the total time of 600 steps and the
// step after which every body sleeps, beside Chipmunk2D's with its sleeping on at the same time to
// sleep. Last, a battle as the game plays it: two ships of 64 welded blocks on the ground, each with
// 8 guns firing at the other, sleeping on, 100 iterations; it prints how many times faster than
// real time one core runs it and the 99th percentile of a pass.
//
// Between the two, where the serial step's time goes: milliseconds per step of each phase (broad
// phase, narrow phase, island search, solver set-up, velocity iterations, integration, position
// iterations, sleep tests, the rest), from the timers of the benchmark's own build of the engine.
//
// Every figure is the median of five runs (the runs of a row alternate between the engines), and
// the load average of the machine is printed first. Usage: physics_bench [scale [name [runs]]],
// where scale (default 1) multiplies the steps of every scene, name, when given and not "all", runs
// only the scenes whose names contain it, and runs (default 5) sets the runs per figure.

#include "Common/phStepPhases.h"
#include "phPhysics.h"
#include "support/phScenes.h"

#if HV_BENCH_CHIPMUNK
#include <chipmunk/chipmunk.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <cstring>
#include <vector>

namespace
{
using namespace phScenes;

typedef std::chrono::steady_clock Clock;

double Milliseconds(Clock::duration d)
{
	return std::chrono::duration<double, std::milli>(d).count();
}

// The median of some figures (the mean of the middle two of an even count).
double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	const size_t n = values.size();
	return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double RunEngine(const std::function<std::unique_ptr<phWorld>(bool)>& build, bool threaded,
	int iterations, int steps)
{
	auto world = build(threaded);
	auto start = Clock::now();
	for (int i = 0; i < steps; ++i)
	{
		world->Step(dt, iterations, iterations);
	}
	return Milliseconds(Clock::now() - start) / steps;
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

// Total milliseconds of the steps, and the step after which every body slept (0 when none did).
struct SleepFigures
{
	double total;
	int asleepAt;
};

// Milliseconds per step of each phase of the serial step.
std::vector<double> RunEnginePhases(const std::function<std::unique_ptr<phWorld>(bool)>& build, int iterations,
	int steps)
{
	auto world = build(false);
	phStepPhaseTimes times = {};
	phSetStepPhaseTimes(&times);
	for (int i = 0; i < steps; ++i)
	{
		world->Step(dt, iterations, iterations);
	}
	phSetStepPhaseTimes(nullptr);
	std::vector<double> ms;
	for (int p = 0; p < e_phaseCount; ++p)
	{
		ms.push_back(times.seconds[p] * 1000.0 / steps);
	}
	return ms;
}

SleepFigures RunEngineSleeping(const SceneDesc& desc, bool threaded, int iterations, int steps)
{
	auto world = BuildScene(desc, threaded, true);
	SleepFigures figures = { 0.0, 0 };
	for (int i = 0; i < steps; ++i)
	{
		auto start = Clock::now();
		world->Step(dt, iterations, iterations);
		figures.total += Milliseconds(Clock::now() - start);
		if (figures.asleepAt == 0 && AllAsleep(*world))
		{
			figures.asleepAt = i + 1;
		}
	}
	return figures;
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
		// As a user turns it on: the same time to sleep, the rest left as it comes.
		cpSpaceSetSleepTimeThreshold(scene->space, ph_timeToSleep);
	}
	cpSpaceSetGravity(scene->space, cpv(0.0, gravity));
	// The same allowed overlap as this engine's.
	cpSpaceSetCollisionSlop(scene->space, ph_linearSlop);

	// Its friction is the product of the two shapes', this engine's the geometric mean.
	const cpFloat shapeFriction = std::sqrt(static_cast<double>(friction));

	cpBody* staticBody = cpSpaceGetStaticBody(scene->space);
	for (const BodyDesc& b : desc.statics)
	{
		cpBB box = cpBBNew(b.x - b.hx, b.y - b.hy, b.x + b.hx, b.y + b.hy);
		cpShape* shape = cpSpaceAddShape(scene->space, cpBoxShapeNew2(staticBody, box, 0.0));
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

double RunChipmunk(const SceneDesc& desc, int iterations, int steps)
{
	auto scene = BuildChipmunk(desc, iterations);
	auto start = Clock::now();
	for (int i = 0; i < steps; ++i)
	{
		cpSpaceStep(scene->space, dt);
	}
	return Milliseconds(Clock::now() - start) / steps;
}

SleepFigures RunChipmunkSleeping(const SceneDesc& desc, int iterations, int steps)
{
	auto scene = BuildChipmunk(desc, iterations, true);
	SleepFigures figures = { 0.0, 0 };
	for (int i = 0; i < steps; ++i)
	{
		auto start = Clock::now();
		cpSpaceStep(scene->space, dt);
		figures.total += Milliseconds(Clock::now() - start);
		if (figures.asleepAt == 0 &&
			std::all_of(scene->bodies.begin(), scene->bodies.end(), [](cpBody* b) { return cpBodyIsSleeping(b) != 0; }))
		{
			figures.asleepAt = i + 1;
		}
	}
	return figures;
}
#endif

struct Scene
{
	const char* name;
	std::function<std::unique_ptr<phWorld>(bool)> build;
	int steps;
	bool hasDesc;
	SceneDesc desc;
};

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
}

int main(int argc, char** argv)
{
	double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
	if (!(scale > 0.0))
	{
		scale = 1.0;
	}
	const char* only = argc > 2 && std::strcmp(argv[2], "all") != 0 ? argv[2] : nullptr;
	const int runs = argc > 3 ? phMax(1, std::atoi(argv[3])) : 5;
	auto wanted = [only](const char* name) { return only == nullptr || std::strstr(name, only) != nullptr; };

	std::vector<Scene> scenes;
	for (int rows : { 20, 30 })
	{
		SceneDesc desc = PyramidDesc(rows);
		scenes.push_back({ rows == 20 ? "pyramid 20 rows" : "pyramid 30 rows",
			[desc](bool threaded) { return BuildScene(desc, threaded); }, 300, true, desc });
	}
	{
		SceneDesc desc = RainDesc(1000);
		scenes.push_back({ "rain of 1000", [desc](bool threaded) { return BuildScene(desc, threaded); }, 400, true, desc });
	}
	scenes.push_back({ "revolute chain of 100", [](bool threaded) { return BuildChain(threaded); }, 400, false, SceneDesc() });
	scenes.push_back({ "two ships of 60 welded boxes", [](bool threaded) { return BuildShips(threaded); }, 400, false, SceneDesc() });
	auto stepsOf = [scale](const Scene& scene) { return phMax(1, static_cast<int>(scene.steps * scale)); };

#if HV_BENCH_CHIPMUNK
	// Its first space announces the library; get that out of the way of the tables.
	cpSpaceFree(cpSpaceNew());
#endif
	PrintLoad();
	std::printf("every figure: the median of %d runs\n\n", runs);
	std::printf("milliseconds per step (dt 1/60, no sleeping)\n");
	std::printf("%-30s %5s %10s %10s %11s %12s %10s %12s\n", "scene", "iters", "threaded", "serial",
		"chipmunk2d", "threaded/cp", "serial/cp", "thr/serial");
	for (const Scene& scene : scenes)
	{
		if (!wanted(scene.name))
		{
			continue;
		}
		const int steps = stepsOf(scene);
		for (int iterations : { 10, 100 })
		{
			// Alternating runs, so that a change in the machine's load falls on all three alike.
			std::vector<double> threaded, serial, chipmunk;
			for (int r = 0; r < runs; ++r)
			{
				threaded.push_back(RunEngine(scene.build, true, iterations, steps));
				serial.push_back(RunEngine(scene.build, false, iterations, steps));
#if HV_BENCH_CHIPMUNK
				if (scene.hasDesc)
				{
					chipmunk.push_back(RunChipmunk(scene.desc, iterations, steps));
				}
#endif
			}
			const double t = Median(threaded), s = Median(serial);
			std::printf("%-30s %5d %10.3f %10.3f", scene.name, iterations, t, s);
			if (!chipmunk.empty())
			{
				const double c = Median(chipmunk);
				std::printf(" %11.3f %12.2f %10.2f", c, t / c, s / c);
			}
			else
			{
				std::printf(" %11s %12s %10s", "-", "-", "-");
			}
			std::printf(" %12.2f\n", t / s);
			std::fflush(stdout);
		}
	}

	static const char* const phaseNames[e_phaseCount] = { "broad", "narrow", "islands", "setup", "velocity",
		"integrate", "position", "sleep", "other" };
	std::printf("\nserial step by phase: milliseconds per step (no sleeping)\n");
	std::printf("%-30s %5s", "scene", "iters");
	for (const char* name : phaseNames)
	{
		std::printf(" %9s", name);
	}
	std::printf(" %9s\n", "sum");
	for (const Scene& scene : scenes)
	{
		if (!wanted(scene.name))
		{
			continue;
		}
		const int steps = stepsOf(scene);
		for (int iterations : { 10, 100 })
		{
			std::vector<std::vector<double>> phases(e_phaseCount);
			for (int r = 0; r < runs; ++r)
			{
				const std::vector<double> ms = RunEnginePhases(scene.build, iterations, steps);
				for (int p = 0; p < e_phaseCount; ++p)
				{
					phases[p].push_back(ms[p]);
				}
			}
			std::printf("%-30s %5d", scene.name, iterations);
			double sum = 0.0;
			for (int p = 0; p < e_phaseCount; ++p)
			{
				const double ms = Median(phases[p]);
				sum += ms;
				std::printf(" %9.4f", ms);
			}
			std::printf(" %9.4f\n", sum);
			std::fflush(stdout);
		}
	}

	const int sleepSteps = phMax(1, static_cast<int>(600 * scale));
	std::printf("\nsleeping on: total milliseconds of %d steps / step after which all bodies sleep (- never)\n", sleepSteps);
	std::printf("%-30s %5s %16s %16s %16s %12s %10s %12s\n", "scene", "iters", "threaded", "serial", "chipmunk2d",
		"threaded/cp", "serial/cp", "thr/serial");
	for (const Scene& scene : scenes)
	{
		if (!scene.hasDesc || !wanted(scene.name))
		{
			continue;
		}
		for (int iterations : { 10, 100 })
		{
			// The step at which all sleep is the same in every run; the times vary.
			std::vector<double> threaded, serial, chipmunk;
			int threadedAt = 0, serialAt = 0, chipmunkAt = 0;
			for (int r = 0; r < runs; ++r)
			{
				SleepFigures f = RunEngineSleeping(scene.desc, true, iterations, sleepSteps);
				threaded.push_back(f.total);
				threadedAt = f.asleepAt;
				f = RunEngineSleeping(scene.desc, false, iterations, sleepSteps);
				serial.push_back(f.total);
				serialAt = f.asleepAt;
#if HV_BENCH_CHIPMUNK
				f = RunChipmunkSleeping(scene.desc, iterations, sleepSteps);
				chipmunk.push_back(f.total);
				chipmunkAt = f.asleepAt;
#endif
			}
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
			const double t = Median(threaded), s = Median(serial);
			std::printf("%-30s %5d %16s %16s", scene.name, iterations, cell(t, threadedAt), cell(s, serialAt));
			if (!chipmunk.empty())
			{
				const double c = Median(chipmunk);
				std::printf(" %16s %12.2f %10.2f", cell(c, chipmunkAt), t / c, s / c);
			}
			else
			{
				std::printf(" %16s %12s %10s", "-", "-", "-");
			}
			std::printf(" %12.2f\n", t / s);
			std::fflush(stdout);
		}
	}

	if (wanted("battle"))
	{
		const int passes = phMax(1, static_cast<int>(1200 * scale));
		std::printf("\nbattle: two ships of 64 welded blocks with 8 guns each, sleeping on, 100 iterations, %d passes\n", passes);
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
