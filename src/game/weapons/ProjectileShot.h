#pragma once
#include "base/Matrix.h"
#include "base/RefCounted.h"

class CoBody;
class CoGun;
class CoPlacement;
class CoTeamOwned;
class GameObject;
class GoTempl;

// The steps the projectile weapons share: the barrel's rest pose, the barrel and muzzle frames a
// shot leaves from, the damage one shot carries, making the projectile, and the one report of a
// shot that cannot be made.

// A part of a gun that has been killed fires nothing.
GameObject* liveChild(GameObject* go, const char* name);

// An object that is gone, or was never there, takes no part.
bool isLive(GameObject* go);

// Frees the piece's barrel joint of its limit and drives it to rest just above level, mirrored
// with the piece, until an aim turns it.
void setBarrelRest(GameObject* piece, CoPlacement* placement);

struct ShotFrames {
    Mat3 barrel;
    Mat3 fireSpot;
};
// The barrel and fire-spot transforms of the piece, or the name of the first missing part
// ("barrel", then "fireSpot"). The barrel's joint only aims it: a gun without one still fires.
const char* findShotFrames(GameObject* piece, ShotFrames& out);

// The ice factor scales dps and fire rate alike, so one shot carries dps / fireRate.
float damagePerShot(const CoGun* gun);

// A projectile made from a template but not initialised, with the components every shot sets.
struct Projectile {
    StrongPtr<GameObject> go;
    CoPlacement* placement = nullptr;
    CoBody* body = nullptr;
    CoTeamOwned* team = nullptr;

    bool complete() const { return placement && body && team; }
    // Never initialised, a discarded projectile never joins the level.
    void discard();
};
Projectile makeProjectile(GoTempl* templ, GameObject* owner);
// Sets the projectile at the fire spot, flying along the barrel's x axis at speed, plus the
// velocity of carrier when one is given (lobbed shots keep the ship's motion), on side's team.
void launch(Projectile& made, const ShotFrames& frames, float speed, const CoBody* carrier, const CoTeamOwned* side);

// Reports, once per weapon, a shot it cannot make: "<kind> <template> has no <what>: <outcome>".
void reportSkippedShot(bool& reported, const char* kind, GameObject* owner, const char* what, const char* outcome);
