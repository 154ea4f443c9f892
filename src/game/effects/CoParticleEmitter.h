#pragma once
#include "core/ComponentDecl.h"
#include "effects/RandRange.h"

class CoParticleSystem;
class CoPlacement;
class CoShapeSource;

// Gives birth to the particles of the particle system on its "system" child: after an initial
// delay it emits in periods of a drawn duration, separated by drawn pauses, at intervals of one
// over a drawn rate; each particle starts from the emitter's position (or a random point of
// another object's shape) with a drawn launch velocity, rotation, spin, colour, scale and
// lifetime. When its schedule ends it kills its own object; the system, which it detaches from
// that kill, finishes its particles.
class CoParticleEmitter : public Component {
    HV_COMPONENT(CoParticleEmitter)
public:
    // At most this many births in one think: a broken rate cannot stall the frame.
    static constexpr int kMaxBirthsPerPass = 4096;

    // Thinks at order 1; finds the system, hands it this object and draws the schedule's start.
    void start(int phase) override;
    void think(float dt) override;
    // Lets go of the shape object (which may be this object or its parent).
    void onKill() override;

    CoPlacement* m_placement = nullptr;
    // Not read: birth points come from m_shapeGo.
    CoShapeSource* m_shapeSource = nullptr;
    StrongPtr<GameObject> m_shapeGo;
    RandRange<float> m_initialDelay{0, 0};
    // 0 or less: the period never ends.
    RandRange<float> m_duration{0, 0};
    RandRange<float> m_lifetime{1, 1};
    // Particles per second.
    RandRange<float> m_spawnRate{10, 10};
    RandRange<float> m_launchSpeed{100, 100};
    // Factors on the cosine and the sine of the launch angle.
    Vec2 m_launchDirSkew{1, 1};
    // Half the spread of launch angles: the float just below pi.
    float m_launchDirClamp = 3.1415925f;
    RandRange<float> m_launchDirPosOffset{0, 0};
    RandRange<float> m_angle{0, 0};
    RandRange<float> m_angleVel{0, 0};
    RandRange<Vec4> m_color{Vec4(1, 1, 1, 1), Vec4(1, 1, 1, 1)};
    RandRange<float> m_scale{1, 1};
    // Further periods; an upper bound of 0 means without limit.
    RandRange<float> m_repeatCount{0, 0};
    // An upper bound of 0 or less means no further period.
    RandRange<float> m_repeatDelay{0, 0};
    GameObject* m_system = nullptr;
    CoParticleSystem* m_particleSystem = nullptr;
    float m_durationLeft = 0;
    float m_spawnTimer = 0;
    int m_repeatsLeft = 0;
    float m_delayLeft = 0;
    Vec2 m_lastPos{0, 0};

private:
    // One particle in a step of s seconds that ends with the placement at m; false when the drawn
    // rate allows no further birth in this pass.
    bool birth(float s, const Mat3& m, float baseAngle);
    // The shape object's components, looked up (and a missing one reported) once per object.
    void resolveShapeGo();

    GameObject* m_shapeGoResolved = nullptr;
    CoShapeSource* m_shapeGoSource = nullptr;
    CoPlacement* m_shapeGoPlacement = nullptr;
};
using CoTemplCoParticleEmitter = CoTemplOf<CoParticleEmitter>;
