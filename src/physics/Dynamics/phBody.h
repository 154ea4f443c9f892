#pragma once

#include "Collision/Shapes/phShape.h"
#include "Common/phMath.h"

class phFixture;
class phJoint;
class phContact;
class phWorld;
struct phFixtureDef;
struct phJointEdge;
struct phContactEdge;

enum phBodyType
{
	// Never moves; zero mass.
	ph_staticBody = 0,
	// Moves by its velocity; zero mass, untouched by forces and contacts.
	ph_kinematicBody = 1,
	// Fully simulated.
	ph_dynamicBody = 2,
};

// What phWorld::CreateBody builds a body from.
struct phBodyDef
{
	phBodyType type = ph_staticBody;
	// The body origin in world coordinates.
	phVec2 position = phVec2(0.0f, 0.0f);
	float32 angle = 0.0f;
	// Velocity of the origin.
	phVec2 linearVelocity = phVec2(0.0f, 0.0f);
	float32 angularVelocity = 0.0f;
	float32 linearDamping = 0.0f;
	float32 angularDamping = 0.0f;
	bool allowSleep = true;
	bool awake = true;
	bool fixedRotation = false;
	// Stored only: the step has no continuous-collision pass.
	bool bullet = false;
	// An inactive body's fixtures get no broad-phase proxies.
	bool active = true;
	void* userData = nullptr;
	// Not read by the body.
	float32 inertiaScale = 1.0f;
};

// One rigid object of the world. Made and freed only through phWorld::CreateBody and
// phWorld::DestroyBody.
class phBody
{
public:
	// A new fixture from the definition, or null while the world is locked.
	phFixture* CreateFixture(const phFixtureDef* def);

	// Destroys the fixture and its contacts; nothing while the world is locked.
	void DestroyFixture(phFixture* fixture);

	// Moves the body's origin; velocities and the awake state are kept. Nothing while the world is
	// locked.
	void SetTransform(const phVec2& position, float32 angle);

	const phTransform& GetTransform() const { return m_xf; }
	const phVec2& GetPosition() const { return m_xf.position; }
	float32 GetAngle() const { return m_sweep.a; }
	const phVec2& GetWorldCenter() const { return m_sweep.c; }
	const phVec2& GetLocalCenter() const { return m_sweep.localCenter; }

	void SetLinearVelocity(const phVec2& v);
	const phVec2& GetLinearVelocity() const { return m_linearVelocity; }
	void SetAngularVelocity(float32 omega);
	float32 GetAngularVelocity() const { return m_angularVelocity; }

	// A force at a world point, accumulated until the end of the step. Dynamic bodies only.
	void ApplyForce(const phVec2& force, const phVec2& point);
	void ApplyTorque(float32 torque);
	// An immediate change of momentum at a world point. Dynamic bodies only.
	void ApplyLinearImpulse(const phVec2& impulse, const phVec2& point);

	float32 GetMass() const { return m_mass; }
	// Rotational inertia about the body origin.
	float32 GetInertia() const { return m_I + m_mass * phDot(m_sweep.localCenter, m_sweep.localCenter); }
	void GetMassData(phMassData* data) const;

	// Replaces the mass properties (inertia about the body origin). Dynamic bodies only; nothing
	// while the world is locked.
	void SetMassData(const phMassData* data);

	// Mass properties from the fixtures' densities.
	void ResetMassData();

	phVec2 GetWorldPoint(const phVec2& localPoint) const { return phMul(m_xf, localPoint); }
	phVec2 GetWorldVector(const phVec2& localVector) const { return phMul(m_xf.R, localVector); }
	phVec2 GetLocalPoint(const phVec2& worldPoint) const { return phMulT(m_xf, worldPoint); }
	phVec2 GetLocalVector(const phVec2& worldVector) const { return phMulT(m_xf.R, worldVector); }

	// Velocity of a world point fixed to the body.
	phVec2 GetLinearVelocityFromWorldPoint(const phVec2& worldPoint) const
	{
		return m_linearVelocity + phCross(m_angularVelocity, worldPoint - m_sweep.c);
	}

	phVec2 GetLinearVelocityFromLocalPoint(const phVec2& localPoint) const
	{
		return GetLinearVelocityFromWorldPoint(GetWorldPoint(localPoint));
	}

	float32 GetLinearDamping() const { return m_linearDamping; }
	void SetLinearDamping(float32 damping) { m_linearDamping = damping; }
	float32 GetAngularDamping() const { return m_angularDamping; }
	void SetAngularDamping(float32 damping) { m_angularDamping = damping; }

	void SetType(phBodyType type);
	phBodyType GetType() const { return m_type; }

