#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"
#include "core/BitCollection.h"
#include "physical/CollisionCallback.h"
#include "physical/JointLink.h"
#include "physical/MergeLinkNode.h"

#include <boost/intrusive/list_hook.hpp>

#include <vector>

class CoBodyList;
class CoPlacement;
class CoShapeSource;
class Shape;
class phBody;
class phShape;
class WoPhysical;

using CoBodyHook = boost::intrusive::list_member_hook<boost::intrusive::link_mode<boost::intrusive::auto_unlink>>;

// Puts the object into the environment's rigid-body world: an engine body with one fixture per
// convex piece of the object's shape. The body then drives the placement, and moving the
// placement moves the body. Several body components can share one engine body (welded pieces),
// each keeping its fixtures in its own frame. Positions, velocities and impulses are in design
// units here.
class CoBody : public Component {
    HV_COMPONENT(CoBody)
public:
    CoBody() = default;
    ~CoBody() override;

    void start(int phase) override;
    void think(float dt) override;
    void onKill() override;

    float getMass() const;
    void setMass(float mass);
    // About the body origin.
    float getInertia() const;
    void setInertia(float inertia);
    Vec2 getLinearVelocity() const;
    void setLinearVelocity(float x, float y);
    void setLinearVelocity(const Vec2& v) { setLinearVelocity(v.m[0], v.m[1]); }
    float getAngularVelocity() const;
    void setAngularVelocity(float w);
    Vec2 getLinearVelocityFromWorldPoint(const Vec2& point) const;
    void applyLinearImpulse(const Vec2& point, const Vec2& impulse);
    Vec2 getWorldCenter() const;
    float getLinearDamping() const;
    void setLinearDamping(float damping);
    void setGravityEffected(bool on);
    void setFilterGroup(int group);
    void setCollideWith(unsigned mask);
    void setCollideWithBits(const CollisionBits& bits) { setCollideWith(CollisionBits::apply(bits, m_collideWith)); }
    void setCollideBelongBits(const CollisionBits& bits) { m_collideBelong = CollisionBits::apply(bits, m_collideBelong); }
    // Every contact of the engine body asks the collide rule and the pair filter again at its
    // next update, and every fixture pairs again at the next pair update (a pair the filter
    // refused may be allowed now): what the filter answers for this object changed.
    void refilterContacts();

    // Carries this component's fixtures on another engine body from now on, keeping the object
    // where it is; used by weld merging.
    void moveToBody(phBody* target);
    // Leaves the engine body. With collect, the joints on it are destroyed and their nodes
    // appended for remaking; without, their objects are killed too.
    void detachFromBody(std::vector<JointLinkNode*>* collect);
    // Queues a pre-step that rebuilds the fixtures of the shared engine body (once per pass).
    void requestRebuild();
    // Run by WoPhysical::update before the engine step.
    void preStep();
    // Every fixture of the engine body, made again from each sharing component's shape.
    void rebuildFixtures();
    void createFixtures(const Shape* shape);
    void createFixture(const phShape& shape);
    bool onPlacementChanged(const Mat3& transform);

    // The first two steps of the think: track the touching objects of every callback and queue
    // their begin and end events, then deliver them.
    void pollContacts();
    void dispatchContacts();
    // The objects touching this body's own fixtures now, each once, in the order of the engine
    // body's contact list.
    std::vector<GameObject*> getTouchingObjects() const;
    // Appends the objects (with a non-zero first group) whose fixtures overlap this body's own
    // fixtures, by an exact shape test; out is not cleared.
    void queryOverlapping(std::vector<GameObject*>& out) const;

    phBody* body() const { return m_body; }
    // The list of the engine body, or null without one.
    CoBodyList* bodyList() const;

    CoPlacement* m_placement = nullptr;
    CoShapeSource* m_shapeSource = nullptr;
    phBody* m_body = nullptr;
    float m_mass = 0;
    float m_friction = 0.5f;
    float m_restitution = 0;
    bool m_noRotation = false;
    int m_filterGroup = 0;
    int m_filterGroup2 = 0;
    bool m_sensor = false;
    Vec2 m_linearVel{0, 0};
    float m_angularVel = 0;
    float m_linearDamping = 0;
    float m_angularDamping = 0;
    unsigned m_collideBelong = 0;
    unsigned m_collideWith = 0;
    bool m_kinematic = false;
    bool m_gravityEffected = true;
    bool m_syncing = false;
    // The placement in the engine body's frame: placement = body transform * m_offset.
    Mat3 m_offset = Mat3::identity();
    Mat3 m_offsetInverse = Mat3::identity();
    std::vector<StrongPtr<CollisionCallback>> m_callbacks;
    bool m_rebuildRequested = false;
    CoBodyHook m_bodyHook;
    JointLinkList m_jointLinks;
    MergeLinkList m_mergeLinks;
    bool m_mergeable = false;
    std::vector<ContactEvent> m_contactEvents;
    // The physics layer the body lives in, and the object its fixtures name (kept apart from
    // m_owner, which goes before the component when the object is freed first).
    WoPhysical* m_woPhysical = nullptr;
    GameObject* m_fixtureOwner = nullptr;
    // The subscription to the placement's moves; it holds the object, so the kill ends it.
    StrongPtr<GoEvent<CombinerBool, bool(const Mat3&)>::Handler> m_placementHandler;

    // An engine body's transform in design units.
    static Mat3 transformOf(const phBody* body);

private:
    // Unlinks from the engine body; destroys the body when nobody else rides on it, else takes
    // this component's fixtures off it. Returns the engine body when it still exists.
    phBody* leaveBody();
    bool isInitialised() const;
};
using CoTemplCoBody = CoTemplOf<CoBody>;
