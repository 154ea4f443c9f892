#include "Dynamics/Contacts/phContactSolver.h"

#include "Collision/Shapes/phShape.h"
#include "Common/phSinCos.h"
#include "Common/phStackAllocator.h"
#include "Dynamics/Contacts/phContact.h"
#include "Dynamics/phBody.h"
#include "Dynamics/phFixture.h"
#include "Dynamics/phTimeStep.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace
{
// The steps of the velocity iterations are inlined wherever they are used: a call would take the
// lanes of the bodies' velocities through memory, on the chain of dependent arithmetic.
#define phAlwaysInline __attribute__((always_inline)) inline

// A two-point contact is solved as a block only while K is well conditioned.
constexpr float32 ph_maxConditionNumber = 100.0f;

// A velocity component that adding a product of zero never changes (see phContactSolver).
inline bool phKeepsUnderZeroTerms(float32 x)
{
	return std::isfinite(x) && !(x == 0.0f && std::signbit(x));
}

template <typename T>
T* phAllocateArray(phStackAllocator* allocator, int32 count)
{
	return static_cast<T*>(allocator->Allocate(count * static_cast<int32>(sizeof(T))));
}

// The velocities of the bodies on one side of a block's contacts, a body per lane.
struct phLaneVelocities
{
	phLanes vx, vy, w;
};

phAlwaysInline phLaneVelocities phGather(const phSolverVelocity* velocities, const int32 index[ph_laneCount])
{
	const phLanes s0 = phLoadLanes(&velocities[index[0]].v.x);
	const phLanes s1 = phLoadLanes(&velocities[index[1]].v.x);
	const phLanes s2 = phLoadLanes(&velocities[index[2]].v.x);
	const phLanes s3 = phLoadLanes(&velocities[index[3]].v.x);
	const phLanes xy01 = __builtin_shufflevector(s0, s1, 0, 4, 1, 5);
	const phLanes xy23 = __builtin_shufflevector(s2, s3, 0, 4, 1, 5);
	const phLanes w01 = __builtin_shufflevector(s0, s1, 2, 6, 3, 7);
	const phLanes w23 = __builtin_shufflevector(s2, s3, 2, 6, 3, 7);
	return { __builtin_shufflevector(xy01, xy23, 0, 1, 4, 5), __builtin_shufflevector(xy01, xy23, 2, 3, 6, 7),
		__builtin_shufflevector(w01, w23, 0, 1, 4, 5) };
}

// Stores the used lanes; the others read the slot of zeros, which stays as it is.
phAlwaysInline void phScatter(phSolverVelocity* velocities, const int32 index[ph_laneCount], int32 laneCount,
	const phLaneVelocities& lanes)
{
	const phLanes xy01 = __builtin_shufflevector(lanes.vx, lanes.vy, 0, 4, 1, 5);
	const phLanes xy23 = __builtin_shufflevector(lanes.vx, lanes.vy, 2, 6, 3, 7);
	phStoreLanes(&velocities[index[0]].v.x, __builtin_shufflevector(xy01, lanes.w, 0, 1, 4, 4));
	if (laneCount > 1)
	{
		phStoreLanes(&velocities[index[1]].v.x, __builtin_shufflevector(xy01, lanes.w, 2, 3, 5, 5));
	}
	if (laneCount > 2)
	{
		phStoreLanes(&velocities[index[2]].v.x, __builtin_shufflevector(xy23, lanes.w, 0, 1, 6, 6));
	}
	if (laneCount > 3)
	{
		phStoreLanes(&velocities[index[3]].v.x, __builtin_shufflevector(xy23, lanes.w, 2, 3, 7, 7));
	}
}

// The lanes of a where the mask holds, of b in the others.
phAlwaysInline phLaneVelocities phSelectVelocities(phLaneMask mask, const phLaneVelocities& a, const phLaneVelocities& b)
{
	return { phSelect(mask, a.vx, b.vx), phSelect(mask, a.vy, b.vy), phSelect(mask, a.w, b.w) };
}

// The arithmetic of the velocity steps is that of the vector forms in the comments, spelled out per
// component in the same order so that every rounding is the same: v + cross(w, r) is
// (v.x - w * r.y, v.y + w * r.x), cross(r, P) is r.x * P.y - r.y * P.x, and the tangent of n is
// (n.y, -n.x).

// dv = vB + cross(wB, rB) - vA - cross(wA, rA) at a point.
phAlwaysInline void phRelativeVelocity(const phLaneVelocities& a, const phLaneVelocities& b, const phContactLanesPoint& p,
	phLanes& dvx, phLanes& dvy)
{
	dvx = b.vx - b.w * p.rBy - a.vx + a.w * p.rAy;
	dvy = b.vy + b.w * p.rBx - a.vy - a.w * p.rAx;
}

// The impulse P at a point: body A loses it, body B gains it.
phAlwaysInline void phApplyImpulse(phLaneVelocities& a, phLaneVelocities& b, const phContactLanes& c,
	const phContactLanesPoint& p, phLanes Px, phLanes Py)
{
	a.vx -= c.invMassA * Px;
	a.vy -= c.invMassA * Py;
	a.w -= c.invIA * (p.rAx * Py - p.rAy * Px);
	b.vx += c.invMassB * Px;
	b.vy += c.invMassB * Py;
	b.w += c.invIB * (p.rBx * Py - p.rBy * Px);
}

// The velocity steps keep the chain of dependent arithmetic from one contact to the next short:
// a clamp that changes nothing in any used lane, and a subtraction of positive zeros, are left
// to well-predicted branches rather than computed. The empty statements in the rare branches keep
// the compiler from turning them back into arithmetic on the chain.

// a - b, where b is all positive zeros unless the flag says otherwise.
phAlwaysInline phLanes phMinusUnlessZero(phLanes a, phLanes b, bool nonZero)
{
	if (__builtin_expect(!nonZero, 1))
	{
		return a;
	}
	__asm__ volatile("");
	return a - b;
}

// phClamp(a, -limit, limit).
phAlwaysInline phLanes phClampToLimit(phLanes a, phLanes limit, phLaneMask unused)
{
	if (__builtin_expect(phAllLanes(((a < limit) & ~(-limit > a)) | unused), 1))
	{
		return a;
	}
	__asm__ volatile("");
	return phClamp(a, -limit, limit);
}

// phMax(a, 0).
phAlwaysInline phLanes phMaxZero(phLanes a, phLaneMask unused)
{
	const phLanes zero = phSplat(0.0f);
	if (__builtin_expect(phAllLanes((a > zero) | unused), 1))
	{
		return a;
	}
	__asm__ volatile("");
	return phMax(a, zero);
}

// Friction at a point: the tangent impulse that drives the sliding speed towards the surface
// speed, within the friction cone of the point's normal impulse.
phAlwaysInline void phSolveFriction(phLaneVelocities& a, phLaneVelocities& b, const phContactLanes& c, phContactLanesPoint& p)
{
	const phLanes tx = c.normalY;
	const phLanes ty = -c.normalX;

	phLanes dvx, dvy;
	phRelativeVelocity(a, b, p, dvx, dvy);
	const phLanes vt = phMinusUnlessZero(dvx * tx + dvy * ty, c.tangentSpeed, c.hasTangentSpeed);

	const phLanes maxFriction = c.friction * p.normalImpulse;
	const phLanes newImpulse = phClampToLimit(p.tangentImpulse + p.tangentMass * (-vt), maxFriction, c.unused);
	const phLanes lambda = newImpulse - p.tangentImpulse;
	p.tangentImpulse = newImpulse;

	phApplyImpulse(a, b, c, p, lambda * tx, lambda * ty);
}

// Non-penetration at the one point of a contact: a normal impulse that pushes only, towards the
// restitution target.
phAlwaysInline void phSolveNormal(phLaneVelocities& a, phLaneVelocities& b, const phContactLanes& c, phContactLanesPoint& p)
{
	phLanes dvx, dvy;
	phRelativeVelocity(a, b, p, dvx, dvy);
	const phLanes vn = dvx * c.normalX + dvy * c.normalY;

	const phLanes target = phMinusUnlessZero(vn, p.velocityBias, c.hasVelocityBias[0]);
	const phLanes newImpulse = phMaxZero(p.normalImpulse + -p.normalMass * target, c.unused);
	const phLanes lambda = newImpulse - p.normalImpulse;
	p.normalImpulse = newImpulse;

	phApplyImpulse(a, b, c, p, lambda * c.normalX, lambda * c.normalY);
}

// The change d of the two points' impulses applied together: P1 = d.x n at point 1 and P2 = d.y n
// at point 2, so that A loses and B gains P1 + P2 and the turns of both.
phAlwaysInline void phApplyBlockImpulse(phLaneVelocities& a, phLaneVelocities& b, const phContactLanes& c, phLanes dx,
	phLanes dy)
{
	const phContactLanesPoint& p1 = c.points[0];
	const phContactLanesPoint& p2 = c.points[1];
	const phLanes P1x = dx * c.normalX;
	const phLanes P1y = dx * c.normalY;
	const phLanes P2x = dy * c.normalX;
	const phLanes P2y = dy * c.normalY;
	const phLanes Px = P1x + P2x;
	const phLanes Py = P1y + P2y;

	a.vx -= c.invMassA * Px;
	a.vy -= c.invMassA * Py;
	a.w -= c.invIA * ((p1.rAx * P1y - p1.rAy * P1x) + (p2.rAx * P2y - p2.rAy * P2x));
	b.vx += c.invMassB * Px;
	b.vy += c.invMassB * Py;
	b.w += c.invIB * ((p1.rBx * P1y - p1.rBy * P1x) + (p2.rBx * P2y - p2.rBy * P2x));
}

// Non-penetration at the two points of a contact at once, as a linear complementarity problem: the
// accumulated impulses x >= 0 with vn = K x + b >= 0 and x_i vn_i = 0, where b = vn - velocityBias -
// K a at the old impulses a. The four cases (both points pushing, the first alone, the second alone,
// neither) are tried in turn; the first that holds is taken, and when none does (round-off) the
// impulses and velocities stay as they are.
phAlwaysInline void phSolveNormalBlock(phLaneVelocities& a, phLaneVelocities& b, phContactLanes& c)
{
	phContactLanesPoint& p1 = c.points[0];
	phContactLanesPoint& p2 = c.points[1];
	const phLanes ax = p1.normalImpulse;
	const phLanes ay = p2.normalImpulse;

	phLanes dv1x, dv1y, dv2x, dv2y;
	phRelativeVelocity(a, b, p1, dv1x, dv1y);
	phRelativeVelocity(a, b, p2, dv2x, dv2y);
	const phLanes vn1 = dv1x * c.normalX + dv1y * c.normalY;
	const phLanes vn2 = dv2x * c.normalX + dv2y * c.normalY;

	const phLanes bx = phMinusUnlessZero(vn1, p1.velocityBias, c.hasVelocityBias[0]) - (c.k11 * ax + c.k12 * ay);
	const phLanes by = phMinusUnlessZero(vn2, p2.velocityBias, c.hasVelocityBias[1]) - (c.k12 * ax + c.k22 * ay);

	const phLanes zero = phSplat(0.0f);

	// Both points pushing: x = -normalMass b. The usual case, in every lane at once.
	const phLanes bothX = -(c.normalMass11 * bx + c.normalMass12 * by);
	const phLanes bothY = -(c.normalMass12 * bx + c.normalMass22 * by);
	const phLaneMask both = (bothX >= zero) & (bothY >= zero);
	if (__builtin_expect(phAllLanes(both | c.unused), 1))
	{
		phApplyBlockImpulse(a, b, c, bothX - ax, bothY - ay);
		p1.normalImpulse = bothX;
		p2.normalImpulse = bothY;
		return;
	}
	__asm__ volatile("");

	// Only the first point pushing: the second's normal velocity must come out non-negative.
	const phLanes firstX = -p1.normalMass * bx;
	const phLaneMask first = (firstX >= zero) & (c.k12 * firstX + by >= zero);

	// Only the second point pushing.
	const phLanes secondY = -p2.normalMass * by;
	const phLaneMask second = (secondY >= zero) & (c.k12 * secondY + bx >= zero);

	// Neither point pushing.
	const phLaneMask neither = (bx >= zero) & (by >= zero);

	const phLanes xx = phSelect(both, bothX, phSelect(first, firstX, zero));
	const phLanes xy = phSelect(both, bothY, phSelect(first, zero, phSelect(second, secondY, zero)));
	const phLaneMask solved = both | first | second | neither;

	const phLaneVelocities oldA = a;
	const phLaneVelocities oldB = b;
	phApplyBlockImpulse(a, b, c, xx - ax, xy - ay);
	a = phSelectVelocities(solved, a, oldA);
	b = phSelectVelocities(solved, b, oldB);

	p1.normalImpulse = phSelect(solved, xx, ax);
	p2.normalImpulse = phSelect(solved, xy, ay);
}

// A point's stored impulses, P = normalImpulse n + tangentImpulse t.
phAlwaysInline void phWarmStartPoint(phLaneVelocities& a, phLaneVelocities& b, const phContactLanes& c,
	const phContactLanesPoint& p)
{
	const phLanes tx = c.normalY;
	const phLanes ty = -c.normalX;
	phApplyImpulse(a, b, c, p, p.normalImpulse * c.normalX + p.tangentImpulse * tx,
		p.normalImpulse * c.normalY + p.tangentImpulse * ty);
}
}

