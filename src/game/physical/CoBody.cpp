/*
 * Ties a game object to a physics-engine body and keeps the two in step. start makes a dynamic
 * engine body whose user data is a CoBodyList, the components riding on that body. The last
 * component on the list builds the fixtures for all of them, and each fixture carries its owner
 * object as user data. think polls and dispatches contacts, then copies the engine transform to
 * the placement; a placement change made elsewhere is pushed back to the engine. moveToBody,
 * detachFromBody and leaveBody move a component between shared bodies and request a rebuild that
 * runs in preStep.
 */
#include "physical/CoBody.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "physical/CoBodyList.h"
#include "physical/CoFilterGroupFamily.h"
#include "physical/CoShapeSource.h"
#include "physical/ShapeCircle.h"
#include "physical/ShapeConvexPoly.h"
#include "physical/ShapeMulti.h"
#include "physical/ShapePoly.h"
#include "physical/ShapeSpline.h"
#include "physical/WoPhysical.h"
#include "base/ErrorReport.h"
#include "base/Format.h"
#include "phPhysics.h"

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <cstdint>
#include <set>

namespace {
// Design units are scaled by worldScale on the way into the engine, and toDesign scales by
// designPerEngineUnit on the way back.
phVec2 toEngine(const Vec2& v)
{
    return phVec2(v.m[0] * worldScale, v.m[1] * worldScale);
}

Vec2 toDesign(const phVec2& v)
{
    return Vec2(v.x * designPerEngineUnit, v.y * designPerEngineUnit);
}

// Only the low 16 bits of a group reach the engine, as a signed number.
int16 groupBits(int group)
{
    // For example, group 0x10005 reaches the engine as 5, and 0xFFFF or -1 reaches it as -1.
    return int16(uint16_t(uint32_t(group)));
}

float angleOf(const Mat3& m)
{
    // The angle comes from the first column of the rotation, where m[0] holds the cosine and m[1]
    // the sine.
    return std::atan2(m.m[1], m.m[0]);
}
} // namespace

CoBody::~CoBody()
{
    // A body component released without being killed (its environment went without killAll)
    // still takes its fixtures off the engine body: they would name a freed object.
    if (m_body) {
        // Each joint of this component is destroyed and its link cleared, so no link keeps naming
        // a joint the world no longer has.
        for (JointLinkNode& node : m_jointLinks)
            if (node.m_link && node.m_link->joint) {
                m_body->GetWorld()->DestroyJoint(node.m_link->joint);
                node.m_link->joint = nullptr;
            }
        if (phBody* rest = leaveBody()) {
            // Other components still ride on the body, so the last of them rebuilds its fixtures
            // without this one.
            if (auto* list = static_cast<CoBodyList*>(rest->GetUserData()); list && !list->m_bodies.empty())
                list->m_bodies.back().requestRebuild();
        }
    }
}

bool CoBody::isInitialised() const
{
    return m_owner && m_owner->m_state == GameObject::Initialised;
}

CoBodyList* CoBody::bodyList() const
{
    return m_body ? static_cast<CoBodyList*>(m_body->GetUserData()) : nullptr;
}

Mat3 CoBody::transformOf(const phBody* body)
{
    const phTransform& xf = body->GetTransform();
    Mat3 b = Mat3::identity();
    // The rotation columns are copied unscaled into the 3x3 matrix, and only the position is
    // turned into design units.
    b.m[0] = xf.R.col1.x;
    b.m[1] = xf.R.col1.y;
    b.m[3] = xf.R.col2.x;
    b.m[4] = xf.R.col2.y;
    b.m[6] = xf.position.x * designPerEngineUnit;
    b.m[7] = xf.position.y * designPerEngineUnit;
    return b;
}

