#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"
#include "core/GoTempl.h"

class CoBody;
class CoGun;
class CoPlacement;
class CoRevoluteJoint;
class CoTeamOwned;
class GoTempl;

// The saplin gun's sling arm. A fire event sets the arm swinging at the speed that gives its tip
// the launch velocity; when the arm reaches its release angle a saplin is thrown, the arm is held
// and the gun paused until the saplin comes home and calls rearm (a throw that made no saplin
// rearms at the end of the hold). While loaded, a pre-fire saplin rides on the arm.
class CoSaplinLauncher : public Component {
    HV_COMPONENT(CoSaplinLauncher)
public:
    enum State { Aiming = 0, Swinging = 1, Holding = 2 };

    void start(int phase) override;
    void think(float dt) override;
    // Lets go of the ship above and the target: held past the kill they would keep each other alive.
    void onKill() override;
    void onFire();
    void rearm();

    void aim();
    void swing(float dt);
    void hold(float dt);
    void launch();
    void onLaunched();
    void makePreFireSaplin();
    // The launch velocity for the current target; fills m_armLength.
    Vec2 computeLaunch();

    // The power search on its own: release point P, its carrier's velocity Vb, target T moving at
    // Vt, gravity gy. Returns the launch velocity; halvings counts the passes of the search.
    static Vec2 searchLaunch(const Vec2& P, const Vec2& Vb, const Vec2& T, const Vec2& Vt, float gy, float maxPower,
                             int* halvings = nullptr);

    // The piece's rotation: the angle of its own y axis.
    float pieceAngle();
    CoRevoluteJoint* joint();

    void setSaplinTempl(GoTempl* t) { m_saplinTempl = t; }
    void setPreFireSaplinTempl(GoTempl* t) { m_preFireSaplinTempl = t; }

    CoGun* m_gun = nullptr;
    CoPlacement* m_placement = nullptr;
    CoTeamOwned* m_teamOwned = nullptr;
    CoBody* m_body = nullptr;

    StrongPtr<GoTempl> m_saplinTempl;
    StrongPtr<GoTempl> m_preFireSaplinTempl;
    float m_maxPower = 1700.0f;
    Vec2 m_defaultLaunchDir{1.0f, -2.0f};
    float m_waitDelay = 0.5f;
    float m_returnSpeed = 3.1415925f;

    int m_state = Aiming;
    // An ancestor, so it outlives the launcher; held strongly it would hold the launcher for ever.
    GameObject* m_gunManagerGo = nullptr;
    StrongPtr<GameObject> m_target;
    float m_armLength = 0;
    StrongPtr<GameObject> m_preFireSaplin;
    float m_timer = 0;
    Vec2 m_launchVel{0, 0};
    // Set when the arm cannot be given a finite speed: the next swing pass throws at once.
    bool m_throwNow = false;
    // Set when a throw made no saplin: the end of the hold rearms the gun in its place.
    bool m_rearmAfterHold = false;

private:
    // Reports a missing part once per launcher.
    void reportOnce(const char* what);
    bool m_reported = false;
};
using CoTemplCoSaplinLauncher = CoTemplOf<CoSaplinLauncher>;