bool phContactSolver::Moves(const phBody* body)
{
	return body->m_invMass != 0.0f || body->m_invI != 0.0f;
}

int32 phContactSolver::GetExtraVelocityCount(const phContactBodies* contactBodies, int32 contactCount)
{
	// A slot of its own for each side of a contact without mass, and the slot of zeros.
	int32 count = 1;
	for (int32 i = 0; i < contactCount; ++i)
	{
		count += Moves(contactBodies[i].bodyA) ? 0 : 1;
		count += Moves(contactBodies[i].bodyB) ? 0 : 1;
	}
	return count;
}

phContactSolver::phContactSolver(phContact** contacts, const phContactBodies* contactBodies, int32 contactCount,
	phBody** bodies, phSolverVelocity* velocities, int32 bodyCount, phStackAllocator* allocator, float32 impulseRatio)
{
	m_allocator = allocator;
	m_contacts = contacts;
	m_contactBodies = contactBodies;
	m_bodies = bodies;
	m_velocities = velocities;
	m_constraintCount = contactCount;

	const int32 count = contactCount;
	m_blocks = phAllocateArray<phContactLanes>(m_allocator, count);
	m_blockCount = 0;
	m_places = phAllocateArray<phLanePlace>(m_allocator, count);
	m_order = phAllocateArray<int32>(m_allocator, count);
	m_positionConstraints = phAllocateArray<phPositionConstraint>(m_allocator, count);
	m_positions = phAllocateArray<phSolverPosition>(m_allocator, bodyCount);
	m_positionBodies = phAllocateArray<int32>(m_allocator, bodyCount);
	m_positionBodyCount = 0;
	m_zeroSlot = 0;
	if (count == 0)
	{
		return;
	}

	// The set-up, in order: the velocity slots of each contact's bodies, the visiting order by
	// level, the bodies the position pass moves, each contact's world manifold and the points it
	// is solved at, the blocks of each level, and then each contact's velocity constraint worked
	// out into its lane and its position constraint into its place.
	int32* slotsA = phAllocateArray<int32>(m_allocator, count);
	int32* slotsB = phAllocateArray<int32>(m_allocator, count);
	int32* levels = phAllocateArray<int32>(m_allocator, count);
	int32* visits = phAllocateArray<int32>(m_allocator, count);
	int32* pointCounts = phAllocateArray<int32>(m_allocator, count);
	phWorldManifold* worldManifolds = phAllocateArray<phWorldManifold>(m_allocator, count);

	AssignVelocitySlots(bodyCount, slotsA, slotsB);
	OrderByLevel(bodyCount, levels, visits);
	CollectPositionBodies(bodyCount);
	for (int32 i = 0; i < count; ++i)
	{
		// The contacts and their fixtures lie all over memory: each is fetched a few contacts ahead.
		constexpr int32 ahead = 8;
		if (i + ahead < count)
		{
			phPrefetch(m_contacts[i + ahead], 3 * 64);
		}
		if (i + ahead / 2 < count)
		{
			phPrefetch(m_contacts[i + ahead / 2]->GetFixtureA());
			phPrefetch(m_contacts[i + ahead / 2]->GetFixtureB());
		}
		pointCounts[i] = PrepareContact(i, worldManifolds + i);
	}
	FormBlocks(bodyCount, levels, visits, slotsA, slotsB, pointCounts);
	for (int32 i = 0; i < count; ++i)
	{
		InitConstraint(i, impulseRatio, worldManifolds[i], pointCounts[i], m_positionConstraints + visits[i]);
	}

	m_allocator->Free(worldManifolds);
	m_allocator->Free(pointCounts);
	m_allocator->Free(visits);
	m_allocator->Free(levels);
	m_allocator->Free(slotsB);
	m_allocator->Free(slotsA);
}