void CoBody::start(int phase)
{
    // Once a body exists, start does nothing, so starting twice makes no second body.
    if (m_body || !m_owner)
        return;
    if (!m_placement) {
        m_owner->getComponentOrWarn<CoPlacement>("placement");
        return;
    }
    // A missing shape source does not stop the body: createFixture then gives density 0.
    if (!m_shapeSource)
        m_owner->getComponentOrWarn<CoShapeSource>("shapeSource");
    Env* e = env();
    m_woPhysical = e ? e->woPhysical() : nullptr;
    if (!m_woPhysical || !m_woPhysical->m_world)
        return;

    Mat3 t = m_placement->parallaxedTransform();
    Mat3 m = t;
    // An engine body cannot mirror. The x column is negated, and m_offset keeps the difference, so
    // body times m_offset gives the placement back. For a placement that is mirrored only, m
    // becomes the identity and m_offset the mirror itself.
    if (m.isMirrored()) {
        m.m[0] = -m.m[0];
        m.m[1] = -m.m[1];
    }
    m_offset = m.inverse() * t;
    m_offsetInverse = m_offset.inverse();

    // The new list links this component itself as its first entry, and the engine body owns the
    // list through its user data.
    auto* list = new CoBodyList;
    list->m_bodies.push_back(*this);

    phBodyDef def;
    def.type = ph_dynamicBody;
    def.linearDamping = m_linearDamping;
    def.angularDamping = m_angularDamping;
    def.allowSleep = true;
    def.awake = true;
    def.userData = list;

    // The outermost family wins.
    for (GameObject* go = m_owner; go; go = go->m_parent) {
        if (!go->hasComponent("filterGroupFamily"))
            continue;
        // The walk goes from the owner up to the root, and each family found overwrites the group,
        // so the last one set is the outermost.
        if (auto* family = go->getComponentOrWarn<CoFilterGroupFamily>("filterGroupFamily")) {
            setFilterGroup(family->m_filterGroup);
            m_filterGroup2 = family->m_filterGroup;
        }
    }

    // The fixtures are tagged with this owner, which the contact code uses to tell this
    // component's fixtures from those of others on the same body.
    m_fixtureOwner = m_owner;
    m_body = m_woPhysical->m_world->CreateBody(&def);
    // When the world makes no body, the component leaves the list and the list is freed, so no
    // empty list is left behind.
    if (!m_body) {
        m_bodyHook.unlink();
        delete list;
        return;
    }
    rebuildFixtures();
    // A dynamic body whose fixtures have no density gets the engine's mass of 1.
    if (m_body->GetMass() == 1.0f)
        m_body->SetType(m_kinematic ? ph_kinematicBody : ph_staticBody);
    // The engine gets the unmirrored transform m.
    m_body->SetTransform(toEngine(m.translation()), angleOf(m));
    // A static body is given no velocity; a nonzero velocity wakes the body first.
    if (m_body->GetType() != ph_staticBody) {
        phVec2 v = toEngine(m_linearVel);
        if (v.LengthSquared() > 0)
            m_body->SetAwake(true);
        m_body->SetLinearVelocity(v);
        if (m_angularVel * m_angularVel > 0)
            m_body->SetAwake(true);
        m_body->SetAngularVelocity(m_angularVel);
    }
    m_body->m_gravityEffected = m_gravityEffected;
    // Rotation is taken away by setting zero inertia, while the mass and the centre stay as the
    // fixtures made them.
    if (m_noRotation) {
        phMassData md;
        md.mass = m_body->GetMass();
        md.center = m_body->GetLocalCenter();
        md.I = 0;
        m_body->SetMassData(&md);
    }
    registerThinker(-1.0f);
    // The handler always returns false.
    m_placementHandler =
        m_placement->m_transformChanged.connect(m_owner, [this](const Mat3& p) { return onPlacementChanged(p); });
}

void CoBody::think(float dt)
{
    // Contacts are polled even without a body, so callbacks whose owners died are still dropped.
    pollContacts();
    if (!m_callbacks.empty())
        dispatchContacts();
    // Sleeping and static bodies do not move, so their placement is left alone.
    if (!m_body || !m_placement || !m_body->IsAwake() || m_body->GetType() == ph_staticBody)
        return;
    Mat3 b = transformOf(m_body);
    // m_syncing stops onPlacementChanged from sending this same transform back to the engine.
    m_syncing = true;
    m_placement->setTransform(b * m_offset);
    m_syncing = false;
}

