/*
 * Ties this object's placement and life to a target object. Setting the target before start only
 * stores it; start, or a later change of target, subscribes handlers bound to this component to
 * the target's killed and transform-changed events. Each target move sets this placement from the
 * target's transform and the offset, with a guard flag that stops attachment cycles. onKill and
 * the destructor drop both handlers.
 */
#include "core/CoTransformAttach.h"

#include "core/CoPlacement.h"
#include "core/GoTempl.h"
#include "base/ErrorReport.h"
#include "base/Format.h"

CoTransformAttach::~CoTransformAttach()
{
    // The handlers call into this component: they must never run once it is gone.
    unsubscribe();
}

void CoTransformAttach::unsubscribe()
{
    if (m_moveHandler)
        m_moveHandler->m_owner = nullptr;
    if (m_killHandler)
        m_killHandler->m_owner = nullptr;
    m_moveHandler = nullptr;
    m_killHandler = nullptr;
}

void CoTransformAttach::subscribeMove()
{
    CoPlacement* target = m_targetGo->getComponentOrWarn<CoPlacement>("placement");
    if (!target)
        return;
    m_moveHandler = target->m_transformChanged.connect(m_owner, [this](const Mat3& t) { return onTargetMoved(t); });
    // Places the object at once from the target's current transform, rather than waiting for the
    // target's first move.
    onTargetMoved(target->m_transform);
}

void CoTransformAttach::subscribeKill()
{
    m_killHandler = m_targetGo->m_killed.connect(m_owner, [this]() { return onTargetKilled(); });
}

void CoTransformAttach::start(int phase)
{
    m_started = true;
    if (!m_targetGo)
        return;
    // A child object with no offset of its own takes the offset its placement keeps for children.
    if (m_owner && m_owner->m_parent && !m_offsetSet && m_placement)
        m_offset = m_placement->m_childOffset;
    subscribeKill();
    subscribeMove();
}

void CoTransformAttach::onKill()
{
    unsubscribe();
    m_targetGo = nullptr;
}

bool CoTransformAttach::onTargetMoved(const Mat3& t)
{
    if (m_layerOnly || !m_placement)
        return false;
    if (m_moving) {
        // Objects attached in a cycle would move each other for ever: the cycle stops here, and
        // is reported once for all its members.
        if (!m_cycleReported) {
            GoTempl* templ = m_owner ? m_owner->templ() : nullptr;
            reportError(formatString("transformAttach cycle at %s", templ ? templ->fullName() : std::string()));
            // Walks from this member to its target's transformAttach and on, marking each one.
            // With A attached to B and B attached to A, it marks A and B and then stops at A,
            // which is already marked, so each member's later pass skips the report.
            for (CoTransformAttach* c = this; c && !c->m_cycleReported;) {
                c->m_cycleReported = true;
                Component* next = nullptr;
                if (GameObject* target = c->m_targetGo.get()) {
                    auto it = target->m_components.find("transformAttach");
                    if (it != target->m_components.end())
                        next = it->second.get();
                }
                c = dynamic_cast<CoTransformAttach*>(next);
            }
        }
        return false;
    }
    Mat3 m;
    if (m_noAngle) {
        m = m_placement->m_transform;
        // With noAngle the object keeps its own rotation, and the target carries only the offset's
        // translation. For a target at (10,5) with no rotation and an offset of (2,0), the
        // position becomes (12,5).
        float ox = m_offset.m[6], oy = m_offset.m[7];
        m.m[6] = t.m[0] * ox + t.m[3] * oy + t.m[6];
        m.m[7] = t.m[1] * ox + t.m[4] * oy + t.m[7];
    } else {
        m = t * m_offset;
    }
    // The component may lose its object inside the handlers it sets off.
    StrongPtr<Component> self(refCount() > 0 ? this : nullptr);
    m_moving = true;
    m_placement->setTransform(m);
    m_moving = false;
    return false;
}

bool CoTransformAttach::onTargetKilled()
{
    if (!m_detachOnDestroy && m_owner)
        m_owner->kill();
    return false;
}

void CoTransformAttach::setTargetGo(StrongPtr<GameObject> target)
{
    // Before start only the target is stored; start does the subscribing.
    if (!m_started) {
        m_targetGo = target;
        return;
    }
    if (m_targetGo)
        unsubscribe();
    m_targetGo = target;
    if (m_targetGo) {
        subscribeMove();
        subscribeKill();
    }
}

void CoTransformAttach::setOffset(const Mat3& offset)
{
    m_offsetSet = true;
    m_offset = offset;
    // A new offset moves the object at once only when the object is past Created, has a placement
    // and follows the angle too; otherwise it waits for the next target move.
    if (!m_targetGo || !m_owner || m_owner->m_state <= GameObject::Created || m_noAngle || !m_placement)
        return;
    if (CoPlacement* target = m_targetGo->getComponentOrWarn<CoPlacement>("placement"))
        m_placement->setTransform(target->m_transform * offset);
}

void CoTransformAttach::setLayerOffset(float v)
{
    m_layerOffset = v;
    m_layerOffsetSet = true;
}

HV_DEFINE_COMPONENT(CoTransformAttach)
{
    requireComponent("placement", &CoTransformAttach::m_placement);
    addProperty("targetGo", &CoTransformAttach::setTargetGo);
    addProperty("offset", &CoTransformAttach::setOffset);
    addProperty("layerOffset", &CoTransformAttach::setLayerOffset);
    addProperty("noAngle", &CoTransformAttach::m_noAngle);
    addProperty("detachOnDestroy", &CoTransformAttach::m_detachOnDestroy);
    addProperty("layerOnly", &CoTransformAttach::m_layerOnly);
}