phContactSolver::~phContactSolver()
{
	m_allocator->Free(m_positionBodies);
	m_allocator->Free(m_positions);
	m_allocator->Free(m_positionConstraints);
	m_allocator->Free(m_order);
	m_allocator->Free(m_places);
	m_allocator->Free(m_blocks);
}

void phContactSolver::AssignVelocitySlots(int32 bodyCount, int32* slotsA, int32* slotsB)
{
	// A body's island index is its slot, except that a body without mass whose velocity no zero
	// term changes gets a slot of its own in every contact, filled with its velocity.
	auto slot = [this](const phBody* body, int32& nextSlot)
	{
		const phSolverVelocity& velocity = m_velocities[body->m_islandIndex];
		if (Moves(body) || !phKeepsUnderZeroTerms(velocity.v.x) || !phKeepsUnderZeroTerms(velocity.v.y) ||
			!phKeepsUnderZeroTerms(velocity.w))
		{
			return body->m_islandIndex;
		}
		m_velocities[nextSlot] = velocity;
		return nextSlot++;
	};

	int32 nextSlot = bodyCount;
	for (int32 i = 0; i < m_constraintCount; ++i)
	{
		slotsA[i] = slot(m_contactBodies[i].bodyA, nextSlot);
		slotsB[i] = slot(m_contactBodies[i].bodyB, nextSlot);
	}

	m_zeroSlot = nextSlot;
	m_velocities[m_zeroSlot] = phSolverVelocity{ phVec2(0.0f, 0.0f), 0.0f, 0.0f };
}

