#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"

class CoTileLineBetween;

// Turns the object's tile line into a trail behind a moving target: the line runs from where the
// trail started to the target; once the target is gone the head fades out over m_fadeFrames
// passes and the trail kills its own object. Its creator sets the target and the two colours
// before initialising the trail's object.
class CoTrailFx : public Component {
    HV_COMPONENT(CoTrailFx)
public:
    // The tail moves at the target's starting velocity times this: it stays where the trail began.
    static constexpr float kTailSpeedFactor = 0.0f;

    // Starts the line at the object's position with the colours; thinks at order 2.
    void start(int phase) override;
    void think(float dt) override;

    CoTileLineBetween* m_tileLine = nullptr;
    StrongPtr<GameObject> m_target;
    Vec2 m_tailVelocity{0, 0};
    // Tail end and head end.
    Vec4 m_color0{0, 0, 0, 0};
    Vec4 m_color1{0, 0, 0, 0};
    int m_fadeFrames = 20;
    // Passes since the target was found gone, minus one.
    int m_fadeCount = -1;
};
using CoTemplCoTrailFx = CoTemplOf<CoTrailFx>;
