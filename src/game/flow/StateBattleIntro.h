#pragma once
#include "flow/DirectorState.h"

class Env;
class GameObject;

// From the go button to the battle: the builder goes (which lets the physics run again), the
// battle HUD comes, the player ship's usage is taken for grading, the clock restarts, and the
// build zone slides down out of view; one second later the battle begins. The camera keeps
// both ships framed.
class StateBattleIntro : public DirectorState {
public:
    void enter(DirectorState* previous) override;
    void exit(DirectorState* next) override;
    void update(float dt) override;
    std::string name() const override { return "battleIntro"; }

    // The battle HUD's stop button: the same level again, straight to building with the saved
    // ship.
    static void stopBattle(Env* env);

    GameObject* m_camera = nullptr;
    float m_timer = 1.0f;
    StrongPtr<GameObject> m_buildZone;
    float m_zoneSpeed = 10000.0f;
};

// Springs the camera to the smallest rectangle of the view's aspect that holds the player's ship,
// and the ship it is shooting at, with 500 units to spare on every side; not while the player
// pans or zooms.
void frameShips(Env* env, GameObject* camera);
// The object whose life keeps the frame loop fast-forwarding; null stops it.
void setFastForwardGo(GameObject* go);