bool CoBody::onPlacementChanged(const Mat3& transform)
{
    if (m_syncing || !m_body)
        return false;
    // Taking the offset off gives the body transform. When it comes out mirrored, the mirror is
    // moved into a new m_offset, so the engine still gets a transform without a mirror.
    Mat3 b = transform * m_offsetInverse;
    if (b.isMirrored()) {
        b.setXMirror(false);
        m_offset = b.inverse() * transform;
        m_offsetInverse = m_offset.inverse();
    }
    m_body->SetTransform(toEngine(b.translation()), angleOf(b));
    return false;
}

void CoBody::onKill()
{
    // A killed body never thinks again, so its callbacks would never be polled or dropped; they
    // hold their owners and touching objects, which may hold this object back.
    m_callbacks.clear();
    m_contactEvents.clear();
    // Clearing the handler's owner cuts this component off from the placement signal.
    if (m_placementHandler) {
        m_placementHandler->m_owner = nullptr;
        m_placementHandler = nullptr;
    }
    // Passing null to detachFromBody means joints are not reported lost, and the objects that own
    // them are killed.
    if (m_body)
        detachFromBody(nullptr);
}

// The component must still hold a body. It leaves the body's list, and the body is destroyed when
// no one is left on it. Otherwise the body, still carrying the others, is returned.
phBody* CoBody::leaveBody()
{
    phBody* body = m_body;
    CoBodyList* list = bodyList();
    // Unlinking comes first, so that the emptiness test counts only the other components.
    m_bodyHook.unlink();
    m_body = nullptr;
    phWorld* world = body->GetWorld();
    bool locked = world->IsLocked();
    if (!list || list->m_bodies.empty()) {
        body->SetUserData(nullptr);
        delete list;
        if (locked) {
            // Inside a step the engine refuses to destroy bodies: nothing may name the dying
            // object meanwhile, and the body goes at the start of the next update.
            for (phFixture* f = body->GetFixtureList(); f; f = f->GetNext())
                f->SetUserData(nullptr);
            if (m_woPhysical)
                m_woPhysical->m_doomedBodies.push_back(body);
        } else {
            world->DestroyBody(body);
        }
        return nullptr;
    }
    // The others keep riding on the body; this component's fixtures leave it now rather than at
    // the next rebuild, so nothing finds a killed object on it in between.
    for (phFixture* f = body->GetFixtureList(); f;) {
        phFixture* next = f->GetNext();
        if (f->GetUserData() == m_fixtureOwner) {
            // During a step the fixture stays but names nobody, so ownAndOther and the polls skip
            // it until the next rebuild removes it.
            if (locked)
                f->SetUserData(nullptr);
            else
                body->DestroyFixture(f);
        }
        f = next;
    }
    return body;
}

// With collect set, the component is being moved: each joint's onJointLost runs and its node is
// collected. With collect null, the objects that own the joints are killed once the body is left.
void CoBody::detachFromBody(std::vector<JointLinkNode*>* collect)
{
    if (!m_body)
        return;
    phWorld* world = m_body->GetWorld();
    std::vector<JointLinkNode*> nodes;
    for (JointLinkNode& node : m_jointLinks)
        nodes.push_back(&node);
    // Strong pointers keep the joint owners alive until they are killed, after the body has been
    // left.
    std::vector<StrongPtr<GameObject>> jointObjects;
    for (JointLinkNode* node : nodes) {
        JointLink* link = node->m_link;
        if (link && link->joint) {
            if (collect && link->onJointLost)
                link->onJointLost();
            world->DestroyJoint(link->joint);
            link->joint = nullptr;
        }
        if (collect)
            collect->push_back(node);
        else if (link && link->owner)
            jointObjects.emplace_back(link->owner);
    }
    // A body still shared after this one leaves is rebuilt by the last component on its list.
    if (phBody* rest = leaveBody())
        static_cast<CoBodyList*>(rest->GetUserData())->m_bodies.back().requestRebuild();
    for (const auto& go : jointObjects)
        go->kill();
}