void phContactSolver::OrderByLevel(int32 bodyCount, int32* levels, int32* visits)
{
	// Each constraint's level is one more than that of the latest earlier constraint sharing a
	// moving body with it. Constraints of one level share no moving body, and every constraint comes
	// after those it depends on, so visiting the levels in turn (each in the island's order) changes
	// nothing in the result. Bodies without mass are never changed by a contact and tie nothing
	// together.
	const int32 count = m_constraintCount;
	int32* bodyLevels = phAllocateArray<int32>(m_allocator, bodyCount);
	for (int32 i = 0; i < bodyCount; ++i)
	{
		bodyLevels[i] = -1;
	}

	int32 levelCount = 0;
	for (int32 i = 0; i < count; ++i)
	{
		const phBody* bodies[2] = { m_contactBodies[i].bodyA, m_contactBodies[i].bodyB };
		int32 level = 0;
		for (const phBody* body : bodies)
		{
			if (Moves(body))
			{
				level = phMax(level, bodyLevels[body->m_islandIndex] + 1);
			}
		}
		for (const phBody* body : bodies)
		{
			if (Moves(body))
			{
				bodyLevels[body->m_islandIndex] = level;
			}
		}
		levels[i] = level;
		levelCount = phMax(levelCount, level + 1);
	}

	// A counting sort by level, stable within a level.
	int32* starts = phAllocateArray<int32>(m_allocator, levelCount + 1);
	for (int32 i = 0; i <= levelCount; ++i)
	{
		starts[i] = 0;
	}
	for (int32 i = 0; i < count; ++i)
	{
		++starts[levels[i] + 1];
	}
	for (int32 i = 0; i < levelCount; ++i)
	{
		starts[i + 1] += starts[i];
	}
	for (int32 i = 0; i < count; ++i)
	{
		visits[i] = starts[levels[i]]++;
	}

	m_allocator->Free(starts);
	m_allocator->Free(bodyLevels);
}

void phContactSolver::CollectPositionBodies(int32 bodyCount)
{
	// The bodies the contacts touch, which are all the position iterations read or write.
	int32* marks = phAllocateArray<int32>(m_allocator, bodyCount);
	for (int32 i = 0; i < bodyCount; ++i)
	{
		marks[i] = 0;
	}
	for (int32 i = 0; i < m_constraintCount; ++i)
	{
		const int32 indices[2] = { m_contactBodies[i].bodyA->m_islandIndex, m_contactBodies[i].bodyB->m_islandIndex };
		for (int32 index : indices)
		{
			if (marks[index] == 0)
			{
				marks[index] = 1;
				m_positionBodies[m_positionBodyCount++] = index;
			}
		}
	}
	m_allocator->Free(marks);
}

