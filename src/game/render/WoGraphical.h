#pragma once
#include "core/Matrix.h"
#include "core/RefCounted.h"

class Env;

// The render world of one named space of an environment: its camera and what it draws.
class WoGraphical : public RefCounted {
public:
    explicit WoGraphical(Env* env);
    ~WoGraphical() override;
    WoGraphical(const WoGraphical&) = delete;
    WoGraphical& operator=(const WoGraphical&) = delete;

    Env* m_env = nullptr;
    // The world point shown at the centre of the 1920 x 1080 design area, and the design units
    // per world unit.
    Vec2 m_center{960, 540};
    float m_zoom = 1;
};