void CoBody::moveToBody(phBody* target)
{
    if (!target || target == m_body)
        return;
    auto* list = static_cast<CoBodyList*>(target->GetUserData());
    // The target must carry a CoBodyList as its user data.
    ZIB_ASSERT(list);
    if (!list)
        return;
    Mat3 b = transformOf(target);
    Mat3 placement = m_placement ? m_placement->parallaxedTransform() : Mat3::identity();
    // The offset is measured against the target's transform, so target times m_offset still gives
    // this placement.
    m_offset = b.inverse() * placement;
    m_offsetInverse = m_offset.inverse();
    std::vector<JointLinkNode*> lost;
    // The joints are destroyed and collected, and their onJointLost callbacks run; the collected
    // nodes are not used after.
    detachFromBody(&lost);
    // Pushed last, this component is the one whose preStep rebuilds the target.
    list->m_bodies.push_back(*this);
    m_body = target;
    requestRebuild();
}

void CoBody::requestRebuild()
{
    // At most one request is pending per component, and none is made without a physics world.
    if (m_rebuildRequested || !m_woPhysical)
        return;
    m_rebuildRequested = true;
    m_woPhysical->addPreStep(this);
}

void CoBody::preStep()
{
    if (!m_rebuildRequested)
        return;
    // For a destroyed owner the flag stays set, so later requests are ignored as well.
    if (m_owner && m_owner->isDestroyed())
        return;
    m_rebuildRequested = false;
    CoBodyList* list = bodyList();
    // Only the last component on the list rebuilds, and it does so for everyone on the body.
    if (!list || &list->m_bodies.back() != this)
        return;
    rebuildFixtures();
    std::vector<JointLink*> lost;
    // The links of every component on the body whose joint is gone are gathered after the fixtures
    // exist, so the recreated joints find them.
    for (CoBody& c : list->m_bodies)
        for (JointLinkNode& node : c.m_jointLinks)
            if (node.m_link && !node.m_link->joint)
                lost.push_back(node.m_link);
    // A joint with both ends on this body is listed twice; it is made once.
    for (JointLink* link : lost)
        if (!link->joint && link->recreate)
            link->recreate();
}

// The body must carry its list, which is dereferenced below. All fixtures are removed, and each
// component on the list with a shape source adds its own.
void CoBody::rebuildFixtures()
{
    // The engine refuses to destroy fixtures during a step; emptying the list would never end.
    if (!m_body || m_body->GetWorld()->IsLocked())
        return;
    while (phFixture* f = m_body->GetFixtureList())
        m_body->DestroyFixture(f);
    for (CoBody& c : bodyList()->m_bodies) {
        if (!c.m_owner || !c.m_owner->hasComponent("shapeSource"))
            continue;
        if (auto* source = c.m_owner->getComponentOrWarn<CoShapeSource>("shapeSource"))
            c.createFixtures(source->shape());
    }
}