void phContactSolver::FormBlocks(int32 bodyCount, const int32* levels, const int32* visits, const int32* slotsA,
	const int32* slotsB, const int32* pointCounts)
{
	// The contacts of a level go into blocks by their point count, in the visiting order.
	const int32 count = m_constraintCount;
	for (int32 i = 0; i < count; ++i)
	{
		m_order[visits[i]] = i;
	}

	// The last block that holds a slot shared by contacts that may be of one level (that of a body
	// without mass that keeps its shared slot), so that they take blocks in their order.
	int32* sharedSlotBlocks = phAllocateArray<int32>(m_allocator, bodyCount);
	for (int32 i = 0; i < bodyCount; ++i)
	{
		sharedSlotBlocks[i] = -1;
	}
	auto takenFrom = [&](int32 slot, int32 block)
	{
		return slot < bodyCount && !Moves(m_bodies[slot]) && sharedSlotBlocks[slot] >= block;
	};

	// The block of each point count that the current level fills.
	int32 open[ph_maxManifoldPoints + 1] = { -1, -1, -1 };
	int32 level = -1;
	for (int32 k = 0; k < count; ++k)
	{
		const int32 i = m_order[k];
		const int32 pointCount = pointCounts[i];
		const int32 slotA = slotsA[i];
		const int32 slotB = slotsB[i];
		if (levels[i] != level)
		{
			level = levels[i];
			open[1] = open[2] = -1;
		}

		int32 b = open[pointCount];
		if (b < 0 || m_blocks[b].laneCount == ph_laneCount || takenFrom(slotA, b) || takenFrom(slotB, b))
		{
			b = m_blockCount++;
			open[pointCount] = b;
			phContactLanes& block = m_blocks[b];
			std::memset(&block, 0, sizeof(block));
			block.pointCount = pointCount;
			for (int32 lane = 0; lane < ph_laneCount; ++lane)
			{
				block.unused[lane] = -1;
				block.indexA[lane] = m_zeroSlot;
				block.indexB[lane] = m_zeroSlot;
			}
		}
		if (slotA < bodyCount)
		{
			sharedSlotBlocks[slotA] = b;
		}
		if (slotB < bodyCount)
		{
			sharedSlotBlocks[slotB] = b;
		}

		phContactLanes& block = m_blocks[b];
		const int32 lane = block.laneCount++;
		m_places[i] = { b, lane };
		block.unused[lane] = 0;
		block.indexA[lane] = slotA;
		block.indexB[lane] = slotB;
	}

	m_allocator->Free(sharedSlotBlocks);
}

float32 phContactSolver::BlockMass(const phBody* bodyA, const phBody* bodyB, const phWorldManifold& worldManifold,
	int32 j, int32 k)
{
	const phVec2 normal = worldManifold.normal;
	const float32 rnjA = phCross(worldManifold.points[j] - bodyA->m_sweep.c, normal);
	const float32 rnjB = phCross(worldManifold.points[j] - bodyB->m_sweep.c, normal);
	const float32 rnkA = phCross(worldManifold.points[k] - bodyA->m_sweep.c, normal);
	const float32 rnkB = phCross(worldManifold.points[k] - bodyB->m_sweep.c, normal);
	return bodyA->m_invMass + bodyB->m_invMass + bodyA->m_invI * rnjA * rnkA + bodyB->m_invI * rnjB * rnkB;
}

int32 phContactSolver::PrepareContact(int32 i, phWorldManifold* worldManifold) const
{
	const phContact* contact = m_contacts[i];
	const phBody* bodyA = m_contactBodies[i].bodyA;
	const phBody* bodyB = m_contactBodies[i].bodyB;
	const phManifold* manifold = contact->GetManifold();
	phAssert(manifold->pointCount == 1 || manifold->pointCount == 2);
	worldManifold->Initialize(manifold, bodyA->m_xf, contact->GetFixtureA()->GetShape()->m_radius, bodyB->m_xf,
		contact->GetFixtureB()->GetShape()->m_radius);
	if (manifold->pointCount == 1)
	{
		return 1;
	}

	// Two points are solved as a block while they are far from redundant, else the first alone.
	const float32 k11 = BlockMass(bodyA, bodyB, *worldManifold, 0, 0);
	const float32 k22 = BlockMass(bodyA, bodyB, *worldManifold, 1, 1);
	const float32 k12 = BlockMass(bodyA, bodyB, *worldManifold, 0, 1);
	return k11 * k11 < ph_maxConditionNumber * (k11 * k22 - k12 * k12) ? 2 : 1;
}

