#pragma once
#include "base/Matrix.h"
#include "base/RefCounted.h"

#include <string>

class Env;

// A world an environment owns whose class lives above the object model: the physics world and
// the render worlds. Their areas register the factories at start-up; an environment made without
// one (a program that neither steps nor draws) gets no physics world and plain views.
class EnvWorld : public RefCounted {
public:
    // The environment has killed all its objects: the world lets go of what they made in it.
    virtual void onKillAll() {}
};

// A render world as the object model sees it: the camera centre that parallax placement follows.
class EnvView : public EnvWorld {
public:
    Vec2 m_center{960, 540};
};

using PhysicsWorldFactory = StrongPtr<EnvWorld> (*)(Env* env);
using ViewFactory = StrongPtr<EnvView> (*)(Env* env, const std::string& spaceName);
void setPhysicsWorldFactory(PhysicsWorldFactory factory);
void setViewFactory(ViewFactory factory);