void CoBody::createFixtures(const Shape* shape)
{
    // A shape (or a piece of it) that makes no fixture was reported where it was refused: the
    // object is not what its template says, which a level checks before it is played.
    if (!shape && m_owner)
        m_owner->m_builtIncomplete = true;
    if (!shape || !m_body)
        return;
    switch (shape->kind()) {
    case Shape::kConvexPoly: {
        const auto& poly = static_cast<const ShapeConvexPoly&>(*shape);
        int n = int(poly.m_vertices.size());
        // A polygon with too few or too many vertices is reported and marks the object incomplete.
        if (n < 3 || n > ph_maxPolygonVertices) {
            reportError(formatString("Convex polygon of %d vertices makes no fixture (3 to %d)", n, ph_maxPolygonVertices));
            if (m_owner)
                m_owner->m_builtIncomplete = true;
            return;
        }
        // A mirrored offset reverses the winding, so the vertices are read backwards to keep the
        // engine's order.
        bool mirrored = m_offset.isMirrored();
        phVec2 vertices[ph_maxPolygonVertices];
        for (int i = 0; i < n; ++i) {
            int src = mirrored ? n - 1 - i : i;
            vertices[i] = toEngine(transformPoint(m_offset, poly.m_vertices[size_t(src)]));
        }
        phVec2 a = vertices[0], b = vertices[1], c = vertices[2];
        // A first corner that turns clockwise or has no area makes no fixture, and nothing is
        // reported.
        if (phCross(b - a, c - a) <= 0.0f)
            return;
        phPolygonShape engineShape;
        if (!engineShape.Set(vertices, n)) {
            if (m_owner)
                m_owner->m_builtIncomplete = true;
            return;
        }
        // Reversing the vertices turns vertex i into vertex n-1-i and edge i (from vertex i to
        // i+1) into edge n-2-i.
        for (int i = 0; i < n; ++i) {
            // For n = 4 mirrored, i = 0 reads edge (8-2-0)%4 = 2 and vertex 3. New edge 0 runs
            // from old vertex 3 to old vertex 2, which is old edge 2.
            size_t edge = size_t(mirrored ? (2 * n - 2 - i) % n : i);
            size_t vertex = size_t(mirrored ? n - 1 - i : i);
            // An edge or vertex beyond the shape's flag arrays counts as not flagged.
            engineShape.m_ignoredEdges[i] = edge < poly.m_ignoredEdges.size() && poly.m_ignoredEdges[edge];
            engineShape.m_faceNormalVertices[i] =
                vertex < poly.m_faceNormalVertices.size() && poly.m_faceNormalVertices[vertex];
        }
        createFixture(engineShape);
        break;
    }
    case Shape::kCircle: {
        const auto& circle = static_cast<const ShapeCircle&>(*shape);
        phCircleShape engineShape;
        engineShape.m_p = toEngine(transformPoint(m_offset, circle.m_center));
        // The radius is only scaled; the offset's scale does not reach it.
        engineShape.m_radius = circle.m_radius * worldScale;
        createFixture(engineShape);
        break;
    }
    // Composite shapes recurse into their pieces. A null piece marks the object incomplete at the
    // top of createFixtures.
    case Shape::kMulti:
        for (const auto& child : static_cast<const ShapeMulti&>(*shape).m_children)
            createFixtures(child.get());
        break;
    case Shape::kPoly:
        for (const auto& piece : static_cast<const ShapePoly&>(*shape).m_convexPieces)
            createFixtures(piece.get());
        break;
    case Shape::kSpline:
        for (const auto& piece : static_cast<const ShapeSpline&>(*shape).m_convexPieces)
            createFixtures(piece.get());
        break;
    default:
        // Lines and polylines have no area to collide with.
        break;
    }
}

void CoBody::createFixture(const phShape& shape)
{
    phFixtureDef def;
    def.shape = &shape;
    def.userData = m_fixtureOwner;
    def.friction = m_friction;
    def.restitution = m_restitution;
    def.density = m_shapeSource ? m_shapeSource->density() : 0.0f;
    def.isSensor = m_sensor;
    def.filter.categoryBits = m_collideBelong;
    def.filter.maskBits = m_collideWith;
    // Both group indices are cut to 16 bits by groupBits.
    def.filter.groupIndex = groupBits(m_filterGroup);
    def.filter.groupIndex2 = groupBits(m_filterGroup2);
    m_body->CreateFixture(&def);
}

float CoBody::getMass() const
{
    // Before the body exists the stored mass is given, which is the last value set.
    return m_body ? m_body->GetMass() : m_mass;
}

void CoBody::setMass(float mass)
{
    m_mass = mass;
    if (!m_body)
        return;
    // A mass of 0 makes the body static. Any other mass makes it dynamic with that mass, keeping
    // the current centre and inertia.
    m_body->SetType(mass == 0 ? ph_staticBody : ph_dynamicBody);
    phMassData md;
    md.mass = mass;
    md.center = m_body->GetLocalCenter();
    md.I = getInertia();
    m_body->SetMassData(&md);
}

float CoBody::getInertia() const
{
    return m_body ? m_body->GetInertia() : 0.0f;
}

void CoBody::setInertia(float inertia)
{
    // Without a body the inertia is not stored, so it is lost.
    if (!m_body)
        return;
    phMassData md;
    md.mass = m_body->GetMass();
    md.center = m_body->GetLocalCenter();
    md.I = inertia;
    m_body->SetMassData(&md);
}

Vec2 CoBody::getLinearVelocity() const
{
    // Until the owner is initialised, the stored velocity is given, which start hands to the
    // engine.
    if (isInitialised() && m_body)
        return toDesign(m_body->GetLinearVelocity());
    return m_linearVel;
}

void CoBody::setLinearVelocity(float x, float y)
{
    if (m_body) {
        m_body->SetLinearVelocity(phVec2(x * worldScale, y * worldScale));
        // A static body given a velocity becomes kinematic, so that it moves.
        if (m_body->GetType() == ph_staticBody)
            m_body->SetType(ph_kinematicBody);
    }
    m_linearVel = Vec2(x, y);
}