void phContactSolver::InitConstraint(int32 i, float32 impulseRatio, const phWorldManifold& worldManifold,
	int32 pointCount, phPositionConstraint* pc)
{
	const phContact* contact = m_contacts[i];
	const phFixture* fixtureA = contact->GetFixtureA();
	const phFixture* fixtureB = contact->GetFixtureB();
	const phBody* bodyA = m_contactBodies[i].bodyA;
	const phBody* bodyB = m_contactBodies[i].bodyB;
	const phManifold* manifold = contact->GetManifold();

	const float32 mA = bodyA->m_invMass;
	const float32 iA = bodyA->m_invI;
	const float32 mB = bodyB->m_invMass;
	const float32 iB = bodyB->m_invI;
	const phSolverVelocity& velocityA = m_velocities[bodyA->m_islandIndex];
	const phSolverVelocity& velocityB = m_velocities[bodyB->m_islandIndex];
	const float32 restitution = phMax(fixtureA->GetRestitution(), fixtureB->GetRestitution());
	const phVec2 normal = worldManifold.normal;
	const phVec2 tangent = phCross(normal, 1.0f);

	// The velocity constraint, in its lane.
	phContactLanes& block = m_blocks[m_places[i].block];
	const int32 lane = m_places[i].lane;
	block.normalX[lane] = normal.x;
	block.normalY[lane] = normal.y;
	block.invMassA[lane] = mA;
	block.invIA[lane] = iA;
	block.invMassB[lane] = mB;
	block.invIB[lane] = iB;
	block.friction[lane] = contact->GetFriction();
	block.tangentSpeed[lane] = manifold->tangentSpeed;
	block.hasTangentSpeed = block.hasTangentSpeed || std::bit_cast<uint32>(manifold->tangentSpeed) != 0u;

	// The position constraint; the position pass works with the masses normalised to 1 for a body
	// that moves.
	pc->localNormal = manifold->localNormal;
	pc->localPoint = manifold->localPoint;
	pc->invMassA = bodyA->m_mass * mA;
	pc->invIA = bodyA->m_mass * iA;
	pc->invMassB = bodyB->m_mass * mB;
	pc->invIB = bodyB->m_mass * iB;
	pc->radius = fixtureA->GetShape()->m_radius + fixtureB->GetShape()->m_radius;
	pc->indexA = bodyA->m_islandIndex;
	pc->indexB = bodyB->m_islandIndex;
	pc->type = manifold->type;
	pc->pointCount = pointCount;

	for (int32 j = 0; j < pointCount; ++j)
	{
		const phManifoldPoint* mp = manifold->points + j;
		phContactLanesPoint& lp = block.points[j];
		pc->localPoints[j] = mp->localPoint;

		lp.normalImpulse[lane] = impulseRatio * mp->normalImpulse;
		lp.tangentImpulse[lane] = impulseRatio * mp->tangentImpulse;

		const phVec2 rA = worldManifold.points[j] - bodyA->m_sweep.c;
		const phVec2 rB = worldManifold.points[j] - bodyB->m_sweep.c;
		lp.rAx[lane] = rA.x;
		lp.rAy[lane] = rA.y;
		lp.rBx[lane] = rB.x;
		lp.rBy[lane] = rB.y;

		// The effective masses along the normal and the tangent. Zero only between two bodies
		// without mass, which a type change after the contact update can leave in an island for one
		// step; such a point then pushes nothing.
		auto inverseMass = [&](const phVec2& direction)
		{
			float32 rnA = phCross(rA, direction);
			float32 rnB = phCross(rB, direction);
			rnA *= rnA;
			rnB *= rnB;
			const float32 k = mA + mB + iA * rnA + iB * rnB;
			return k > 0.0f ? 1.0f / k : 0.0f;
		};
		lp.normalMass[lane] = inverseMass(normal);
		lp.tangentMass[lane] = inverseMass(tangent);

		// Restitution targets a separating speed only for impacts above the threshold.
		float32 velocityBias = 0.0f;
		const float32 vRel = phDot(normal, velocityB.v + phCross(velocityB.w, rB) - velocityA.v -
			phCross(velocityA.w, rA));
		if (vRel < -ph_velocityThreshold)
		{
			velocityBias = -restitution * vRel;
		}
		lp.velocityBias[lane] = velocityBias;
		block.hasVelocityBias[j] = block.hasVelocityBias[j] || std::bit_cast<uint32>(velocityBias) != 0u;
	}

	// The block solve's K and its inverse.
	if (pointCount == 2)
	{
		phMat22 K;
		K.col1.Set(BlockMass(bodyA, bodyB, worldManifold, 0, 0), BlockMass(bodyA, bodyB, worldManifold, 0, 1));
		K.col2.Set(K.col1.y, BlockMass(bodyA, bodyB, worldManifold, 1, 1));
		const phMat22 normalMass = K.GetInverse();
		block.k11[lane] = K.col1.x;
		block.k12[lane] = K.col1.y;
		block.k22[lane] = K.col2.y;
		block.normalMass11[lane] = normalMass.col1.x;
		block.normalMass12[lane] = normalMass.col2.x;
		block.normalMass22[lane] = normalMass.col2.y;
	}
}

int32 phContactSolver::GetPointCount(int32 i) const
{
	return m_blocks[m_places[i].block].pointCount;
}

float32 phContactSolver::GetNormalImpulse(int32 i, int32 point) const
{
	const phLanePlace place = m_places[i];
	return m_blocks[place.block].points[point].normalImpulse[place.lane];
}

float32 phContactSolver::GetTangentImpulse(int32 i, int32 point) const
{
	const phLanePlace place = m_places[i];
	return m_blocks[place.block].points[point].tangentImpulse[place.lane];
}

void phContactSolver::WarmStart()
{
	// The stored impulses, P = normalImpulse n + tangentImpulse t at each solved point, applied once.
	for (int32 k = 0; k < m_blockCount; ++k)
	{
		const phContactLanes& c = m_blocks[k];
		phLaneVelocities a = phGather(m_velocities, c.indexA);
		phLaneVelocities b = phGather(m_velocities, c.indexB);
		for (int32 j = 0; j < c.pointCount; ++j)
		{
			phWarmStartPoint(a, b, c, c.points[j]);
		}
		phScatter(m_velocities, c.indexA, c.laneCount, a);
		phScatter(m_velocities, c.indexB, c.laneCount, b);
	}
}

void phContactSolver::SolveVelocityConstraints()
{
	// One iteration: per contact, friction at each point first, so that non-penetration has the
	// last word.
	phContactLanes* const end = m_blocks + m_blockCount;
	for (phContactLanes* c = m_blocks; c != end; ++c)
	{
		phLaneVelocities a = phGather(m_velocities, c->indexA);
		phLaneVelocities b = phGather(m_velocities, c->indexB);
		if (c->pointCount == 1)
		{
			phSolveFriction(a, b, *c, c->points[0]);
			phSolveNormal(a, b, *c, c->points[0]);
		}
		else
		{
			phSolveFriction(a, b, *c, c->points[0]);
			phSolveFriction(a, b, *c, c->points[1]);
			phSolveNormalBlock(a, b, *c);
		}
		phScatter(m_velocities, c->indexA, c->laneCount, a);
		phScatter(m_velocities, c->indexB, c->laneCount, b);
	}
}

