#pragma once

#include "Collision/Shapes/phCircleShape.h"
#include "Collision/Shapes/phPolygonShape.h"
#include "Dynamics/Contacts/phContact.h"
#include "Dynamics/phBody.h"
#include "Dynamics/phFixture.h"
#include "Dynamics/phWorld.h"
#include "phTestSupport.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// Solid contacts for the default category: the filter words of a world whose fixtures collide.
constexpr uint32 ph_testPhysicalBits = 0xFFFFFFFFu;

inline phBody* phAddBody(phWorld& world, phBodyType type, phVec2 position, float32 angle = 0.0f)
{
	phBodyDef def;
	def.type = type;
	def.position = position;
	def.angle = angle;
	return world.CreateBody(&def);
}

inline phFixture* phAddShape(phBody* body, const phShape& shape, float32 density = 1.0f,
	float32 friction = 0.6f, phFilterData filter = phFilterData())
{
	phFixtureDef def;
	def.shape = &shape;
	def.density = density;
	def.friction = friction;
	def.filter = filter;
	return body->CreateFixture(&def);
}

inline phBody* phAddBox(phWorld& world, phBodyType type, phVec2 position, float32 hx, float32 hy,
	float32 density = 1.0f, float32 angle = 0.0f)
{
	phBody* body = phAddBody(world, type, position, angle);
	phPolygonShape box = phMakeBox(hx, hy);
	phAddShape(body, box, density);
	return body;
}

inline phBody* phAddCircle(phWorld& world, phBodyType type, phVec2 position, float32 radius,
	float32 density = 1.0f)
{
	phBody* body = phAddBody(world, type, position);
	phCircleShape circle;
	circle.m_radius = radius;
	circle.m_p.SetZero();
	phAddShape(body, circle, density);
	return body;
}

// A static floor whose top is at y = 0.
inline phBody* phAddGround(phWorld& world, float32 halfWidth = 40.0f)
{
	return phAddBox(world, ph_staticBody, phVec2(0.0f, -1.0f), halfWidth, 1.0f, 0.0f);
}

// An FNV-1a hash of every body's transform, sweep, velocities and awake state, in list order.
inline uint64_t phWorldStateHash(const phWorld& world)
{
	uint64_t hash = 14695981039346656037ull;
	auto mix = [&hash](const void* data, size_t size)
	{
		const unsigned char* bytes = static_cast<const unsigned char*>(data);
		for (size_t i = 0; i < size; ++i)
		{
			hash ^= bytes[i];
			hash *= 1099511628211ull;
		}
	};
	for (const phBody* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
	{
		float32 values[7] = {
			b->GetPosition().x, b->GetPosition().y, b->GetAngle(),
			b->GetLinearVelocity().x, b->GetLinearVelocity().y, b->GetAngularVelocity(),
			b->GetWorldCenter().x,
		};
		mix(values, sizeof(values));
		bool awake = b->IsAwake();
		mix(&awake, sizeof(awake));
	}
	int32 contacts = world.GetContactCount();
	mix(&contacts, sizeof(contacts));
	return hash;
}

// A pyramid of boxes standing on ground whose top is at y = 0, bottom row first. Neighbours in a
// row are an eighth of a box apart; rows are stacked at the distance at which two polygon skins
// rest on each other, so the pyramid starts at rest.
inline std::vector<phBody*> phAddPyramid(phWorld& world, int rows, float32 halfSize = 0.5f, float32 x = 0.0f)
{
	std::vector<phBody*> boxes;
	const float32 size = 2.0f * halfSize;
	const float32 pitchX = 1.125f * size;
	const float32 restGap = 2.0f * ph_polygonRadius - ph_linearSlop;
	const float32 pitchY = size + restGap;
	for (int row = 0; row < rows; ++row)
	{
		int count = rows - row;
		float32 y = halfSize + restGap + static_cast<float32>(row) * pitchY;
		float32 x0 = x - 0.5f * pitchX * static_cast<float32>(count - 1);
		for (int i = 0; i < count; ++i)
		{
			boxes.push_back(phAddBox(world, ph_dynamicBody, phVec2(x0 + static_cast<float32>(i) * pitchX, y), halfSize, halfSize));
		}
	}
	return boxes;
}

// A container (floor and two walls) and a rain of mixed circles and boxes above it.
inline void phAddRain(phWorld& world, int count, uint32_t seed, float32 width = 20.0f)
{
	phAddBox(world, ph_staticBody, phVec2(0.0f, -1.0f), width + 2.0f, 1.0f, 0.0f);
	phAddBox(world, ph_staticBody, phVec2(-width - 1.0f, 20.0f), 1.0f, 21.0f, 0.0f);
	phAddBox(world, ph_staticBody, phVec2(width + 1.0f, 20.0f), 1.0f, 21.0f, 0.0f);

	std::mt19937 rng(seed);
	std::uniform_real_distribution<float32> x(-width + 1.0f, width - 1.0f);
	std::uniform_real_distribution<float32> size(0.2f, 0.5f);
	std::uniform_real_distribution<float32> angle(-3.0f, 3.0f);
	const int perRow = static_cast<int>(width);
	for (int i = 0; i < count; ++i)
	{
		// Rows a unit apart from just above the floor: neighbours often start overlapping, so the
		// pile is busy from the first step.
		phVec2 p(x(rng), 0.6f + 1.0f * static_cast<float32>(i / perRow));
		float32 s = size(rng);
		if (i % 2 == 0)
		{
			phAddCircle(world, ph_dynamicBody, p, s);
		}
		else
		{
			phAddBox(world, ph_dynamicBody, p, s, 0.7f * s, 1.0f, angle(rng));
		}
	}
}
