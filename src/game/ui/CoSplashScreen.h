#pragma once
#include "core/ComponentDecl.h"

class CoSpriteRender;

// Runs a splash level: the object's sprite shows as it is for a while, fades to black, and then
// the start screen is requested (again by every later think until the level goes away).
class CoSplashScreen : public Component {
    HV_COMPONENT(CoSplashScreen)
public:
    static constexpr float kHoldTime = 2.0f;
    static constexpr float kFadeEnd = 4.0f;

    void start(int phase) override;
    void think(float dt) override;

    float m_time = 0;
};
using CoTemplCoSplashScreen = CoTemplOf<CoSplashScreen>;
