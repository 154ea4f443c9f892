// Milliseconds per step of the engine's stock scenes at 10 and 100 iterations, with the contact
// update on its workers and without; the pyramid and rain scenes also run in Chipmunk2D at the
// same iteration counts, and the ratio engine / Chipmunk2D is printed (below 1 is faster).
//
// Every figure is the best of three runs. Usage: physics_bench [scale [name]], where scale (default
// 1) multiplies the steps of every scene and name, when given, runs only the scenes whose names
// contain it.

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

std::unique_ptr<ChipmunkScene> BuildChipmunk(const SceneDesc& desc, int iterations)
{
	auto scene = std::make_unique<ChipmunkScene>();
	scene->space = cpSpaceNew();
	cpSpaceSetIterations(scene->space, iterations);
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
#endif

struct Scene
{
	const char* name;
	std::function<std::unique_ptr<phWorld>(bool)> build;
	int steps;
	bool hasDesc;
	SceneDesc desc;
};
}

int main(int argc, char** argv)
{
	double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
	if (!(scale > 0.0))
	{
		scale = 1.0;
	}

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

#if HV_BENCH_CHIPMUNK
	// Its first space announces the library; get that out of the way of the table.
	cpSpaceFree(cpSpaceNew());
#endif
	std::printf("milliseconds per step (dt 1/60, no sleeping)\n");
	std::printf("%-30s %5s %10s %10s %11s %14s %14s\n", "scene", "iters", "threaded", "serial",
		"chipmunk2d", "threaded/cp", "serial/cp");
	const char* only = argc > 2 ? argv[2] : nullptr;
	const int repeats = 3;
	for (const Scene& scene : scenes)
	{
		if (only != nullptr && std::strstr(scene.name, only) == nullptr)
		{
			continue;
		}
		int steps = static_cast<int>(scene.steps * scale);
		if (steps < 1)
		{
			steps = 1;
		}
		for (int iterations : { 10, 100 })
		{
			// The best of a few alternating runs, so a busy machine disturbs the figures less.
			double threaded = 1e30, serial = 1e30, chipmunk = 1e30;
			for (int r = 0; r < repeats; ++r)
			{
				threaded = std::min(threaded, RunEngine(scene.build, true, iterations, steps));
				serial = std::min(serial, RunEngine(scene.build, false, iterations, steps));
#if HV_BENCH_CHIPMUNK
				if (scene.hasDesc)
				{
					chipmunk = std::min(chipmunk, RunChipmunk(scene.desc, iterations, steps));
				}
#endif
			}
			std::printf("%-30s %5d %10.3f %10.3f", scene.name, iterations, threaded, serial);
			if (scene.hasDesc && chipmunk < 1e30)
			{
				std::printf(" %11.3f %14.2f %14.2f", chipmunk, threaded / chipmunk, serial / chipmunk);
			}
			std::printf("\n");
			std::fflush(stdout);
		}
	}
	return 0;
}
