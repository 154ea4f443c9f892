#pragma once
#include "base/RefCounted.h"

#include <functional>
#include <vector>

class GameObject;
class phContact;

// A subscription to the touching contacts of one body: reports, during the body's think, when
// another object starts touching it and when it has stopped, counting only contacts where the
// body's own fixture has a category of m_ownMask and the other fixture one of m_otherMask.
// The body drops it once its owner is gone or killed.
class CollisionCallback : public RefCounted {
public:
    // The other object, and the contact for a begin (null for an end). The contact may be read
    // during the call but not kept.
    using Handler = std::function<void(GameObject* other, phContact* contact)>;

    struct TouchEntry {
        StrongPtr<GameObject> object;
        // Passes left before the object counts as gone: 3 whenever a matching contact is seen.
        int framesLeft = 0;
    };

    CollisionCallback(GameObject* bodyObject, unsigned ownMask, unsigned otherMask, GameObject* owner, Handler onBegin,
                      Handler onEnd);
    CollisionCallback(GameObject* bodyObject, unsigned ownMask, unsigned otherMask, GameObject* owner);

    // Switching clears the touching list, so objects still touching begin again.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    bool m_active = true;
    StrongPtr<GameObject> m_owner;
    unsigned m_ownMask = 0;
    unsigned m_otherMask = 0;
    Handler m_onBegin;
    Handler m_onEnd;
    std::vector<TouchEntry> m_touching;
};

// One begin or end queued by a body's poll and delivered by its dispatch in the same think.
struct ContactEvent {
    CollisionCallback* callback = nullptr;
    StrongPtr<GameObject> other;
    int isEnd = 0;
    phContact* contact = nullptr;
};
