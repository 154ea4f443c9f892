#include "Dynamics/Joints/phJoint.h"

#include "Common/phBlockAllocator.h"
#include "Dynamics/Joints/phDistanceJoint.h"
#include "Dynamics/Joints/phPrismaticJoint.h"
#include "Dynamics/Joints/phRevoluteJoint.h"
#include "Dynamics/Joints/phWeldJoint.h"
#include "Dynamics/phBody.h"

#include <cmath>
#include <new>

static_assert(sizeof(phRevoluteJoint) <= ph_maxBlockSize);
static_assert(sizeof(phPrismaticJoint) <= ph_maxBlockSize);
static_assert(sizeof(phDistanceJoint) <= ph_maxBlockSize);
static_assert(sizeof(phWeldJoint) <= ph_maxBlockSize);

float32 phWrapAngle(float32 angle)
{
	const float32 pi = 3.1415927f;
	const float32 twoPi = 6.2831855f;

	if (!std::isfinite(angle))
	{
		return angle;
	}

	// Beyond a few dozen turns the loops below would run long, and far enough out adding a turn
	// no longer changes the float at all.
	const float32 manyTurns = 256.0f;
	if (phAbs(angle) > manyTurns)
	{
		angle = std::fmod(angle, twoPi);
	}

	while (angle < -pi)
	{
		angle += twoPi;
	}
	while (angle > pi)
	{
		angle -= twoPi;
	}
	return angle;
}

phJoint* phJoint::Create(const phJointDef* def, phBlockAllocator* allocator)
{
	// Line, pulley, friction, gear and mouse joints are not built yet: the factory gives null for
	// them as for any unknown kind.
	switch (def->type)
	{
	case e_revoluteJoint:
	{
		void* mem = allocator->Allocate(sizeof(phRevoluteJoint));
		return mem != nullptr ? new (mem) phRevoluteJoint(static_cast<const phRevoluteJointDef*>(def)) : nullptr;
	}
	case e_prismaticJoint:
	{
		void* mem = allocator->Allocate(sizeof(phPrismaticJoint));
		return mem != nullptr ? new (mem) phPrismaticJoint(static_cast<const phPrismaticJointDef*>(def)) : nullptr;
	}
	case e_distanceJoint:
	{
		void* mem = allocator->Allocate(sizeof(phDistanceJoint));
		return mem != nullptr ? new (mem) phDistanceJoint(static_cast<const phDistanceJointDef*>(def)) : nullptr;
	}
	case e_weldJoint:
	{
		void* mem = allocator->Allocate(sizeof(phWeldJoint));
		return mem != nullptr ? new (mem) phWeldJoint(static_cast<const phWeldJointDef*>(def)) : nullptr;
	}
	default:
		return nullptr;
	}
}

void phJoint::Destroy(phJoint* joint, phBlockAllocator* allocator)
{
	const phJointType type = joint->m_type;
	joint->~phJoint();

	switch (type)
	{
	case e_revoluteJoint:
		allocator->Free(joint, sizeof(phRevoluteJoint));
		break;
	case e_prismaticJoint:
		allocator->Free(joint, sizeof(phPrismaticJoint));
		break;
	case e_distanceJoint:
		allocator->Free(joint, sizeof(phDistanceJoint));
		break;
	case e_weldJoint:
		allocator->Free(joint, sizeof(phWeldJoint));
		break;
	default:
		break;
	}
}

phJoint::phJoint(const phJointDef* def)
{
	m_type = def->type;
	m_prev = nullptr;
	m_next = nullptr;
	m_bodyA = def->bodyA;
	m_bodyB = def->bodyB;
	m_collideConnected = def->collideConnected;
	m_islandFlag = false;
	m_userData = def->userData;

	m_edgeA.joint = nullptr;
	m_edgeA.other = nullptr;
	m_edgeA.prev = nullptr;
	m_edgeA.next = nullptr;

	m_edgeB.joint = nullptr;
	m_edgeB.other = nullptr;
	m_edgeB.prev = nullptr;
	m_edgeB.next = nullptr;

	m_localCenterA.SetZero();
	m_localCenterB.SetZero();
	m_invMassA = 0.0f;
	m_invIA = 0.0f;
	m_invMassB = 0.0f;
	m_invIB = 0.0f;
}

bool phJoint::IsActive() const
{
	return m_bodyA->IsActive() && m_bodyB->IsActive();
}
