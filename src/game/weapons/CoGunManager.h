#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"

#include <vector>

// One per ship, on its root: the ship's guns, the time of its last shot and its number of live
// guns (from which each gun takes its spacing), the ship's current target and the start of the
// guns when the battle begins. Its own choice of target is the first attached victory piece of
// another team; the battle AI may write another.
class CoGunManager : public Component {
    HV_COMPONENT(CoGunManager)
public:
    using Event = GoEventT<void()>;

    CoGunManager();

    void start(int phase) override;
    void think(float dt) override;
    // Lets go of the guns, the target and the event's handlers.
    void onKill() override;

    // Raises the event, then takes a target when there is none.
    void chooseTarget();
    // Once: a target, then every gun of the ship starts.
    void startGuns();

    StrongPtr<GameObject> m_target;
    StrongPtr<Event> m_targetChangedEvent;
    float m_lastFireTime = 0;
    std::vector<StrongPtr<GameObject>> m_guns;
    int m_gunCount = 0;
    bool m_gunsStarted = false;
};
using CoTemplCoGunManager = CoTemplOf<CoGunManager>;