float CoBody::getAngularVelocity() const
{
    return m_body ? m_body->GetAngularVelocity() : 0.0f;
}

void CoBody::setAngularVelocity(float w)
{
    m_angularVel = w;
    // The velocity is stored even for a static body; start then leaves it out.
    if (!m_body || m_body->GetType() == ph_staticBody)
        return;
    if (w * w > 0)
        m_body->SetAwake(true);
    m_body->SetAngularVelocity(w);
}

Vec2 CoBody::getLinearVelocityFromWorldPoint(const Vec2& point) const
{
    if (!m_body)
        return m_linearVel;
    phVec2 r = toEngine(point) - m_body->GetWorldCenter();
    float w = m_body->GetAngularVelocity();
    // The velocity at the point is the centre's plus w crossed with r. For example, w = 2 and r =
    // (1, 0) add (0, 2).
    phVec2 v = m_body->GetLinearVelocity() + phVec2(-w * r.y, w * r.x);
    return toDesign(v);
}

void CoBody::applyLinearImpulse(const Vec2& point, const Vec2& impulse)
{
    // Both the point and the impulse are scaled into engine units.
    if (m_body)
        m_body->ApplyLinearImpulse(toEngine(impulse), toEngine(point));
}

Vec2 CoBody::getWorldCenter() const
{
    Mat3 placement = m_placement ? m_placement->parallaxedTransform() : Mat3::identity();
    if (!m_body)
        return placement.translation();
    // placement times m_offsetInverse is the body transform in design units, which carries the
    // body's local centre into the world.
    return transformPoint(placement * m_offsetInverse, toDesign(m_body->GetLocalCenter()));
}

float CoBody::getLinearDamping() const
{
    return m_body ? m_body->GetLinearDamping() : m_linearDamping;
}

void CoBody::setLinearDamping(float damping)
{
    m_linearDamping = damping;
    if (m_body)
        m_body->SetLinearDamping(damping);
}

void CoBody::setGravityEffected(bool on)
{
    m_gravityEffected = on;
    if (m_body)
        m_body->m_gravityEffected = on;
}

void CoBody::setFilterGroup(int group)
{
    m_filterGroup = group;
    if (!m_body)
        return;
    // Only groupIndex changes on the existing fixtures. Contacts already made are kept until
    // refilterContacts runs.
    for (phFixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) {
        phFilterData filter = f->GetFilterData();
        filter.groupIndex = groupBits(group);
        f->SetFilterData(filter);
    }
}

void CoBody::refilterContacts()
{
    if (!m_body)
        return;
    for (phFixture* f = m_body->GetFixtureList(); f; f = f->GetNext())
        f->Refilter();
}

void CoBody::setCollideWith(unsigned mask)
{
    m_collideWith = mask;
    // Before the owner is initialised only the mask is stored; createFixture puts it on each new
    // fixture.
    if (!m_body || !m_owner || m_owner->m_state < GameObject::Initialised)
        return;
    for (phFixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) {
        phFilterData filter = f->GetFilterData();
        filter.maskBits = mask;
        f->SetFilterData(filter);
    }
}

