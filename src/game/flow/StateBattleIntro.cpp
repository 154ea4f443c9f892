/*
 * Runs the step between building and the battle. enter locks camera input. Outside attract mode it
 * also removes the builder (or switches the physics on itself), makes the battle HUD, wires its
 * stop and fast-forward buttons, and gives the HUD to the level logic and the camera. In every
 * mode it restarts the clock, takes the build zone and arms a one-second timer. update slides the
 * zone away, counts down to "battle" and keeps calling frameShips, which the battle state also
 * uses. exit unlocks the camera and kills the zone.
 */
#include "flow/StateBattleIntro.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GameObject.h"
#include "core/GoTempl.h"
#include "flow/CoCamera.h"
#include "flow/CoCameraGameAuto.h"
#include "flow/CoDirector.h"
#include "flow/CoGame.h"
#include "flow/CoLevelLogic.h"
#include "physical/WoPhysical.h"
#include "platform/LoopRequests.h"
#include "render/WoGraphical.h"
#include "ship/CoShip.h"
#include "ship/CoTeamOwned.h"
#include "ui/CoUiButton.h"
#include "weapons/CoGunManager.h"

namespace {

[[maybe_unused]] const bool s_stateBattleIntroRegistered =
    (CoDirector::registerState("battleIntro", [] { return StrongPtr<DirectorState>(new StateBattleIntro()); }), true);

const char* const kHudTempl = "/templs/ui/gameHud/hud";
// Slack under which the timer counts as run out.
constexpr float kTimerRounding = 1e-4f;
// Room around the ships the framing holds.
constexpr float kFrameMargin = 500.0f;

// A missing child is reported and gives null; a child without the button component gives whatever
// getComponentOrWarn returns.
CoUiButton* hudButton(GameObject* hud, const char* name)
{
    GameObject* go = hud->findDescendant(name);
    if (!go) {
        reportError(formatString("Battle HUD without %s", name));
        return nullptr;
    }
    return go->getComponentOrWarn<CoUiButton>();
}

} // namespace

void setFastForwardGo(GameObject* go)
{
    // Global state: the fast-forward button's press stores the HUD object here, and its release
    // clears it.
    g_fastForwardGo = go;
    logFormat("battle", "fast forward %s", go ? "on" : "off");
}

void StateBattleIntro::enter(DirectorState*)
{
    Env* env = m_env;
    // This may be null; every later use goes through componentOf, which is relied on to give null
    // for it.
    m_camera = env->findGoWithComponent("camera");
    CoCamera* camera = componentOf<CoCamera>(m_camera);
    if (camera) {
        camera->setInputLocked(true);
        // The ship indicators are the builder's; in the battle the automatic camera marks its
        // target.
        camera->m_showIndicators = false;
    }

    CoGame* game = CoGame::find(env);
    // In attract mode the builder, the HUD and the cost capture are all skipped, but the clock,
    // the zone and the timer are still set.
    if (!(game && game->m_attractMode)) {
        if (GameObject* builder = env->findGoWithComponent("shipBuilder")) {
            // Its kill hook lets the physics run again.
            builder->kill();
        } else if (WoPhysical* physics = env->woPhysical()) {
            // Nothing else would let the physics run again.
            physics->m_active = true;
        }
        StrongPtr<GameObject> hud;
        if (GoTempl* templ = env->findTempl(kHudTempl))
            hud = templ->instantiate(env->getEnvDir("/activeLevel"), true);
        else
            // The battle runs without it, only without the stop and fast-forward buttons.
            logFormat("director", "battle without a HUD: no template %s", kHudTempl);
        if (hud) {
            if (CoUiButton* stop = hudButton(hud.get(), "buttonStopBattle"))
                stop->m_pressEvent->connect(hud.get(), [env] { StateBattleIntro::stopBattle(env); });
            if (CoUiButton* fast = hudButton(hud.get(), "buttonFastForward")) {
                GameObject* hudGo = hud.get();
                // The lambda captures the raw HUD pointer; the release handler clears the global
                // even if the press never set it.
                fast->m_pressEvent->connect(hudGo, [hudGo] { setFastForwardGo(hudGo); });
                fast->m_releaseEvent->connect(hudGo, [] { setFastForwardGo(nullptr); });
            }
        }
        if (CoLevelLogic* logic = CoLevelLogic::find(env)) {
            // Costs are captured here, once building is over and before the battle starts.
            logic->captureShipCosts();
            // The level logic keeps a strong reference, which holds the HUD alive after the local
            // one goes.
            logic->m_battleHud = hud;
        }
        if (camera && hud)
            camera->setControlGo(hud.get());
    }
    // The clock restarts after the HUD exists, so the battle's time starts at this state.
    env->resetTime();

    const std::vector<StrongPtr<GameObject>>& zones = env->gosWithComponent("buildZone");
    if (!zones.empty())
        m_buildZone = zones.back();
    // In units per second along y. At 60 frames a second, each frame moves the zone about 166.7
    // units.
    m_zoneSpeed = 10000.0f;
    m_timer = 1.0f;
    if (CoDirector* d = director())
        d->m_buildOver = true;
}

