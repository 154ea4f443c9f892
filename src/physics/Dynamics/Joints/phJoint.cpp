/*
 * Builds and frees joints of every kind in blocks of a phBlockAllocator, and holds the state and
 * helpers all kinds share. Create constructs the kind the definition names in a block of exactly
 * that kind's size. Destroy must free the block with that same size, which it finds again from the
 * joint's stored type. TakeBodies copies the bodies' current transforms and mass data into the
 * view the velocity iterations read.
 */
#include "Dynamics/Joints/phJoint.h"

#include "Common/phBlockAllocator.h"
#include "Dynamics/Joints/phDistanceJoint.h"
#include "Dynamics/Joints/phFrictionJoint.h"
#include "Dynamics/Joints/phGearJoint.h"
#include "Dynamics/Joints/phLineJoint.h"
#include "Dynamics/Joints/phMouseJoint.h"
#include "Dynamics/Joints/phPrismaticJoint.h"
#include "Dynamics/Joints/phPulleyJoint.h"
#include "Dynamics/Joints/phRevoluteJoint.h"
#include "Dynamics/Joints/phWeldJoint.h"
#include "Dynamics/phBody.h"

#include <cmath>
#include <new>

// Each kind lives in one allocator block, so a kind that grows past the largest block size stops
// the build here instead of overrunning its block.
static_assert(sizeof(phRevoluteJoint) <= ph_maxBlockSize);
static_assert(sizeof(phPrismaticJoint) <= ph_maxBlockSize);
static_assert(sizeof(phDistanceJoint) <= ph_maxBlockSize);
static_assert(sizeof(phWeldJoint) <= ph_maxBlockSize);
static_assert(sizeof(phLineJoint) <= ph_maxBlockSize);
static_assert(sizeof(phPulleyJoint) <= ph_maxBlockSize);
static_assert(sizeof(phFrictionJoint) <= ph_maxBlockSize);
static_assert(sizeof(phGearJoint) <= ph_maxBlockSize);
static_assert(sizeof(phMouseJoint) <= ph_maxBlockSize);

// Each case casts the definition to the kind its type names, so def must really be that derived
// definition. A failed allocation, or an unknown type including e_unknownJoint, returns null.
phJoint* phJoint::Create(const phJointDef* def, phBlockAllocator* allocator)
{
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
	case e_lineJoint:
	{
		void* mem = allocator->Allocate(sizeof(phLineJoint));
		return mem != nullptr ? new (mem) phLineJoint(static_cast<const phLineJointDef*>(def)) : nullptr;
	}
	case e_pulleyJoint:
	{
		void* mem = allocator->Allocate(sizeof(phPulleyJoint));
		return mem != nullptr ? new (mem) phPulleyJoint(static_cast<const phPulleyJointDef*>(def)) : nullptr;
	}
	case e_frictionJoint:
	{
		void* mem = allocator->Allocate(sizeof(phFrictionJoint));
		return mem != nullptr ? new (mem) phFrictionJoint(static_cast<const phFrictionJointDef*>(def)) : nullptr;
	}
	case e_gearJoint:
	{
		// A gear needs two joints it can read a coordinate from.
		const phGearJointDef* gearDef = static_cast<const phGearJointDef*>(def);
		// The definition is checked before allocating, so a rejected gear takes no block.
		if (!phGearJoint::IsValidDef(gearDef))
		{
			return nullptr;
		}
		void* mem = allocator->Allocate(sizeof(phGearJoint));
		return mem != nullptr ? new (mem) phGearJoint(gearDef) : nullptr;
	}
	case e_mouseJoint:
	{
		void* mem = allocator->Allocate(sizeof(phMouseJoint));
		return mem != nullptr ? new (mem) phMouseJoint(static_cast<const phMouseJointDef*>(def)) : nullptr;
	}
	default:
		return nullptr;
	}
}

void phJoint::Destroy(phJoint* joint, phBlockAllocator* allocator)
{
	// The type is read before the destructor runs, because members may not be read once the object
	// is destroyed.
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
	case e_lineJoint:
		allocator->Free(joint, sizeof(phLineJoint));
		break;
	case e_pulleyJoint:
		allocator->Free(joint, sizeof(phPulleyJoint));
		break;
	case e_frictionJoint:
		allocator->Free(joint, sizeof(phFrictionJoint));
		break;
	case e_gearJoint:
		allocator->Free(joint, sizeof(phGearJoint));
		break;
	case e_mouseJoint:
		allocator->Free(joint, sizeof(phMouseJoint));
		break;
	default:
		break;
	}
}

phJoint::phJoint(const phJointDef* def)
{
	// Only the bodies, the collide flag and the user data carry over from the definition; the list
	// links, both edges and the mass copies start empty.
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
	// Both bodies must be non-null, as each is dereferenced.
	return m_bodyA->IsActive() && m_bodyB->IsActive();
}

void phJoint::TakeBodies(phJointBodies& to, const phVec2& localAnchorA, const phVec2& localAnchorB) const
{
	const phBody* bA = m_bodyA;
	const phBody* bB = m_bodyB;
	// The anchor relative to the centre of mass, rotated into world axes. For a body turned a
	// quarter turn with local anchor (1, 0) and centre (0, 0), rA = (0, 1). The masses, inertias
	// and indices come from the bodies, not the joint's own copies.
	to.rA = phMul(bA->GetTransform().R, localAnchorA - bA->GetLocalCenter());
	to.rB = phMul(bB->GetTransform().R, localAnchorB - bB->GetLocalCenter());
	to.mA = bA->m_invMass;
	to.mB = bB->m_invMass;
	to.iA = bA->m_invI;
	to.iB = bB->m_invI;
	to.indexA = bA->m_islandIndex;
	to.indexB = bB->m_islandIndex;
}
