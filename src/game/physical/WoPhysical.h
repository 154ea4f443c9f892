#pragma once
#include "core/Component.h"
#include "core/EnvWorld.h"
#include "base/Matrix.h"
#include "base/RefCounted.h"

#include <vector>

class CoBody;
class Env;
class GameObject;
class phBody;
class phWorld;

// Design units times this give engine units.
constexpr float worldScale = 0.025f;
// Engine units times this give design units.
constexpr float designPerEngineUnit = 40.0f;

// One fixture hit by WoPhysical::rayCast.
struct RayCastHit {
    // Design units from the start of the ray.
    float distance;
    GameObject* object;
};

// One object found by WoPhysical::queryCircle.
struct CircleQueryHit {
    // The point of the object's shape nearest the centre, world frame, design units.
    Vec2 point;
    GameObject* object;
};

// Whether the fixtures of two objects may touch, asked once the collide rule lets them. The
// contact workers call it while the main thread waits: it must only read.
using FixturePairFilter = bool (*)(GameObject* a, GameObject* b);

// The physics layer of an environment: owns the engine world, steps it once per simulation pass,
// runs the body pre-steps and, inside every step, the step listeners, and answers ray casts and
// circle queries in design units.
class WoPhysical : public EnvWorld {
public:
    WoPhysical();
    // Tears the world down if nobody did.
    ~WoPhysical() override;
    WoPhysical(const WoPhysical&) = delete;
    WoPhysical& operator=(const WoPhysical&) = delete;

    // One physics pass of dt seconds: the requested pre-steps, then (while active) one engine
    // step with the configured iteration count.
    void update(float dt);
    // No duplicate check: a component added twice is called twice.
    void addStepListener(Component* component);
    // Runs CoBody::preStep of the body at the start of the next update.
    void addPreStep(CoBody* body);
    // The pre-solve call of one step: listeners of killed (or freed) objects are dropped,
    // every other one is called, in registration order.
    void runStepListeners();
    static void preSolveHook(void* userData);

    // Appends every fixture hit along the segment, nearest first; out is not cleared.
    void rayCast(const Vec2& from, const Vec2& to, std::vector<RayCastHit>& out);
    // Appends every object whose shape comes within radius of the centre; fixtures whose first
    // group index equals a non-positive excludeGroup are skipped. out is not cleared.
    void queryCircle(const Vec2& center, float radius, int excludeGroup, std::vector<CircleQueryHit>& out);

    // Design units per second squared.
    Vec2 getGravity() const;
    void setGravity(const Vec2& gravity);

    // Deletes the engine world; bodies and joints of components are forgotten first, so no
    // component keeps a pointer into it. A second call does nothing.
    void destroyWorld();
    void onKillAll() override { destroyWorld(); }
    bool hasWorld() const { return m_world != nullptr; }
    bool isActive() const { return m_active; }

    // Every world asks it from then on; a higher area sets it at start-up.
    static void setFixturePairFilter(FixturePairFilter filter);

    // "physicsSteps": read from the configuration on the first step of the process, then kept.
    static int iterationCount();

    Env* m_env = nullptr;
    phWorld* m_world = nullptr;
    bool m_active = true;
    std::vector<StrongPtr<Component>> m_stepListeners;
    std::vector<StrongPtr<CoBody>> m_preStepBodies;
    // Bodies whose last component left while the world was stepping; destroyed at the start of
    // the next update.
    std::vector<phBody*> m_doomedBodies;
};

// The component's preSolve runs inside every physics step of its object's environment.
void registerPreSolve(Component& component);
