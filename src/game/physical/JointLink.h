#pragma once
#include <boost/intrusive/list.hpp>

#include <functional>

class GameObject;
class phJoint;

// What a joint component keeps for the two bodies it joins: when a body moves to another engine
// body (a weld merge or split), the body destroys the engine joint, tells the joint component
// through onJointLost and later has it remade through recreate; when a body is killed, the joint's
// object is killed with it.
struct JointLink {
    GameObject* owner = nullptr;
    phJoint* joint = nullptr;
    std::function<void()> onJointLost;
    std::function<void()> recreate;
};

using JointLinkHook = boost::intrusive::list_base_hook<boost::intrusive::link_mode<boost::intrusive::auto_unlink>>;

// The node by which a joint hangs in one of its body components; it leaves the list by itself
// when the joint component lets it go.
class JointLinkNode : public JointLinkHook {
public:
    JointLink* m_link = nullptr;
    // 0 for the joint's first body, 1 for its second.
    int m_bodyIndex = 0;
};

using JointLinkList = boost::intrusive::list<JointLinkNode, boost::intrusive::constant_time_size<false>>;