void StateBattleIntro::update(float dt)
{
    if (m_buildZone && !m_buildZone->isDestroyed()) {
        // The step is multiplied on the left of the parallaxed transform, so it moves the zone in
        // world terms.
        if (CoPlacement* placement = m_buildZone->getPlacement())
            placement->setTransform(makeTranslation(Vec2(0.0f, m_zoneSpeed * dt)) * placement->parallaxedTransform());
    }
    m_timer -= dt;
    // Kept across the change: the battle replaces this state.
    Env* env = m_env;
    GameObject* camera = m_camera;
    // The frame times add up to the second only within float rounding: sixty passes of 1/60
    // leave a trace above 0.
    if (m_timer <= kTimerRounding)
        CoDirector::changeState(env, "battle");
    // Framing still runs on the frame the state changes, using the copied pointers rather than
    // members.
    frameShips(env, camera);
}

void StateBattleIntro::exit(DirectorState*)
{
    if (CoCamera* camera = componentOf<CoCamera>(m_camera))
        camera->setInputLocked(false);
    // The zone is killed when leaving, so it does not linger into the battle even if it had not
    // yet left the view.
    if (m_buildZone)
        m_buildZone->kill();
    m_buildZone = nullptr;
}

void StateBattleIntro::stopBattle(Env* env)
{
    CoGame* game = CoGame::find(env);
    if (!game)
        return;
    // The flag is set after the restart is requested; StateIntro::enter reads it, clears it and
    // jumps straight to "build".
    game->startLevel(-1, false);
    g_skipIntro = true;
}

void frameShips(Env* env, GameObject* cameraGo)
{
    auto* camera = componentOf<CoCamera>(cameraGo);
    // The player's own pan or zoom holds the framing off until the user-move time has run out.
    if (!env || !camera || camera->m_userMoving)
        return;
    WoGraphical* world = env->getWoGraphical("default");
    GameObject* player = nullptr;
    // The last live team-0 ship in list order is taken as the player's.
    for (const StrongPtr<GameObject>& go : env->gosWithComponent("ship"))
        if (go && !go->isDestroyed() && CoTeamOwned::teamOf(go.get()) == 0)
            player = go.get();
    if (!player)
        return;
    // The same boxes as the battle's automatic steering: balloons included.
    Rect box = CoCameraGameAuto::shipBounds(player);
    // A box with x0 > x1 is empty; with no player box, nothing is framed.
    if (box.x0 > box.x1)
        return;
    auto* guns = componentOf<CoGunManager>(player);
    GameObject* target = guns ? guns->m_target.get() : nullptr;
    if (target && !target->isDestroyed()) {
        if (GameObject* otherGo = target->findAncestorWithComponent("ship")) {
            const Rect otherBox = CoCameraGameAuto::shipBounds(otherGo);
            // Strict here, so the target's box is merged only when it has width.
            if (otherBox.x0 < otherBox.x1)
                box = box.merged(otherBox);
        }
    }
    if (!(box.x0 <= box.x1))
        return;
    // For example, (0,0)-(1000,400) becomes (-500,-500)-(1500,900) before fitToView widens it to
    // the view's aspect.
    box = Rect(box.x0 - kFrameMargin, box.y0 - kFrameMargin, box.x1 + kFrameMargin, box.y1 + kFrameMargin);
    camera->setTargetRect(CoCamera::fitToView(box, world->viewSize()), 2);
}
