#pragma once
#include "core/ComponentDecl.h"

#include <deque>

// Bounds how many pieces of debris collide at once: the oldest queued debris loses all its
// collisions when newer debris arrives over the limit, and then falls through the level. It
// stays alive and drawn; the manager never kills it.
class CoDebrisManager : public Component {
    HV_COMPONENT(CoDebrisManager)
public:
    CoDebrisManager() = default;

    void start(int phase) override;

    void addDebris(GameObject* debris);
    void setMaxDebris(int max) { m_maxDebris = max; }
    int maxDebris() const { return m_maxDebris; }
    size_t debrisCount() const { return m_debris.size(); }

    // Oldest first; the queue keeps its objects alive.
    std::deque<StrongPtr<GameObject>> m_debris;
    int m_maxDebris = 20;
};
using CoTemplCoDebrisManager = CoTemplOf<CoDebrisManager>;
