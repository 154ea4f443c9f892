/*
 * Registers a collision subscription in the callback list of bodyObject's CoBody; the shorter
 * constructor passes empty handlers. setActive clears the touching entries on any change, so
 * matches are tracked again from nothing.
 */
#include "physical/CollisionCallback.h"

#include "core/GameObject.h"
#include "physical/CoBody.h"

CollisionCallback::CollisionCallback(GameObject* bodyObject, unsigned ownMask, unsigned otherMask, GameObject* owner,
                                     Handler onBegin, Handler onEnd)
    : m_owner(owner), m_ownMask(ownMask), m_otherMask(otherMask), m_onBegin(std::move(onBegin)), m_onEnd(std::move(onEnd))
{
    // Without a body there is nothing to subscribe to: the report is all that happens.
    if (!bodyObject)
        return;
    if (CoBody* body = bodyObject->getComponentOrWarn<CoBody>("body"))
        body->m_callbacks.emplace_back(this);
}

CollisionCallback::CollisionCallback(GameObject* bodyObject, unsigned ownMask, unsigned otherMask, GameObject* owner)
    : CollisionCallback(bodyObject, ownMask, otherMask, owner, Handler(), Handler())
{
}

void CollisionCallback::setActive(bool active)
{
    // Setting the same state again leaves the touching entries in place.
    if (active == m_active)
        return;
    m_active = active;
    m_touching.clear();
}
