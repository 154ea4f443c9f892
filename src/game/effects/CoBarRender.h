#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"
#include "base/Matrix.h"
#include "render/Renderable.h"

#include <string>

class CoPlacement;

// A health bar's settings and render node: the node's draw puts nothing on screen, and its bounds
// are a square about the object's position that follows the placement.
class CoBarRender : public Component {
    HV_COMPONENT(CoBarRender)
public:
    void start(int phase) override;
    // Ends the subscription to the placement, whose handler would keep the object alive.
    void onKill() override;
    void draw() {}
    // The square about the transform's translation; false, so that the event goes on.
    bool updateBounds(const Mat3& transform);
    void setTargetGo(const StrongPtr<GameObject>& target) { m_targetGo = target; }

    CoPlacement* m_placement = nullptr;
    Vec4 m_healthColor{0, 1, 0, 1};
    Vec4 m_healthHistoryColor{1, 1, 0, 1};
    StrongPtr<GameObject> m_targetGo;
    std::string m_hpProp;
    std::string m_maxHpProp;
    float m_barHeight = 10;
    Renderable m_renderable;
    GoEvent<CombinerBool, bool(const Mat3&)>::Handler* m_boundsHandler = nullptr;
};
using CoTemplCoBarRender = CoTemplOf<CoBarRender>;
