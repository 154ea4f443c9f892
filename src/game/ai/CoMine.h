#pragma once
#include "core/ComponentDecl.h"

class CoPlacement;
class CoShapeRender;
class CollisionCallback;
class phContact;

// A re-arming battle mine: rises one unit per battle think until it reaches y = 0, primes for
// 1.5 s, then goes off at the first touch of its body (500 "normal" damage within 300 units,
// whatever the team), drops 100 units, rests 2 s and rises again.
class CoMine : public Component {
    HV_COMPONENT(CoMine)
public:
    enum State { Rising = 0, Priming = 1, Armed = 2, Resting = 3 };

    void start(int phase) override;
    void think(float dt) override;
    // Drops the armed subscription, which holds the mine itself.
    void onKill() override;

    // Subscribes to every touching contact of the mine's own body.
    void arm();
    // The blast; what was touched makes no difference.
    void onContact(GameObject* other, phContact* contact);

    CoPlacement* m_placement = nullptr;
    // The mine's outline; required so that every mine shows one.
    CoShapeRender* m_shapeRender = nullptr;
    int m_state = Rising;
    float m_timer = 0.0f;
    StrongPtr<CollisionCallback> m_collisionCallback;

private:
    void moveTo(float x, float y);
};
using CoTemplCoMine = CoTemplOf<CoMine>;