	bool IsBullet() const { return (m_flags & e_bulletFlag) != 0; }
	bool IsSleepingAllowed() const { return (m_flags & e_autoSleepFlag) != 0; }
	bool IsFixedRotation() const { return (m_flags & e_fixedRotationFlag) != 0; }
	bool IsActive() const { return (m_flags & e_activeFlag) != 0; }

	// true: wake with sleep time 0. false: put to sleep with velocities, force and torque cleared.
	void SetAwake(bool flag);
	bool IsAwake() const { return (m_flags & e_awakeFlag) != 0; }

	// The creation number of the body, unique in the process.
	int32 GetSerial() const { return m_serial; }

	phFixture* GetFixtureList() { return m_fixtureList; }
	const phFixture* GetFixtureList() const { return m_fixtureList; }
	int32 GetFixtureCount() const { return m_fixtureCount; }
	phJointEdge* GetJointList() { return m_jointList; }
	const phJointEdge* GetJointList() const { return m_jointList; }
	phContactEdge* GetContactList() { return m_contactList; }
	const phContactEdge* GetContactList() const { return m_contactList; }

	phBody* GetNext() { return m_next; }
	const phBody* GetNext() const { return m_next; }

	void* GetUserData() const { return m_userData; }
	void SetUserData(void* data) { m_userData = data; }

	phWorld* GetWorld() { return m_world; }
	const phWorld* GetWorld() const { return m_world; }

	// False when neither body is dynamic or a joint between them forbids contacts.
	bool ShouldCollide(const phBody* other) const;

	// The creation number.
	int32 m_serial;
	// Gravity reaches the body only while this is set; the owner writes it.
	bool m_gravityEffected;

private:
	friend class phWorld;
	friend class phIsland;
	friend class phContactManager;
	friend class phContact;
	friend class phContactSolver;
	friend class phFixture;
	friend class phJoint;
	friend class phRevoluteJoint;
	friend class phPrismaticJoint;
	friend class phWeldJoint;
	friend class phDistanceJoint;
	friend class phLineJoint;
	friend class phAxisJoint;
	friend class phPulleyJoint;
	friend class phFrictionJoint;
	friend class phGearJoint;
	friend class phMouseJoint;

	enum
	{
		e_islandFlag = 0x0001,
		e_awakeFlag = 0x0002,
		e_autoSleepFlag = 0x0004,
		e_bulletFlag = 0x0008,
		e_fixedRotationFlag = 0x0010,
		e_activeFlag = 0x0020,
	};

	phBody(const phBodyDef* def, phWorld* world);
	~phBody() = default;

	// Moves every proxy over the swept shape from the start of the step to its end.
	void SynchronizeFixtures();

	// The origin transform from the sweep's end state; inline, as the joints' position iterations
	// call it twice per joint.
	void SynchronizeTransform()
	{
		m_xf.R.Set(m_sweep.a);
		m_xf.position = m_sweep.c - phMul(m_xf.R, m_sweep.localCenter);
	}

	// Sets the sweep's end angle and updates the transform, keeping the rotation when the angle is
	// unchanged (the transform is in step with the sweep whenever this is called).
	void SynchronizeTransform(float32 angle)
	{
		if (angle != m_sweep.a)
		{
			m_sweep.a = angle;
			m_xf.R.Set(angle);
		}
		m_xf.position = m_sweep.c - phMul(m_xf.R, m_sweep.localCenter);
	}

	// SetAwake(true): a sleeping body wakes with sleep time 0, while an awake one keeps its rest, so
	// that a resting island is not kept from sleep by its contacts starting or stopping to touch.
	void Wake()
	{
		if ((m_flags & e_awakeFlag) == 0)
		{
			m_flags |= e_awakeFlag;
			m_sleepTime = 0.0f;
		}
	}

	// Keeps the velocity of the origin when the centre of mass moves from oldCenter to m_sweep.c.
	void ShiftCenterVelocity(const phVec2& oldCenter);

	phBodyType m_type;
	uint16 m_flags;
	int32 m_islandIndex;

	phTransform m_xf;
	phSweep m_sweep;

	phVec2 m_linearVelocity;
	float32 m_angularVelocity;

	phVec2 m_force;
	float32 m_torque;

	phWorld* m_world;
	phBody* m_prev;
	phBody* m_next;

	phFixture* m_fixtureList;
	int32 m_fixtureCount;

	phJointEdge* m_jointList;
	phContactEdge* m_contactList;

	float32 m_mass, m_invMass;
	// Rotational inertia about the centre of mass.
	float32 m_I, m_invI;

	float32 m_linearDamping;
	float32 m_angularDamping;

	float32 m_sleepTime;

	void* m_userData;
};
