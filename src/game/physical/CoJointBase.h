#pragma once
#include "core/ComponentDecl.h"
#include "physical/JointLink.h"

class CoBody;
class CoPlacement;
class phBody;
class phWorld;

// What the joint components share: the two objects whose engine bodies they join, the placement
// and body siblings, and the link through which body components report a joint they destroyed
// and have it remade.
class CoJointBase : public Component {
public:
    void setBody0(StrongPtr<GameObject> go) { m_body0 = std::move(go); }
    void setBody1(StrongPtr<GameObject> go) { m_body1 = std::move(go); }
    GameObject* body0() const { return m_body0.get(); }
    GameObject* body1() const { return m_body1.get(); }

    CoPlacement* m_placement = nullptr;
    CoBody* m_body = nullptr;
    StrongPtr<GameObject> m_body0;
    StrongPtr<GameObject> m_body1;
    JointLink m_link;
    JointLinkNode m_linkNodes[2];

protected:
    CoJointBase();

    CoBody* bodyOf(GameObject* go) const;
    phWorld* world() const;

    // True, after reporting the fault, when either object was killed before the joint started: a
    // killed object has left its engine body, so there is nothing to join.
    bool reportKilledBody() const;

    // The world and both objects' engine bodies, when all exist.
    bool engineBodies(phWorld*& world, phBody*& bodyA, phBody*& bodyB) const;

    // Hangs the link in both body components, with the component's own handlers for a lost and
    // a remade joint.
    void attachLink(std::function<void()> onJointLost, std::function<void()> recreate);

    // Lets both body components go, destroys the engine joint while both engine bodies still
    // exist (otherwise it went with its body) and forgets it.
    void detachLink();
};
