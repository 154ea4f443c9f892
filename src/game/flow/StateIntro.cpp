/*
 * Runs the level's opening camera tour. enter picks builder music from the level logic's template
 * name, locks camera input, stops the physics, zooms to 0.5 and builds the tour points; when
 * g_skipIntro is set it clears the flag and goes straight to "build". update waits half a second
 * at each point, then sends the camera to the next one. It changes to "talky" after the last
 * point, or on a fresh "buildSelect" press. exit unlocks the camera.
 */
#include "flow/StateIntro.h"

#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GameObject.h"
#include "core/GoTempl.h"
#include "flow/CoCamera.h"
#include "flow/CoDirector.h"
#include "physical/CoShapeSource.h"
#include "physical/WoPhysical.h"
#include "platform/Input.h"
#include "platform/Sound.h"
#include "ship/CoShip.h"
#include "ship/CoTeamOwned.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

[[maybe_unused]] const bool s_stateIntroRegistered =
    (CoDirector::registerState("intro", [] { return StrongPtr<DirectorState>(new StateIntro()); }), true);

// A level without a build zone pans to the middle of the design area.
const Vec2 kNoZoneBuildPoint(960.0f, 540.0f);

} // namespace

const char* StateIntro::musicFor(const std::string& levelLogicName)
{
    // The checks run in order: a name holding both "jungle" and "ice" gets the jungle music. An
    // empty name gives "builderLab".
    if (levelLogicName.find("jungle") != std::string::npos)
        return "builderJungle";
    if (levelLogicName.find("village") != std::string::npos)
        return "builderVillage";
    if (levelLogicName.find("ice") != std::string::npos)
        return "builderIce";
    return "builderLab";
}

void StateIntro::enter(DirectorState*)
{
    Env* env = m_env;
    GameObject* logic = env->findGoWithComponent("levelLogic");
    GoTempl* logicTempl = logic ? logic->templ() : nullptr;
    playMusic(musicFor(logicTempl ? logicTempl->fullName() : std::string()));

    m_camera = env->findGoWithComponent("camera");
    CoCamera* camera = componentOf<CoCamera>(m_camera);
    if (camera)
        camera->setInputLocked(true);
    // The ship builder switches it on again when it goes.
    if (WoPhysical* physics = env->woPhysical())
        physics->m_active = false;
    if (camera)
        camera->zoomTo(0.5f, 0);
    // A button still held from the previous screen must be released before a press can skip.
    m_skipHeld = true;

    Vec2 build = kNoZoneBuildPoint;
    if (GameObject* zone = env->findGoWithComponent("buildZone")) {
        if (auto* shape = componentOf<CoShapeSource>(zone)) {
            build = shape->worldBounds().center();
            // The build point sits 200 units lower in y than the zone's centre; the last tour
            // point adds the 200 back.
            build.m[1] -= 200.0f;
        }
    }
    float minX = FLT_MAX, maxX = -FLT_MAX;
    for (const StrongPtr<GameObject>& go : env->gosWithComponent("ship")) {
        // The player's team 0 is left out, as are ships with empty bounds.
        if (!go || go->isDestroyed() || CoTeamOwned::teamOf(go.get()) == 0)
            continue;
        auto* ship = componentOf<CoShip>(go.get());
        const Rect& bounds = ship->getBounds();
        if (bounds.isEmpty())
            continue;
        const float x = bounds.center().m[0];
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
    }
    m_points.clear();
    // Only sides that reach past the build point get a point. With no enemy ships, minX and maxX
    // stay at their extremes and the tour is just the final point, which is (960, 740) without a
    // zone.
    if (maxX > build.m[0])
        m_points.emplace_back(maxX, build.m[1]);
    if (minX < build.m[0])
        m_points.emplace_back(minX, build.m[1]);
    m_points.emplace_back(build.m[0], build.m[1] + 200.0f);

    if (camera)
        camera->panTo(m_points.front(), 0);
    m_pause = 0.5f;
    m_pointIndex = 0;

    // The camera is moved to the last point before the change, so the builder opens where the tour
    // would have ended.
    if (g_skipIntro) {
        g_skipIntro = false;
        if (camera)
            camera->moveTo(m_points.back(), 0.5f, 0);
        CoDirector::changeState(env, "build");
    }
}

void StateIntro::exit(DirectorState*)
{
    if (CoCamera* camera = componentOf<CoCamera>(m_camera))
        camera->setInputLocked(false);
}

void StateIntro::update(float dt)
{
    CoCamera* camera = componentOf<CoCamera>(m_camera);
    if (m_pause <= 0) {
        // Without a camera nothing pans: the intro waits for "buildSelect".
        if (camera && std::fabs(camera->m_current.center().m[0] - m_points[m_pointIndex].m[0]) < 5.0f) {
            ++m_pointIndex;
            if (m_pointIndex >= m_points.size()) {
                CoDirector::changeState(m_env, "talky");
                return;
            }
            m_pause = 0.5f;
        }
    } else {
        m_pause -= dt;
        // At exactly 0 too: the next update waits for the camera to arrive, so it must be sent.
        if (m_pause <= 0 && camera) {
            // Only the final point also zooms, to 0.5; the others only pan.
            if (m_pointIndex + 1 == m_points.size())
                camera->moveTo(m_points[m_pointIndex], 0.5f, 2);
            else
                camera->panTo(m_points[m_pointIndex], 2);
        }
    }

    // The read runs every frame, so m_skipHeld clears on the first frame the button is up.
    const bool pressed = inputButton("buildSelect");
    if (m_skipHeld) {
        m_skipHeld = pressed;
    } else if (pressed) {
        if (camera)
            camera->moveTo(m_points.back(), 0.5f, 1);
        CoDirector::changeState(m_env, "talky");
    }
}
