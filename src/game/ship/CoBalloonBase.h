#pragma once
#include "core/ComponentDecl.h"

class CoAnimator;
class CoPlacement;
class GoTempl;

// A mount that, once the build is over, opens and then raises a balloon tied to it by a spring.
// The balloon and the spring are children of the mount's object.
class CoBalloonBase : public Component {
    HV_COMPONENT(CoBalloonBase)
public:
    void start(int phase) override;
    void think(float dt) override;

    void setSpringTempl(GoTempl* t);
    void setBalloonTempl(GoTempl* t);

    CoAnimator* m_animator = nullptr;
    CoPlacement* m_placement = nullptr;
    StrongPtr<GoTempl> m_springTempl;
    StrongPtr<GoTempl> m_balloonTempl;

    StrongPtr<GameObject> m_spring;
    StrongPtr<GameObject> m_balloon;
    bool m_openPending = false;

private:
    // Whatever the mount needs is there; a mount lacking part of it is reported once and idles.
    bool canRaise();
    void raise();
    bool m_broken = false;
};
using CoTemplCoBalloonBase = CoTemplOf<CoBalloonBase>;
