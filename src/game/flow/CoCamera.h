#pragma once
#include "core/ComponentDecl.h"

// The level's camera. A heavy blow shakes it for a moment.
class CoCamera : public Component {
    HV_COMPONENT(CoCamera)
public:
    static constexpr float kShakeTime = 0.15f;

    void start(int phase) override;
    // Counts the shake down.
    void think(float dt) override;

    // Starts a new shake of kShakeTime seconds; one in progress starts over.
    void shake();
    bool isShaking() const { return m_shakeTime > 0; }

    float m_shakeTime = 0;
};
HV_COMPONENT_TEMPL(CoCamera);
