#pragma once
#include "base/Matrix.h"

#include <cstdint>

// One slot of a particle system's pool, in world coordinates of the system's render world.
struct Particle {
    Vec2 pos;
    // Radians.
    float angle;
    float angleVel;
    // Design units per second.
    Vec2 vel;
    // Not premultiplied.
    Vec4 color;
    // Times the pixel size of the sprite frame.
    float scale;
    // Seconds left; the slot is in use while this is above 0, and a freed slot holds 0.
    float life;
    // Motion gathered since the last draw: each think adds its time and then applies the whole
    // sum; the draw sets it back to 0. The modifiers step with it.
    float pendingTime;
    // Set when the slot is handed out, cleared when the particle is first drawn.
    uint8_t isNew;
    // The particle's own change per second toward the blending modifiers' targets.
    Vec4 colorRate;
    float scaleRate;
};
