// Milliseconds per step of the engine's stock scenes at 10 and 100 iterations, with the contact
// update on its workers and without; the pyramid and rain scenes also run in Chipmunk2D at the
// same iteration counts, and the ratio engine / Chipmunk2D is printed (below 1 is faster).
//
// Every figure is the best of three runs. Usage: physics_bench [scale [name]], where scale (default
// 1) multiplies the steps of every scene and name, when given, runs only the scenes whose names
// contain it.

#include "phPhysics.h"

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
#include <random>
#include <cstring>
#include <vector>

namespace
{
const float32 dt = 1.0f / 60.0f;
const float32 gravity = -10.0f;
const float32 friction = 0.6f;

typedef std::chrono::steady_clock Clock;

double Milliseconds(Clock::duration d)
{
	return std::chrono::duration<double, std::milli>(d).count();
}

// One scene as both engines see it: boxes and circles placed by the same description.
struct BodyDesc
{
	bool circle;
	float32 x, y, angle;
	float32 hx, hy; // a circle's radius is hx
};

struct SceneDesc
{
	// Static boxes (centre and half-widths).
	std::vector<BodyDesc> statics;
	std::vector<BodyDesc> bodies;
};

// Rows of boxes in a pyramid; rows resting skin on skin, neighbours an eighth of a box apart.
SceneDesc PyramidDesc(int rows)
{
	SceneDesc desc;
	desc.statics.push_back({ false, 0.0f, -1.0f, 0.0f, 60.0f, 1.0f });
	const float32 restGap = 2.0f * ph_polygonRadius - ph_linearSlop;
	for (int row = 0; row < rows; ++row)
	{
		int count = rows - row;
		float32 y = 0.5f + restGap + static_cast<float32>(row) * (1.0f + restGap);
		float32 x0 = -0.5f * 1.125f * static_cast<float32>(count - 1);
		for (int i = 0; i < count; ++i)
		{
			desc.bodies.push_back({ false, x0 + 1.125f * static_cast<float32>(i), y, 0.0f, 0.5f, 0.5f });
		}
	}
	return desc;
}

// Mixed circles and boxes dropped into a container from a fixed seed.
SceneDesc RainDesc(int count)
{
	SceneDesc desc;
	const float32 width = 20.0f;
	desc.statics.push_back({ false, 0.0f, -1.0f, 0.0f, width + 2.0f, 1.0f });
	desc.statics.push_back({ false, -width - 1.0f, 30.0f, 0.0f, 1.0f, 31.0f });
	desc.statics.push_back({ false, width + 1.0f, 30.0f, 0.0f, 1.0f, 31.0f });

	std::mt19937 rng(20241213u);
	std::uniform_real_distribution<float32> x(-width + 1.0f, width - 1.0f);
	std::uniform_real_distribution<float32> size(0.25f, 0.45f);
	std::uniform_real_distribution<float32> angle(-3.0f, 3.0f);
	for (int i = 0; i < count; ++i)
	{
		float32 s = size(rng);
		float32 px = x(rng);
		float32 py = 2.0f + 1.0f * static_cast<float32>(i / 20);
		if (i % 2 == 0)
		{
			desc.bodies.push_back({ true, px, py, 0.0f, s, s });
		}
		else
		{
			desc.bodies.push_back({ false, px, py, angle(rng), s, 0.7f * s });
		}
	}
	return desc;
}

// ---- This engine ----

phBody* MakeBody(phWorld& world, const BodyDesc& b, bool dynamic)
{
	phBodyDef def;
	def.type = dynamic ? ph_dynamicBody : ph_staticBody;
	def.position.Set(b.x, b.y);
	def.angle = b.angle;
	phBody* body = world.CreateBody(&def);

	phFixtureDef fd;
	fd.density = dynamic ? 1.0f : 0.0f;
	fd.friction = friction;
	phCircleShape circle;
	phPolygonShape box;
	if (b.circle)
	{
		circle.m_radius = b.hx;
		circle.m_p.SetZero();
		fd.shape = &circle;
	}
	else
	{
		phVec2 v[4] = { phVec2(-b.hx, -b.hy), phVec2(b.hx, -b.hy), phVec2(b.hx, b.hy), phVec2(-b.hx, b.hy) };
		box.Set(v, 4);
		fd.shape = &box;
	}
	body->CreateFixture(&fd);
	return body;
}

std::unique_ptr<phWorld> MakeWorld(bool threaded)
{
	// No sleeping, so every step of every scene costs the same work in both engines.
	auto world = std::make_unique<phWorld>(phVec2(0.0f, gravity), false, threaded);
	world->m_physicalBits = 0xFFFFFFFFu;
	return world;
}

std::unique_ptr<phWorld> BuildScene(const SceneDesc& desc, bool threaded)
{
	auto world = MakeWorld(threaded);
	for (const BodyDesc& b : desc.statics)
	{
		MakeBody(*world, b, false);
	}
	for (const BodyDesc& b : desc.bodies)
	{
		MakeBody(*world, b, true);
	}
	return world;
}

std::unique_ptr<phWorld> BuildChain(bool threaded)
{
	auto world = MakeWorld(threaded);
	phBody* ground = MakeBody(*world, { false, 0.0f, -1.0f, 0.0f, 60.0f, 1.0f }, false);
	const int links = 100;
	const float32 y = 60.0f;
	phBody* previous = ground;
	for (int i = 0; i < links; ++i)
	{
		phBody* link = MakeBody(*world, { false, 0.5f + static_cast<float32>(i), y, 0.0f, 0.5f, 0.125f }, true);
		phRevoluteJointDef jd;
		jd.Initialize(previous, link, phVec2(static_cast<float32>(i), y));
		world->CreateJoint(&jd);
		previous = link;
	}
	return world;
}

// Two ships of 60 boxes each (a 12 x 5 grid), every box welded to its right and upper
// neighbours, driven into each other above the ground.
std::unique_ptr<phWorld> BuildShips(bool threaded)
{
	auto world = MakeWorld(threaded);
	MakeBody(*world, { false, 0.0f, -1.0f, 0.0f, 60.0f, 1.0f }, false);
	const int columns = 12, rows = 5;
	for (int ship = 0; ship < 2; ++ship)
	{
		float32 x0 = ship == 0 ? -14.0f : 2.0f;
		float32 speed = ship == 0 ? 4.0f : -4.0f;
		std::vector<phBody*> grid(columns * rows);
		for (int r = 0; r < rows; ++r)
		{
			for (int c = 0; c < columns; ++c)
			{
				phBody* b = MakeBody(*world, { false, x0 + static_cast<float32>(c), 3.0f + 0.5f * static_cast<float32>(r), 0.0f, 0.5f, 0.25f }, true);
				b->SetLinearVelocity(phVec2(speed, 0.0f));
				grid[r * columns + c] = b;
			}
		}
		for (int r = 0; r < rows; ++r)
		{
			for (int c = 0; c < columns; ++c)
			{
				phBody* b = grid[r * columns + c];
				if (c + 1 < columns)
				{
					phWeldJointDef wd;
					wd.Initialize(b, grid[r * columns + c + 1], b->GetPosition() + phVec2(0.5f, 0.0f));
					world->CreateJoint(&wd);
				}
				if (r + 1 < rows)
				{
					phWeldJointDef wd;
					wd.Initialize(b, grid[(r + 1) * columns + c], b->GetPosition() + phVec2(0.0f, 0.25f));
					world->CreateJoint(&wd);
				}
			}
		}
	}
	return world;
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
	scenes.push_back({ "revolute chain of 100", BuildChain, 400, false, SceneDesc() });
	scenes.push_back({ "two ships of 60 welded boxes", BuildShips, 400, false, SceneDesc() });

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
