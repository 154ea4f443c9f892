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
	m_positionBlocks = phAllocateArray<phPositionLanes>(m_allocator, count);
	m_positionBlockCount = 0;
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
	// is solved at, the blocks of each level for either pass, and then each contact's velocity and
	// position constraints worked out into their lanes.
	int32* slotsA = phAllocateArray<int32>(m_allocator, count);
	int32* slotsB = phAllocateArray<int32>(m_allocator, count);
	int32* levels = phAllocateArray<int32>(m_allocator, count);
	int32* visits = phAllocateArray<int32>(m_allocator, count);
	int32* pointCounts = phAllocateArray<int32>(m_allocator, count);
	phWorldManifold* worldManifolds = phAllocateArray<phWorldManifold>(m_allocator, count);
	phLanePlace* positionPlaces = phAllocateArray<phLanePlace>(m_allocator, count);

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
	FormPositionBlocks(pointCounts, positionPlaces);
	for (int32 i = 0; i < count; ++i)
	{
		InitConstraint(i, impulseRatio, worldManifolds[i], pointCounts[i], positionPlaces[i]);
	}

	m_allocator->Free(positionPlaces);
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
	m_allocator->Free(m_positionBlocks);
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

void phContactSolver::FormPositionBlocks(const int32* pointCounts, phLanePlace* places)
{
	// Runs of contacts in the visiting order, up to four, no two of which share a body that the
	// position pass moves (one with mass): within a level that never happens, so a run ends with its
	// level or when it is full.
	auto moved = [](const phBody* body) { return body->m_mass * body->m_invMass != 0.0f; };
	struct phRunBody
	{
		const phBody* body;
		bool moved;
	};
	phRunBody runBodies[2 * ph_laneCount];
	int32 runBodyCount = 0;
	auto conflicts = [&](const phBody* body)
	{
		for (int32 k = 0; k < runBodyCount; ++k)
		{
			if (runBodies[k].body == body && (runBodies[k].moved || moved(body)))
			{
				return true;
			}
		}
		return false;
	};

	for (int32 k = 0; k < m_constraintCount; ++k)
	{
		const int32 i = m_order[k];
		const phBody* bodyA = m_contactBodies[i].bodyA;
		const phBody* bodyB = m_contactBodies[i].bodyB;
		const int32 open = m_positionBlockCount - 1;
		if (open < 0 || m_positionBlocks[open].laneCount == ph_laneCount || conflicts(bodyA) || conflicts(bodyB))
		{
			phPositionLanes& block = m_positionBlocks[m_positionBlockCount++];
			std::memset(&block, 0, sizeof(block));
			for (int32 lane = 0; lane < ph_laneCount; ++lane)
			{
				block.indexRef[lane] = bodyA->m_islandIndex;
				block.indexInc[lane] = bodyB->m_islandIndex;
			}
			runBodyCount = 0;
		}
		runBodies[runBodyCount++] = { bodyA, moved(bodyA) };
		runBodies[runBodyCount++] = { bodyB, moved(bodyB) };

		phPositionLanes& block = m_positionBlocks[m_positionBlockCount - 1];
		const int32 lane = block.laneCount++;
		block.pointCount = phMax(block.pointCount, pointCounts[i]);
		places[i] = { m_positionBlockCount - 1, lane };
	}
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
	int32 pointCount, phLanePlace positionPlace)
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

	// The position constraint, in its lane; the position pass works with the masses normalised to 1
	// for a body that moves.
	phPositionLanes& positions = m_positionBlocks[positionPlace.block];
	const int32 positionLane = positionPlace.lane;
	const bool faceB = manifold->type == phManifold::e_faceB;
	const phBody* reference = faceB ? bodyB : bodyA;
	const phBody* incident = faceB ? bodyA : bodyB;
	positions.localNormalX[positionLane] = manifold->localNormal.x;
	positions.localNormalY[positionLane] = manifold->localNormal.y;
	positions.localPointX[positionLane] = manifold->localPoint.x;
	positions.localPointY[positionLane] = manifold->localPoint.y;
	positions.invMassRef[positionLane] = reference->m_mass * reference->m_invMass;
	positions.invIRef[positionLane] = reference->m_mass * reference->m_invI;
	positions.invMassInc[positionLane] = incident->m_mass * incident->m_invMass;
	positions.invIInc[positionLane] = incident->m_mass * incident->m_invI;
	positions.massSum[positionLane] = bodyA->m_mass * mA + bodyB->m_mass * mB;
	positions.radius[positionLane] = fixtureA->GetShape()->m_radius + fixtureB->GetShape()->m_radius;
	positions.circles[positionLane] = manifold->type == phManifold::e_circles ? -1 : 0;
	positions.faceB[positionLane] = faceB ? -1 : 0;
	positions.hasCircles = positions.hasCircles || manifold->type == phManifold::e_circles;
	positions.indexRef[positionLane] = reference->m_islandIndex;
	positions.indexInc[positionLane] = incident->m_islandIndex;

	for (int32 j = 0; j < pointCount; ++j)
	{
		const phManifoldPoint* mp = manifold->points + j;
		phContactLanesPoint& lp = block.points[j];
		positions.localPointsX[j][positionLane] = mp->localPoint.x;
		positions.localPointsY[j][positionLane] = mp->localPoint.y;
		positions.points[j][positionLane] = -1;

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

// The rotation of the body's current angle, where it lags behind (StorePositions).
template <phSinCosForm Form>
phAlwaysInline void phFreshen(phSolverPosition& p)
{
	if ((p.flags & phSolverPosition::e_stale) != 0)
	{
		phSetRotation<Form>(p.R, p.a);
		p.flags &= ~phSolverPosition::e_stale;
	}
}

// The positions of the bodies on one side of a block's contacts, a body per lane, as
// phSolverPosition holds them: R's columns are (r11, r21) and (r12, r22).
struct phLanePositions
{
	phLanes cx, cy, a;
	phLaneMask lazy, stale;
	phLanes r11, r21, r12, r22;
	phLanes ox, oy;
	phLanes lcx, lcy;
};

// Each run of four floats of a phSolverPosition.
constexpr int32 ph_positionRuns = 3;
static_assert(sizeof(phSolverPosition) == ph_positionRuns * sizeof(phLanes));

phAlwaysInline phLanes phLoadRun(const phSolverPosition& p, int32 run)
{
	phLanes v;
	__builtin_memcpy(&v, reinterpret_cast<const char*>(&p) + run * sizeof(phLanes), sizeof(v));
	return v;
}

phAlwaysInline void phStoreRun(phSolverPosition& p, int32 run, phLanes v)
{
	__builtin_memcpy(reinterpret_cast<char*>(&p) + run * sizeof(phLanes), &v, sizeof(v));
}

// Four runs of four in, their columns out (and back again).
phAlwaysInline void phTranspose(phLanes& a, phLanes& b, phLanes& c, phLanes& d)
{
	const phLanes ab01 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
	const phLanes ab23 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
	const phLanes cd01 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
	const phLanes cd23 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
	a = __builtin_shufflevector(ab01, cd01, 0, 1, 4, 5);
	b = __builtin_shufflevector(ab01, cd01, 2, 3, 6, 7);
	c = __builtin_shufflevector(ab23, cd23, 0, 1, 4, 5);
	d = __builtin_shufflevector(ab23, cd23, 2, 3, 6, 7);
}

phAlwaysInline phLanePositions phGatherPositions(const phSolverPosition* positions, const int32 index[ph_laneCount])
{
	phLanes runs[ph_positionRuns][ph_laneCount];
	for (int32 run = 0; run < ph_positionRuns; ++run)
	{
		for (int32 lane = 0; lane < ph_laneCount; ++lane)
		{
			runs[run][lane] = phLoadRun(positions[index[lane]], run);
		}
		phTranspose(runs[run][0], runs[run][1], runs[run][2], runs[run][3]);
	}
	const phLaneMask flags = std::bit_cast<phLaneMask>(runs[0][3]);
	return { runs[0][0], runs[0][1], runs[0][2], (flags & phSolverPosition::e_lazy) != 0,
		(flags & phSolverPosition::e_stale) != 0, runs[1][0], runs[1][1], runs[1][2], runs[1][3], runs[2][0],
		runs[2][1], runs[2][2], runs[2][3] };
}

// Stores the lanes the mask holds.
phAlwaysInline void phScatterPositions(phSolverPosition* positions, const int32 index[ph_laneCount], int32 laneBits,
	const phLanePositions& p)
{
	const phLaneMask flags = (p.lazy & phSolverPosition::e_lazy) | (p.stale & phSolverPosition::e_stale);
	phLanes runs[ph_positionRuns][ph_laneCount] = { { p.cx, p.cy, p.a, std::bit_cast<phLanes>(flags) },
		{ p.r11, p.r21, p.r12, p.r22 }, { p.ox, p.oy, p.lcx, p.lcy } };
	for (int32 run = 0; run < ph_positionRuns; ++run)
	{
		phTranspose(runs[run][0], runs[run][1], runs[run][2], runs[run][3]);
	}
	for (int32 lane = 0; lane < ph_laneCount; ++lane)
	{
		if ((laneBits & (1 << lane)) != 0)
		{
			for (int32 run = 0; run < ph_positionRuns; ++run)
			{
				phStoreRun(positions[index[lane]], run, runs[run][lane]);
			}
		}
	}
}

// The rotation of the current angle in the lanes the mask holds, which are then no longer stale.
template <phSinCosForm Form>
phAlwaysInline void phRotate(phLanePositions& p, phLaneMask mask)
{
	phLanes s, c;
	phSinCosLanes<Form>(p.a, mask, s, c);
	p.r11 = phSelect(mask, c, p.r11);
	p.r21 = phSelect(mask, s, p.r21);
	p.r12 = phSelect(mask, -s, p.r12);
	p.r22 = phSelect(mask, c, p.r22);
	p.stale &= ~mask;
}

// Brings the rotation up to date with the angle in the stale lanes of the mask.
template <phSinCosForm Form>
phAlwaysInline void phFreshen(phLanePositions& p, phLaneMask mask)
{
	const phLaneMask stale = mask & p.stale;
	if (phLaneBits(stale) != 0)
	{
		phRotate<Form>(p, stale);
	}
}

// A point fixed to the body, in world coordinates (the body's GetWorldPoint), in the lanes of the
// mask. With a zero local point the rotation's terms are products of zero, and adding a zero to a
// coordinate that is not zero leaves it as it is: the point of a stale lane is then the origin,
// whatever the rotation.
template <phSinCosForm Form>
phAlwaysInline void phWorldPoint(phLanePositions& p, phLanes localX, phLanes localY, phLaneMask mask, phLanes& x,
	phLanes& y)
{
	const phLanes zero = phSplat(0.0f);
	const phLaneMask stale = mask & p.stale;
	phLaneMask atOrigin = {};
	if (__builtin_expect(phLaneBits(stale) != 0, 0))
	{
		atOrigin = stale & (localX == zero) & (localY == zero) & (p.ox != zero) & (p.oy != zero);
		phFreshen<Form>(p, stale & ~atOrigin);
	}
	x = phSelect(atOrigin, p.ox, p.ox + p.r11 * localX + p.r12 * localY);
	y = phSelect(atOrigin, p.oy, p.oy + p.r21 * localX + p.r22 * localY);
}

// Turns the bodies of the mask's lanes to the angle and refreshes the origin transform from the
// centre of mass (the body's SynchronizeTransform); a body whose angle did not change keeps its
// rotation. A body with its centre of mass at the origin leaves the rotation stale while the angle
// is finite (so that the rotation's entries are finite), and its origin is then the centre of mass
// unless a coordinate of that is zero.
template <phSinCosForm Form>
phAlwaysInline void phSetAngle(phLanePositions& p, phLanes angle, phLaneMask mask)
{
	const phLanes zero = phSplat(0.0f);
	const phLaneMask changed = mask & (angle != p.a);
	if (__builtin_expect(phLaneBits(changed) != 0, 1))
	{
		p.a = phSelect(changed, angle, p.a);
		const phLaneMask finite = (std::bit_cast<phLaneMask>(angle) & 0x7fffffff) < 0x7f800000;
		const phLaneMask staying = changed & p.lazy & finite;
		p.stale |= staying;
		const phLaneMask turned = changed & ~staying;
		if (phLaneBits(turned) != 0)
		{
			phRotate<Form>(p, turned);
		}
	}
	const phLaneMask stale = mask & p.stale;
	phLaneMask atCentre = {};
	if (phLaneBits(stale) != 0)
	{
		atCentre = stale & (p.cx != zero) & (p.cy != zero);
		phFreshen<Form>(p, stale & ~atCentre);
	}
	const phLanes ox = p.cx - (p.r11 * p.lcx + p.r12 * p.lcy);
	const phLanes oy = p.cy - (p.r21 * p.lcx + p.r22 * p.lcy);
	p.ox = phSelect(atCentre, p.cx, phSelect(mask, ox, p.ox));
	p.oy = phSelect(atCentre, p.cy, phSelect(mask, oy, p.oy));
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
		p->flags = p->localCenter.x == 0.0f && p->localCenter.y == 0.0f ? phSolverPosition::e_lazy : 0;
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
// phClamp(C, -ph_maxLinearCorrection, 0), lane by lane.
phAlwaysInline phLanes phPositionCorrection(phLanes C)
{
	const phLanes zero = phSplat(0.0f);
	const phLanes limit = phSplat(-ph_maxLinearCorrection);
	const phLaneMask below = C < zero;
	return phSelect(below & ~(limit > C), C, phSelect(below, limit, zero));
}

// The least separation before the corrections of one iteration, phMin'd over the points in the
// visiting order. Without NaNs the order does not matter, and the points are taken in lanes; a
// block with a NaN separation is folded in one point at a time.
struct phSeparationFold
{
	float32 folded = 0.0f;
	phLanes least = phSplat(INFINITY);
	bool anyInLanes = false;
};

phAlwaysInline void phFoldSeparations(phSeparationFold& fold, const phPositionLanes& c, const phLanes* separations)
{
	bool nan = false;
	for (int32 j = 0; j < c.pointCount; ++j)
	{
		nan = nan || phLaneBits(c.points[j] & (separations[j] != separations[j])) != 0;
	}
	if (__builtin_expect(!nan, 1))
	{
		for (int32 j = 0; j < c.pointCount; ++j)
		{
			fold.least = phMin(fold.least, phSelect(c.points[j], separations[j], phSplat(INFINITY)));
		}
		fold.anyInLanes = true;
		return;
	}
	__asm__ volatile("");
	if (fold.anyInLanes)
	{
		fold.folded = phMin(fold.folded, phMin(phMin(fold.least[0], fold.least[1]), phMin(fold.least[2], fold.least[3])));
		fold.least = phSplat(INFINITY);
		fold.anyInLanes = false;
	}
	for (int32 lane = 0; lane < c.laneCount; ++lane)
	{
		for (int32 j = 0; j < c.pointCount; ++j)
		{
			if (c.points[j][lane] != 0)
			{
				fold.folded = phMin(fold.folded, separations[j][lane]);
			}
		}
	}
}

phAlwaysInline float32 phFoldedSeparation(const phSeparationFold& fold)
{
	if (!fold.anyInLanes)
	{
		return fold.folded;
	}
	return phMin(fold.folded, phMin(phMin(fold.least[0], fold.least[1]), phMin(fold.least[2], fold.least[3])));
}

// The arithmetic is that of one contact point's correction, spelled out per component in the same
// order so that every rounding is the same: A is the reference body of a contact with a circle or
// face of A, B that of one with a face of B.
//
// One position correction at point j of the block's contacts, under the bodies' current transforms;
// returns the points' separations before the correction.
template <phSinCosForm Form>
phAlwaysInline phLanes phSolvePositionPoint(const phPositionLanes& c, int32 j, phLanePositions& ref,
	phLanePositions& inc, float32 baumgarte)
{
	const phLaneMask solved = c.points[j];

	// The reference face's normal and point, and the incident point, in world coordinates.
	phFreshen<Form>(ref, solved & ~c.circles);
	const phLanes faceNormalX = ref.r11 * c.localNormalX + ref.r12 * c.localNormalY;
	const phLanes faceNormalY = ref.r21 * c.localNormalX + ref.r22 * c.localNormalY;
	phLanes planeX, planeY, incidentX, incidentY;
	phWorldPoint<Form>(ref, c.localPointX, c.localPointY, solved, planeX, planeY);
	phWorldPoint<Form>(inc, c.localPointsX[j], c.localPointsY[j], solved, incidentX, incidentY);

	// Normal, point and separation of the point: the incident point against the reference face, or
	// circle B's centre against circle A's.
	phLanes normalX = faceNormalX;
	phLanes normalY = faceNormalY;
	phLanes pointX = incidentX;
	phLanes pointY = incidentY;
	if (c.hasCircles)
	{
		const phLanes dx = planeX - incidentX;
		const phLanes dy = planeY - incidentY;
		const phLaneMask apart = dx * dx + dy * dy > phSplat(ph_epsilon * ph_epsilon);
		phLanes nx = incidentX - planeX;
		phLanes ny = incidentY - planeY;
		const phLanes length = phSqrt(nx * nx + ny * ny);
		const phLaneMask scaled = ~(length < phSplat(ph_epsilon));
		const phLanes invLength = phSplat(1.0f) / length;
		nx = phSelect(scaled, nx * invLength, nx);
		ny = phSelect(scaled, ny * invLength, ny);
		normalX = phSelect(c.circles, phSelect(apart, nx, phSplat(1.0f)), normalX);
		normalY = phSelect(c.circles, phSelect(apart, ny, phSplat(0.0f)), normalY);
		pointX = phSelect(c.circles, phSplat(0.5f) * (planeX + incidentX), pointX);
		pointY = phSelect(c.circles, phSplat(0.5f) * (planeY + incidentY), pointY);
	}
	const phLanes separation = (incidentX - planeX) * normalX + (incidentY - planeY) * normalY - c.radius;
	// The normal points from A to B.
	normalX = phSelect(c.faceB, -normalX, normalX);
	normalY = phSelect(c.faceB, -normalY, normalY);

	const phLanes rRefX = pointX - ref.cx;
	const phLanes rRefY = pointY - ref.cy;
	const phLanes rIncX = pointX - inc.cx;
	const phLanes rIncY = pointY - inc.cy;

	// Leave the slop, and never push more than the largest correction at once.
	const phLanes C = phPositionCorrection(phSplat(baumgarte) * (separation + phSplat(ph_linearSlop)));

	// Only dynamic bodies move; their mass is normalised to 1 here.
	const phLanes rnRef = rRefX * normalY - rRefY * normalX;
	const phLanes rnInc = rIncX * normalY - rIncY * normalX;
	const phLanes turnRef = c.invIRef * rnRef * rnRef;
	const phLanes turnInc = c.invIInc * rnInc * rnInc;
	const phLanes K = c.massSum + phSelect(c.faceB, turnInc, turnRef) + phSelect(c.faceB, turnRef, turnInc);

	const phLanes zero = phSplat(0.0f);
	const phLanes impulse = phSelect(K > zero, -C / K, zero);
	const phLanes Px = impulse * normalX;
	const phLanes Py = impulse * normalY;

	// A body without mass does not move; A gives up P, B takes it.
	const phLaneMask movesRef = solved & (c.invMassRef != zero);
	if (phLaneBits(movesRef) != 0)
	{
		const phLanes dx = c.invMassRef * Px;
		const phLanes dy = c.invMassRef * Py;
		const phLanes turn = c.invIRef * (rRefX * Py - rRefY * Px);
		ref.cx = phSelect(movesRef, phSelect(c.faceB, ref.cx + dx, ref.cx - dx), ref.cx);
		ref.cy = phSelect(movesRef, phSelect(c.faceB, ref.cy + dy, ref.cy - dy), ref.cy);
		phSetAngle<Form>(ref, phSelect(c.faceB, ref.a + turn, ref.a - turn), movesRef);
	}
	const phLaneMask movesInc = solved & (c.invMassInc != zero);
	if (phLaneBits(movesInc) != 0)
	{
		const phLanes dx = c.invMassInc * Px;
		const phLanes dy = c.invMassInc * Py;
		const phLanes turn = c.invIInc * (rIncX * Py - rIncY * Px);
		inc.cx = phSelect(movesInc, phSelect(c.faceB, inc.cx - dx, inc.cx + dx), inc.cx);
		inc.cy = phSelect(movesInc, phSelect(c.faceB, inc.cy - dy, inc.cy + dy), inc.cy);
		phSetAngle<Form>(inc, phSelect(c.faceB, inc.a - turn, inc.a + turn), movesInc);
	}
	return separation;
}

// One iteration over the blocks; returns the least separation before the corrections.
template <phSinCosForm Form>
phAlwaysInline float32 phSolvePositionBlocks(const phPositionLanes* blocks, int32 count,
	phSolverPosition* __restrict positions, float32 baumgarte)
{
	phSeparationFold fold;
	for (const phPositionLanes* c = blocks; c != blocks + count; ++c)
	{
		phLanePositions ref = phGatherPositions(positions, c->indexRef);
		phLanePositions inc = phGatherPositions(positions, c->indexInc);
		phLanes separations[ph_maxManifoldPoints];
		for (int32 j = 0; j < c->pointCount; ++j)
		{
			separations[j] = phSolvePositionPoint<Form>(*c, j, ref, inc, baumgarte);
		}
		phFoldSeparations(fold, *c, separations);
		const phLanes zero = phSplat(0.0f);
		const phLaneMask used = c->points[0];
		phScatterPositions(positions, c->indexRef, phLaneBits(used & (c->invMassRef != zero)), ref);
		phScatterPositions(positions, c->indexInc, phLaneBits(used & (c->invMassInc != zero)), inc);
	}
	return phFoldedSeparation(fold);
}

#if PH_SINCOS_COPY
__attribute__((target("fma"))) float32 phSolvePositionBlocksFused(const phPositionLanes* blocks, int32 count,
	phSolverPosition* positions, float32 baumgarte)
{
	return phSolvePositionBlocks<e_sinCosFused>(blocks, count, positions, baumgarte);
}

float32 phSolvePositionBlocksSeparate(const phPositionLanes* blocks, int32 count, phSolverPosition* positions,
	float32 baumgarte)
{
	return phSolvePositionBlocks<e_sinCosSeparate>(blocks, count, positions, baumgarte);
}
#endif

float32 phSolvePositionBlocksByLibrary(const phPositionLanes* blocks, int32 count, phSolverPosition* positions,
	float32 baumgarte)
{
	return phSolvePositionBlocks<e_sinCosLibrary>(blocks, count, positions, baumgarte);
}
}

bool phContactSolver::SolvePositionConstraints(float32 baumgarte)
{
	float32 minSeparation;
	switch (phLibrarySinCosForm())
	{
#if PH_SINCOS_COPY
	case e_sinCosFused:
		minSeparation = phSolvePositionBlocksFused(m_positionBlocks, m_positionBlockCount, m_positions, baumgarte);
		break;
	case e_sinCosSeparate:
		minSeparation = phSolvePositionBlocksSeparate(m_positionBlocks, m_positionBlockCount, m_positions, baumgarte);
		break;
#endif
	default:
		minSeparation = phSolvePositionBlocksByLibrary(m_positionBlocks, m_positionBlockCount, m_positions, baumgarte);
		break;
	}

	// Within tolerance when no point overlaps by more than one and a half slops.
	return minSeparation >= -1.5f * ph_linearSlop;
}