void phContactSolver::StoreImpulses()
{
	for (int32 i = 0; i < m_constraintCount; ++i)
	{
		phManifold* manifold = m_contacts[i]->GetManifold();
		for (int32 j = 0; j < GetPointCount(i); ++j)
		{
			manifold->points[j].normalImpulse = GetNormalImpulse(i, j);
			manifold->points[j].tangentImpulse = GetTangentImpulse(i, j);
		}
	}
}

void phContactSolver::MergeVelocities()
{
	auto same = [](const phSolverVelocity& a, const phSolverVelocity& b)
	{
		return std::memcmp(&a.v.x, &b.v.x, sizeof(float32)) == 0 && std::memcmp(&a.v.y, &b.v.y, sizeof(float32)) == 0 &&
			std::memcmp(&a.w, &b.w, sizeof(float32)) == 0;
	};
	auto merge = [&](int32 slot, const phBody* body)
	{
		if (slot != body->m_islandIndex && !same(m_velocities[slot], m_velocities[body->m_islandIndex]))
		{
			m_velocities[body->m_islandIndex] = m_velocities[slot];
		}
	};

	// In visiting order: of two changed slots of one body, the later one's velocity stays.
	for (int32 k = 0; k < m_constraintCount; ++k)
	{
		const int32 i = m_order[k];
		const phLanePlace place = m_places[i];
		const phContactLanes& block = m_blocks[place.block];
		merge(block.indexA[place.lane], m_contactBodies[i].bodyA);
		merge(block.indexB[place.lane], m_contactBodies[i].bodyB);
	}
}

namespace
{
// The position steps take the sine and cosine of the bodies' angles in the form of the library's
// that this process runs (see phSinCos.h), so that a rotation is that of phMat22::Set bit for bit
// without a call.

// The rotation of the body's current angle.
template <phSinCosForm Form>
phAlwaysInline void phFreshen(phSolverPosition& p)
{
	if (p.stale)
	{
		phSetRotation<Form>(p.R, p.a);
		p.stale = false;
	}
}

// A point fixed to the body, in world coordinates (the body's GetWorldPoint). With a zero local
// point the rotation's terms are products of zero, and adding a zero to a coordinate that is not
// zero leaves it as it is: the point is then the origin, whatever the rotation.
template <phSinCosForm Form>
phAlwaysInline phVec2 phWorldPoint(phSolverPosition& p, const phVec2& localPoint)
{
	if (p.stale)
	{
		if (localPoint.x == 0.0f && localPoint.y == 0.0f && p.origin.x != 0.0f && p.origin.y != 0.0f)
		{
			return p.origin;
		}
		phFreshen<Form>(p);
	}
	return phMul(phTransform(p.origin, p.R), localPoint);
}

// Moves the centre of mass to c, turns the body to the angle and refreshes the origin transform
// from them (the body's SynchronizeTransform); a body whose angle did not change keeps its
// rotation. A body with its centre of mass at the origin leaves the rotation stale while the angle
// is finite (so that the rotation's entries are finite), and its origin is then the centre of mass
// unless a coordinate of that is zero.
//
// The origin is worked out from c as it stands in registers: read back from where it was just
// stored one coordinate at a time, it would wait for both stores to reach memory.
template <phSinCosForm Form>
phAlwaysInline void phSetPosition(phSolverPosition& p, const phVec2 c, float32 angle)
{
	p.c = c;
	if (angle != p.a)
	{
		p.a = angle;
		if (p.lazy && std::isfinite(angle))
		{
			p.stale = true;
		}
		else
		{
			phSetRotation<Form>(p.R, angle);
			p.stale = false;
		}
	}
	if (p.stale)
	{
		if (c.x != 0.0f && c.y != 0.0f)
		{
			p.origin = c;
			return;
		}
		phFreshen<Form>(p);
	}
	p.origin = c - phMul(p.R, p.localCenter);
}
}

void phContactSolver::LoadPositions()
{
	for (int32 k = 0; k < m_positionBodyCount; ++k)
	{
		const int32 i = m_positionBodies[k];
		const phBody* b = m_bodies[i];
		phSolverPosition* p = m_positions + i;
		p->c = b->m_sweep.c;
		p->a = b->m_sweep.a;
		p->R = b->m_xf.R;
		p->origin = b->m_xf.position;
		p->localCenter = b->m_sweep.localCenter;
		p->lazy = p->localCenter.x == 0.0f && p->localCenter.y == 0.0f;
		p->stale = false;
	}
}

void phContactSolver::StorePositions()
{
	for (int32 k = 0; k < m_positionBodyCount; ++k)
	{
		const int32 i = m_positionBodies[k];
		phBody* b = m_bodies[i];
		phSolverPosition* p = m_positions + i;
		phFreshen<e_sinCosLibrary>(*p);
		b->m_sweep.c = p->c;
		b->m_sweep.a = p->a;
		b->m_xf.R = p->R;
		b->m_xf.position = p->origin;
	}
}