namespace {
// The fixture of a contact that belongs to the given object, and the other one; false when
// neither does (the contact belongs to another component sharing the engine body).
bool ownAndOther(phContact* contact, const GameObject* self, phFixture*& own, phFixture*& other)
{
    phFixture* a = contact->GetFixtureA();
    phFixture* b = contact->GetFixtureB();
    if (a->GetUserData() == self) {
        own = a;
        other = b;
    } else if (b->GetUserData() == self) {
        own = b;
        other = a;
    } else {
        return false;
    }
    return true;
}

// Tells whether a contact is still on the body's list, so that a contact destroyed after polling
// is not handed to a handler.
bool hasContact(const phBody* body, const phContact* contact)
{
    if (!body)
        return false;
    for (const phContactEdge* e = body->GetContactList(); e; e = e->next)
        if (e->contact == contact)
            return true;
    return false;
}

class BodyOverlapQueryCb : public phQueryCallback {
public:
    bool ReportFixture(phFixture* fixture) override
    {
        int group = fixture->GetFilterData().groupIndex;
        if (m_excludeGroup <= 0 && group == m_excludeGroup)
            return true;
        // A fixture with null user data names no object and is left out. Returning true keeps the
        // query going.
        if (auto* go = static_cast<GameObject*>(fixture->GetUserData()))
            m_objects.insert(go);
        return true;
    }
    std::set<GameObject*> m_objects;
    int m_excludeGroup = 0;
};

// Only the fixtures tagged with each object are paired and tested, so other components on the same
// bodies do not count.
bool fixturesOverlap(const phBody* ownBody, const GameObject* own, const phBody* otherBody, const GameObject* other)
{
    for (const phFixture* f = ownBody->GetFixtureList(); f; f = f->GetNext()) {
        if (f->GetUserData() != own)
            continue;
        for (const phFixture* g = otherBody->GetFixtureList(); g; g = g->GetNext())
            if (g->GetUserData() == other &&
                phTestOverlap(f->GetShape(), g->GetShape(), ownBody->GetTransform(), otherBody->GetTransform()))
                return true;
    }
    return false;
}
} // namespace

// For each live callback, a touching contact whose fixtures match its masks either refreshes its
// entry to 3 or adds one with a begin event. Every entry then counts down, and one that reaches 0
// gives an end event. An object touched in one poll and then no more falls to 2 that poll and to 1
// in the next, and ends in the poll after that.
void CoBody::pollContacts()
{
    m_contactEvents.clear();
    for (size_t i = 0; i < m_callbacks.size();) {
        CollisionCallback* cb = m_callbacks[i].get();
        if (!cb->m_owner || cb->m_owner->isDestroyed()) {
            // A callback whose owner died is erased, and i stays on the one that moved up.
            m_callbacks.erase(m_callbacks.begin() + std::ptrdiff_t(i));
            continue;
        }
        ++i;
        if (m_body && m_owner) {
            for (phContactEdge* e = m_body->GetContactList(); e; e = e->next) {
                phContact* contact = e->contact;
                phFixture* own = nullptr;
                phFixture* other = nullptr;
                if (!contact->IsTouching() || !ownAndOther(contact, m_owner, own, other))
                    continue;
                if (!(own->GetFilterData().categoryBits & cb->m_ownMask) ||
                    !(other->GetFilterData().categoryBits & cb->m_otherMask))
                    continue;
                auto* go = static_cast<GameObject*>(other->GetUserData());
                // A fixture of an object killed inside the last step names nobody.
                if (!go)
                    continue;
                auto found = std::find_if(cb->m_touching.begin(), cb->m_touching.end(),
                                          [go](const CollisionCallback::TouchEntry& t) { return t.object.get() == go; });
                if (found != cb->m_touching.end()) {
                    found->framesLeft = 3;
                } else {
                    cb->m_touching.push_back({StrongPtr<GameObject>(go), 3});
                    m_contactEvents.push_back({cb, StrongPtr<GameObject>(go), 0, contact});
                }
            }
        }
        for (size_t t = 0; t < cb->m_touching.size();) {
            if (--cb->m_touching[t].framesLeft <= 0) {
                m_contactEvents.push_back({cb, cb->m_touching[t].object, 1, nullptr});
                // The last entry fills the gap, so the order of m_touching is not kept.
                cb->m_touching[t] = std::move(cb->m_touching.back());
                cb->m_touching.pop_back();
                continue;
            }
            ++t;
        }
    }
}

void CoBody::dispatchContacts()
{
    // Handlers may kill objects, this one included, which destroys engine bodies and their
    // contacts: each begin is checked again just before it goes out. The callbacks themselves
    // stay alive, held by m_callbacks, which only the poll changes.
    std::vector<ContactEvent> events;
    // The swap empties m_contactEvents, so the next poll starts afresh even if a handler runs
    // long.
    events.swap(m_contactEvents);
    for (const ContactEvent& ev : events) {
        CollisionCallback* cb = ev.callback;
        if (!cb->m_active || !cb->m_owner || cb->m_owner->isDestroyed())
            continue;
        if (ev.isEnd) {
            if (cb->m_onEnd)
                cb->m_onEnd(ev.other.get(), nullptr);
        } else if (cb->m_onBegin && !ev.other->isDestroyed() && hasContact(m_body, ev.contact)) {
            cb->m_onBegin(ev.other.get(), ev.contact);
        }
    }
}

