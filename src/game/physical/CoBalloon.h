#pragma once
#include "core/ComponentDecl.h"

class CoAnimator;
class CoBody;
class CoPlacement;

// Lifts its body every pass by an upward velocity change that is strongest low down, never
// weaker than a fixed minimum, and bobs with a five-second period.
class CoBalloon : public Component {
    HV_COMPONENT(CoBalloon)
public:
    void start(int phase) override;
    void think(float dt) override;

    // The upward acceleration (negative, y grows downward) at height y and clock t.
    float liftAt(float y, float t) const;

    CoPlacement* m_placement = nullptr;
    CoBody* m_body = nullptr;
    CoAnimator* m_animator = nullptr;
    // The height at which the linear lift term is 0, design units.
    float m_liftHeight = -3000;
};
using CoTemplCoBalloon = CoTemplOf<CoBalloon>;
