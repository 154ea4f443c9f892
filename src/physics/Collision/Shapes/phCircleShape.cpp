#include "Collision/Shapes/phCircleShape.h"

#include <new>

phCircleShape::phCircleShape()
{
	m_type = e_circle;
	m_radius = 0.0f;
	m_p.SetZero();
}

phShape* phCircleShape::Clone(phBlockAllocator* allocator) const
{
	void* mem = allocator->Allocate(static_cast<int32>(sizeof(phCircleShape)));
	return new (mem) phCircleShape(*this);
}

bool phCircleShape::TestPoint(const phTransform& xf, const phVec2& p) const
{
	phVec2 center = xf.position + phMul(xf.R, m_p);
	phVec2 d = p - center;
	return phDot(d, d) <= m_radius * m_radius;
}

bool phCircleShape::RayCast(phRayCastOutput* output, const phRayCastInput& input, const phTransform& xf) const
{
	// Solve |s + t r| = radius for the smaller root, with s = p1 - centre and r = p2 - p1.
	phVec2 position = xf.position + phMul(xf.R, m_p);
	phVec2 s = input.p1 - position;
	float32 b = phDot(s, s) - m_radius * m_radius;

	phVec2 r = input.p2 - input.p1;
	float32 c = phDot(s, r);
	float32 rr = phDot(r, r);
	float32 sigma = c * c - rr * b;

	// A negative discriminant misses; a zero-length ray hits nothing.
	if (sigma < 0.0f || rr < ph_epsilon)
	{
		return false;
	}

	float32 a = -(c + phSqrt(sigma));

	// A root behind the start (the start is inside) or past the end is no hit.
	if (0.0f <= a && a <= input.maxFraction * rr)
	{
		a /= rr;
		output->fraction = a;
		output->normal = s + a * r;
		output->normal.Normalize();
		return true;
	}

	return false;
}

void phCircleShape::ComputeAABB(phAABB* aabb, const phTransform& xf) const
{
	phVec2 p = xf.position + phMul(xf.R, m_p);
	aabb->lowerBound.Set(p.x - m_radius, p.y - m_radius);
	aabb->upperBound.Set(p.x + m_radius, p.y + m_radius);
}

void phCircleShape::ComputeMass(phMassData* massData, float32 density) const
{
	massData->mass = density * ph_pi * m_radius * m_radius;
	massData->center = m_p;
	// Inertia about the body origin: the disc's own plus the parallel-axis term.
	massData->I = massData->mass * (0.5f * m_radius * m_radius + phDot(m_p, m_p));
}