std::vector<GameObject*> CoBody::getTouchingObjects() const
{
    // In the contact list's order, which the simulation alone decides: an order by address would
    // make what the callers do with the list (the crushing of a loose piece) hang on where the
    // objects happen to lie in memory.
    std::vector<GameObject*> found;
    if (m_body && m_owner) {
        for (phContactEdge* e = m_body->GetContactList(); e; e = e->next) {
            phFixture* own = nullptr;
            phFixture* other = nullptr;
            if (!e->contact->IsTouching() || !ownAndOther(e->contact, m_owner, own, other))
                continue;
            auto* go = static_cast<GameObject*>(other->GetUserData());
            // Duplicates are dropped by a linear search, which keeps the order in which objects
            // were first seen.
            if (go && std::find(found.begin(), found.end(), go) == found.end())
                found.push_back(go);
        }
    }
    return found;
}

void CoBody::queryOverlapping(std::vector<GameObject*>& out) const
{
    if (!m_body || !m_owner)
        return;
    phAABB box;
    // The box starts inverted, so the first fixture's box replaces it.
    box.lowerBound = phVec2(FLT_MAX, FLT_MAX);
    box.upperBound = phVec2(-FLT_MAX, -FLT_MAX);
    // The box covers every fixture on the body, those of other components included; only the exact
    // test below limits the result to this owner's fixtures.
    for (const phFixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) {
        phAABB shapeBox;
        f->GetShape()->ComputeAABB(&shapeBox, m_body->GetTransform());
        box.Combine(box, shapeBox);
    }
    // With no fixtures the box stays inverted, and nothing is queried.
    if (!m_body->GetFixtureList())
        return;
    BodyOverlapQueryCb query;
    m_body->GetWorld()->QueryAABB(&query, box);
    for (GameObject* go : query.m_objects) {
        if (go == m_owner)
            continue;
        CoBody* other = go->getComponentOrWarn<CoBody>("body");
        // The other object's own body component supplies its engine body for the exact test.
        if (other && other->m_body && fixturesOverlap(m_body, m_owner, other->m_body, go))
            out.push_back(go);
    }
}

// Clears the joint pointers and the body of every component on the list, then empties it, so none
// of them goes on naming the engine body.
void CoBodyList::forgetBody()
{
    for (CoBody& c : m_bodies) {
        for (JointLinkNode& node : c.m_jointLinks)
            if (node.m_link)
                node.m_link->joint = nullptr;
        c.m_body = nullptr;
    }
    m_bodies.clear();
}

// Start phase 1 and the properties are registered here. Properties bound to setters also update a
// body that already exists, while field properties take effect when the body is built.
HV_DEFINE_COMPONENT(CoBody)
{
    requireComponent("placement", &CoBody::m_placement);
    requireComponent("shapeSource", &CoBody::m_shapeSource);
    addStartPhase(1);
    addProperty("mass", &CoBody::setMass);
    addProperty("friction", &CoBody::m_friction);
    addProperty("restitution", &CoBody::m_restitution);
    addProperty("filterGroup", &CoBody::setFilterGroup);
    addProperty("filterGroup2", &CoBody::m_filterGroup2);
    addProperty("sensor", &CoBody::m_sensor);
    addProperty("linearVel", static_cast<void (CoBody::*)(const Vec2&)>(&CoBody::setLinearVelocity));
    addProperty("angularVel", &CoBody::setAngularVelocity);
    addProperty("linearDamping", &CoBody::setLinearDamping);
    addProperty("angularDamping", &CoBody::m_angularDamping);
    addProperty("collideBelong", &CoBody::setCollideBelongBits);
    addProperty("collideWith", &CoBody::setCollideWithBits);
    addProperty("gravityEffected", &CoBody::setGravityEffected);
    addProperty("kinematic", &CoBody::m_kinematic);
    addProperty("noRotation", &CoBody::m_noRotation);
    addProperty("mergeable", &CoBody::m_mergeable);
}
