#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"

#include <string>

class CoAnimator;
class CoHealth;
class CoPiece;
class ScoreShotInfo;
class ScoreShotPath;

// The firing core of every weapon piece: it decides when the piece shoots and how hard, and
// raises its fire event at each shot; the weapon kind on the same piece launches the shots. After
// a shot it waits one fire interval, and also a short spacing after the last shot of any gun of
// its ship, so that a ship's guns fire one after another. Ice slows the rate and the damage per
// second alike, so each shot keeps its damage. It reports its loss to the level logic.
class CoGun : public Component {
    HV_COMPONENT(CoGun)
public:
    using FireEvent = GoEventT<void()>;
    using ScoreShotEvent = GoEventT<void(GameObject*, ScoreShotInfo&)>;

    CoGun();

    // Joins the ship's gun manager and listens for the piece's death and disconnection; does not
    // think until started.
    void start(int phase) override;
    void think(float dt) override;
    // The events' handlers go with the gun, with the holds they keep.
    void onKill() override;

    // Starts the gun for the battle, or resumes a paused one after a full fire interval.
    void startFiring();
    void pause() { m_paused = true; }

    // "dps" and "fireRate" slowed by the piece's ice.
    float effectiveDps() const;
    float effectiveFireRate() const;
    // The factor ice leaves of the rate: 1 without ice, 1/2 with ice 1.
    float iceFactor() const;

    // Asks the piece's aim source how a shot at the target would do.
    void requestScoreShot(GameObject* target, ScoreShotInfo& info);
    // Casts the path through the physics world and appends what the shot would meet.
    static void scoreShot(const ScoreShotPath& path, ScoreShotInfo& info);

    // The piece died or was cut loose: the gun stops for good and tells the level logic.
    void onDeath();

    CoHealth* m_health = nullptr;
    CoAnimator* m_animator = nullptr;
    CoPiece* m_piece = nullptr;

    float m_fireRate = 1.0f;
    float m_dps = 1.0f;
    // Read by the builder's tips only.
    std::string m_hintDamageType;
    bool m_noAnim = false;
    std::string m_soundFire;

    bool m_disabled = false;
    bool m_paused = false;
    float m_cooldown = 0;
    GameObject* m_gunManagerGo = nullptr;
    StrongPtr<FireEvent> m_fireEvent;
    StrongPtr<ScoreShotEvent> m_scoreShotEvent;

private:
    void fire();
    bool m_thinking = false;
};
using CoTemplCoGun = CoTemplOf<CoGun>;
