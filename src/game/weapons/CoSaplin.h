#pragma once
#include "core/ComponentDecl.h"
#include "core/GoTempl.h"
#include "physical/CollisionCallback.h"

class CoAnimator;
class CoBody;
class CoPlacement;
class CoRenderLayer;
class CoTeamOwned;
class CollisionCallback;
class GoTempl;
class phContact;

// The creature a saplin launcher throws. It flies on a lob; on an enemy piece it clings with a
// pin joint and crushes it, one chunk of damage per finished sabotage animation; when the piece
// dies or comes loose it leaps off; on the ground it flies home to its launcher, which reloads.
class CoSaplin : public Component {
    HV_COMPONENT(CoSaplin)
public:
    enum State { Unstarted = 0, Leaping = 1, Flying = 2, Sabotaging = 3, Returning = 4 };

    void start(int phase) override;
    void think(float dt) override;
    // Drops the subscriptions and objects it holds: each holds the saplin back.
    void onKill() override;

    void setState(int state);
    void onShipSensor(GameObject* other, phContact* contact);
    void onGroundTouch(GameObject* other, phContact* contact);
    void leap();
    void land(GameObject* other);
    void sabotage(float dt);
    void startReturn();
    void flyHome(float dt);

    void setJointTempl(GoTempl* t) { m_jointTempl = t; }

    CoPlacement* m_placement = nullptr;
    CoTeamOwned* m_teamOwned = nullptr;
    CoBody* m_body = nullptr;
    CoAnimator* m_animator = nullptr;
    CoRenderLayer* m_renderLayer = nullptr;

    StrongPtr<GoTempl> m_jointTempl;
    float m_dps = 0;
    int m_state = Unstarted;
    float m_crushTimer = 0;
    float m_returnSpeed = 0;
    StrongPtr<CollisionCallback> m_shipSensorCallback;
    StrongPtr<CollisionCallback> m_groundCallback;
    StrongPtr<GameObject> m_joint;
    StrongPtr<GameObject> m_victim;
    StrongPtr<GameObject> m_home;
    bool m_leapt = false;

private:
    void play(const char* anim, bool loop);
    void setCallbacksActive(bool on);
    void hangLayerUnder(GameObject* parent);
    // Kills the saplin and reloads a launcher that still stands.
    void arriveHome();
    void reportOnce(const char* what);
    bool m_reported = false;
};
using CoTemplCoSaplin = CoTemplOf<CoSaplin>;
