#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"
#include "base/Matrix.h"

class CoPlacement;

// Makes the object follow a target object: whenever the target's placement changes, this
// object's placement becomes the target's transform times the offset; when the target is killed
// this object is killed too unless it detaches.
class CoTransformAttach : public Component {
    HV_COMPONENT(CoTransformAttach)
public:
    using MoveHandler = GoEvent<CombinerBool, bool(const Mat3&)>::Handler;
    using KillHandler = GoEvent<CombinerBool, bool()>::Handler;

    ~CoTransformAttach() override;

    void setTargetGo(StrongPtr<GameObject> target);
    void setOffset(const Mat3& offset);
    void start(int phase) override;
    // Ends the subscriptions and lets the target go: the target's events (or a target attached
    // back to this object) would otherwise keep both alive after they are killed.
    void onKill() override;
    // Handlers of the target's transform-changed and killed events; both return false.
    bool onTargetMoved(const Mat3& targetTransform);
    bool onTargetKilled();

    CoPlacement* m_placement = nullptr;
    StrongPtr<GameObject> m_targetGo;
    bool m_offsetSet = false;
    Mat3 m_offset = Mat3::identity();
    float m_layerOffset = 0;
    bool m_layerOffsetSet = false;
    bool m_layerOnly = false;
    bool m_noAngle = false;
    bool m_detachOnDestroy = false;
    bool m_started = false;
    StrongPtr<MoveHandler> m_moveHandler;
    StrongPtr<KillHandler> m_killHandler;

private:
    void setLayerOffset(float v);
    void subscribeMove();
    void subscribeKill();
    void unsubscribe();
    // Inside onTargetMoved: reaching it again means the attachments go round in a cycle.
    bool m_moving = false;
    bool m_cycleReported = false;
};
using CoTemplCoTransformAttach = CoTemplOf<CoTransformAttach>;