namespace
{
// phClamp(C, -ph_maxLinearCorrection, 0) by branches, the in-range case first.
inline float32 phPositionCorrection(float32 C)
{
	if (__builtin_expect(C < 0.0f && !(-ph_maxLinearCorrection > C), 1))
	{
		return C;
	}
	__asm__ volatile("");
	if (!(C < 0.0f))
	{
		return 0.0f;
	}
	return -ph_maxLinearCorrection;
}

// The normal, point and separation at point j of a face contact, under the bodies' current
// transforms: the reference body holds the face (the manifold's local normal and point), the
// incident one the point.
template <phSinCosForm Form>
phAlwaysInline void phFacePoint(const phPositionConstraint& c, int32 j, phSolverPosition& reference,
	phSolverPosition& incident, phVec2& normal, phVec2& point, float32& separation)
{
	phFreshen<Form>(reference);
	normal = phMul(reference.R, c.localNormal);
	const phVec2 planePoint = phWorldPoint<Form>(reference, c.localPoint);
	point = phWorldPoint<Form>(incident, c.localPoints[j]);
	separation = phDot(point - planePoint, normal) - c.radius;
}

// One position correction at point j of a contact, under the bodies' current transforms; returns the
// point's separation before the correction.
template <phSinCosForm Form>
phAlwaysInline float32 phSolvePositionPoint(const phPositionConstraint& c, int32 j,
	phSolverPosition* __restrict positions, float32 baumgarte)
{
	phSolverPosition& pA = positions[c.indexA];
	phSolverPosition& pB = positions[c.indexB];

	// Normal, point and separation of the point.
	phVec2 normal;
	phVec2 point;
	float32 separation;
	if (c.type == phManifold::e_circles)
	{
		phVec2 pointA = phWorldPoint<Form>(pA, c.localPoint);
		phVec2 pointB = phWorldPoint<Form>(pB, c.localPoints[0]);
		if ((pointA - pointB).LengthSquared() > ph_epsilon * ph_epsilon)
		{
			normal = pointB - pointA;
			normal.Normalize();
		}
		else
		{
			normal.Set(1.0f, 0.0f);
		}

		point = 0.5f * (pointA + pointB);
		separation = phDot(pointB - pointA, normal) - c.radius;
	}
	else if (c.type == phManifold::e_faceA)
	{
		phFacePoint<Form>(c, j, pA, pB, normal, point, separation);
	}
	else
	{
		phFacePoint<Form>(c, j, pB, pA, normal, point, separation);
		// The normal points from A to B.
		normal = -normal;
	}

	phVec2 rA = point - pA.c;
	phVec2 rB = point - pB.c;

	// Leave the slop, and never push more than the largest correction at once.
	float32 C = phPositionCorrection(baumgarte * (separation + ph_linearSlop));

	// Only dynamic bodies move; their mass is normalised to 1 here.
	float32 rnA = phCross(rA, normal);
	float32 rnB = phCross(rB, normal);
	float32 K = c.invMassA + c.invMassB + c.invIA * rnA * rnA + c.invIB * rnB * rnB;

	float32 impulse = K > 0.0f ? -C / K : 0.0f;

	phVec2 P = impulse * normal;

	// A body without mass does not move.
	if (c.invMassA != 0.0f)
	{
		phSetPosition<Form>(pA, pA.c - c.invMassA * P, pA.a - c.invIA * phCross(rA, P));
	}

	if (c.invMassB != 0.0f)
	{
		phSetPosition<Form>(pB, pB.c + c.invMassB * P, pB.a + c.invIB * phCross(rB, P));
	}
	return separation;
}
}

namespace
{
// One iteration over the constraints; returns the least separation before the corrections.
template <phSinCosForm Form>
phAlwaysInline float32 phSolvePositionConstraints(const phPositionConstraint* constraints, int32 count,
	phSolverPosition* __restrict positions, float32 baumgarte)
{
	float32 minSeparation = 0.0f;
	for (const phPositionConstraint* c = constraints; c != constraints + count; ++c)
	{
		for (int32 j = 0; j < c->pointCount; ++j)
		{
			minSeparation = phMin(minSeparation, phSolvePositionPoint<Form>(*c, j, positions, baumgarte));
		}
	}
	return minSeparation;
}

#if PH_SINCOS_COPY
__attribute__((target("fma"))) float32 phSolvePositionConstraintsFused(const phPositionConstraint* constraints,
	int32 count, phSolverPosition* positions, float32 baumgarte)
{
	return phSolvePositionConstraints<e_sinCosFused>(constraints, count, positions, baumgarte);
}

float32 phSolvePositionConstraintsSeparate(const phPositionConstraint* constraints, int32 count,
	phSolverPosition* positions, float32 baumgarte)
{
	return phSolvePositionConstraints<e_sinCosSeparate>(constraints, count, positions, baumgarte);
}
#endif

float32 phSolvePositionConstraintsByLibrary(const phPositionConstraint* constraints, int32 count,
	phSolverPosition* positions, float32 baumgarte)
{
	return phSolvePositionConstraints<e_sinCosLibrary>(constraints, count, positions, baumgarte);
}
}

bool phContactSolver::SolvePositionConstraints(float32 baumgarte)
{
	float32 minSeparation;
	switch (phLibrarySinCosForm())
	{
#if PH_SINCOS_COPY
	case e_sinCosFused:
		minSeparation = phSolvePositionConstraintsFused(m_positionConstraints, m_constraintCount, m_positions,
			baumgarte);
		break;
	case e_sinCosSeparate:
		minSeparation = phSolvePositionConstraintsSeparate(m_positionConstraints, m_constraintCount, m_positions,
			baumgarte);
		break;
#endif
	default:
		minSeparation = phSolvePositionConstraintsByLibrary(m_positionConstraints, m_constraintCount, m_positions,
			baumgarte);
		break;
	}

	// Within tolerance when no point overlaps by more than one and a half slops.
	return minSeparation >= -1.5f * ph_linearSlop;
}
