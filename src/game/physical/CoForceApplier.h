#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"

class CoBody;
class CoPlacement;

// Pushes its body with a constant force at the object's position every pass.
class CoForceApplier : public Component {
    HV_COMPONENT(CoForceApplier)
public:
    void start(int phase) override;
    void think(float dt) override;

    void setForce(const Vec2& force) { m_force = force; }
    const Vec2& force() const { return m_force; }

    CoBody* m_body = nullptr;
    CoPlacement* m_placement = nullptr;
    // Design units.
    Vec2 m_force{0, 0};
};
using CoTemplCoForceApplier = CoTemplOf<CoForceApplier>;
