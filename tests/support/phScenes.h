#pragma once

// The engine's stock scenes, built the same way by the benchmarks and by the tests that pin the
// solver's results: a pyramid of boxes, a rain of mixed bodies into a container, a revolute chain
// and two ships of welded boxes driven into each other. Depends on the engine alone.

#include "phPhysics.h"

#include <memory>
#include <random>
#include <vector>

namespace phScenes
{
constexpr float32 dt = 1.0f / 60.0f;
constexpr float32 gravity = -10.0f;
constexpr float32 friction = 0.6f;

// One body as a description, so that another engine can build the same scene.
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
inline SceneDesc PyramidDesc(int rows)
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
inline SceneDesc RainDesc(int count)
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

inline phBody* MakeBody(phWorld& world, const BodyDesc& b, bool dynamic)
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

// Every category pair solid. Without sleeping every step of a scene costs the same work, which
// the benchmarks want; the tests also run with it.
inline std::unique_ptr<phWorld> MakeWorld(bool threaded, bool allowSleep = false)
{
	auto world = std::make_unique<phWorld>(phVec2(0.0f, gravity), allowSleep, threaded);
	world->m_physicalBits = 0xFFFFFFFFu;
	return world;
}

inline std::unique_ptr<phWorld> BuildScene(const SceneDesc& desc, bool threaded, bool allowSleep = false)
{
	auto world = MakeWorld(threaded, allowSleep);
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

// A chain of thin links pinned end to end, its first link pinned to the ground, released level.
inline std::unique_ptr<phWorld> BuildChain(bool threaded, int links = 100, bool allowSleep = false)
{
	auto world = MakeWorld(threaded, allowSleep);
	phBody* ground = MakeBody(*world, { false, 0.0f, -1.0f, 0.0f, 60.0f, 1.0f }, false);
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
inline std::unique_ptr<phWorld> BuildShips(bool threaded, bool allowSleep = false)
{
	auto world = MakeWorld(threaded, allowSleep);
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
}
