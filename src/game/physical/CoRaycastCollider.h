#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"
#include "physical/RaycastColliderHit.h"

#include <utility>
#include <vector>

class CoBody;
class CoPlacement;

// Finds what a fast object passes through, apart from the engine's contacts: every pass it casts
// a ray from where the object was one pass ago to one pass ahead, and lists the objects hit,
// nearest first, split into those crossed during the last step and those still ahead.
// Projectiles on the same object read the lists later in the pass.
class CoRaycastCollider : public Component {
    HV_COMPONENT(CoRaycastCollider)
public:
    using Hits = std::vector<StrongPtr<RaycastColliderHit>>;

    void start(int phase) override;
    void think(float dt) override;

    CoPlacement* m_placement = nullptr;
    CoBody* m_body = nullptr;
    // Crossed during the last world step.
    Hits m_hits;
    // At or beyond the current position.
    Hits m_hitsAhead;
    // m_hitsAhead of the previous think.
    Hits m_prevHitsAhead;
    Vec2 m_prevPos{0, 0};

    // (fraction, object) pairs sorted nearest first; objects at one fraction by creation, so that
    // the order is the same in every run, wherever the objects were allocated.
    static void sortHits(std::vector<std::pair<float, GameObject*>>& order);

private:
    Vec2 position() const;
};
using CoTemplCoRaycastCollider = CoTemplOf<CoRaycastCollider>;
