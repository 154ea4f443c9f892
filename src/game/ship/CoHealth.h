#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"

#include <string>

class CoPiece;
class CoShipMaterial;

// The hit points of a ship piece. Every damage reaches a piece here: scaled by its material,
// taken off the hit points, shown as a darker tint, and at zero the death event and the kill.
// "ice" damage adds ice instead; a damage spreader passes each hit on to its welded pieces.
class CoHealth : public Component {
    HV_COMPONENT(CoHealth)
public:
    using Event = GoEventT<void()>;

    CoHealth();

    // maxHp times the ship's "healthMultiplier"; full hit points.
    void start(int phase) override;
    // Dead objects' events never fire again; their handlers go, with the holds they keep.
    void onKill() override;

    // Spreads the hit when this is a spreader, else applies it; the factor used (the mean over a
    // spreader's receivers), 1.0 for an ignored hit.
    float takeDamage(float amount, std::string damageType);
    // This health alone; the factor used, 1.0 for "ice" and for an ignored hit.
    float applyDamage(float amount, std::string damageType);

    void setMaxHp(float maxHp);

    CoShipMaterial* m_shipMaterial = nullptr;
    CoPiece* m_piece = nullptr;
    float m_maxHp = 0;
    bool m_damageSpreader = false;
    float m_hp = 0;
    StrongPtr<Event> m_deathEvent;
    StrongPtr<Event> m_damagedEvent;

    // The grey of the tint for hit points hp of maxHp, in tenths from 1.0 down to 0.2 over the
    // live range and on below it for an overkill.
    static float tintLevel(float hp, float maxHp);

private:
    float spreadDamage(float amount, const std::string& damageType);
    bool m_maxHpSet = false;
};
using CoTemplCoHealth = CoTemplOf<CoHealth>;
