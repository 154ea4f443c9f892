/*
 * Aims a lobbing gun by solving for its ballistic launch angle. think takes the ship's target from
 * the gun manager found at start, aims at it and turns the joint child to the result. When the
 * gun's score event is connected, onScoreShot samples the same arc and has CoGun cast it. aim
 * works in a frame where the target lies at non-negative x: it reflects for a mirrored joint and
 * for a target behind, then undoes both on the angle and launch velocity it returns.
 */
#include "weapons/CoLobTargetSource.h"

#include "core/ComponentOf.h"
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "physical/WoPhysical.h"
#include "weapons/CoGun.h"
#include "weapons/CoGunManager.h"
#include "weapons/ScoreShotInfo.h"
#include "weapons/ScoreShotPath.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415925f;

Vec2 velocityOf(GameObject* go)
{
    auto* body = go ? componentOf<CoBody>(go) : nullptr;
    return body ? body->getLinearVelocity() : Vec2(0, 0);
}

} // namespace

HV_DEFINE_COMPONENT(CoLobTargetSource)
{
    requireComponent("placement", &CoLobTargetSource::m_placement);
    requireComponent("body", &CoLobTargetSource::m_body);
    addProperty("offset", &CoLobTargetSource::m_offset);
    addProperty("highAngle", &CoLobTargetSource::m_highAngle);
    addProperty("overrideTargetScore", &CoLobTargetSource::m_overrideTargetScore);
}

// Fixed-point search starting from a two-second guess. Each of 15 rounds moves the aim point by
// the relative velocity over the current flight time and solves tan(angle) from y = x tan(angle) +
// a (1 + tan²(angle)). It then takes the new flight time as x over the horizontal speed. For s =
// 100, g = 10, d = (100, 0), r = 0: a = 5, disc = 9900, the low tan ≈ −0.05, the high ≈ −19.95,
// and the flight time settles near 1.0 s.
CoLobTargetSource::Arc CoLobTargetSource::solveLob(Vec2 d, Vec2 r, float s, float g, bool high)
{
    float t = 2.0f;
    float angle = 0.2f;
    bool flipped = false;
    for (int i = 0; i < 15; ++i) {
        float x = d.m[0] + r.m[0] * t;
        float y = d.m[1] + r.m[1] * t;
        flipped = x < 0;
        if (flipped)
            x = -x;
        // The speed in a is held to at least 1 so that a zero speed does not divide by zero.
        float v = s > 1.0f ? s : 1.0f;
        float a = (g / 2) * x * x / (v * v);
        if (a == 0) {
            // Straight up or down, or no gravity: both arcs flatten into the straight line.
            angle = std::atan2(y, x);
        } else {
            float disc = x * x - 4 * a * (a - y);
            if (disc < 0) {
                // Out of reach: just below the highest point reachable at this distance.
                y = a - x * x / (4 * a) + 1.5f;
                disc = x * x - 4 * a * (a - y);
            }
            float root = std::sqrt(std::max(0.0f, disc));
            float u1 = (root - x) / (2 * a);
            float u2 = (-x - root) / (2 * a);
            angle = std::atan(high ? u2 : u1);
        }
        float vx = s * std::cos(angle);
        if (vx != 0) {
            float next = x / vx;
            t = next > 0 ? next : 0;
        }
    }
    // A moving target can end up at negative x; kPi minus the angle mirrors it back.
    return {flipped ? kPi - angle : angle, t};
}

void CoLobTargetSource::start(int phase)
{
    m_shipGo = m_owner->findAncestorWithComponent(CoGunManager::elementName());
    // With overrideTargetScore set, this source does not answer the gun's score shots.
    if (!m_overrideTargetScore)
        if (auto* gun = componentOf<CoGun>(m_owner))
            gun->m_scoreShotEvent->connect(m_owner,
                                           [this](GameObject* target, ScoreShotInfo& info) { onScoreShot(target, info); });
    registerThinker(0.11f);
}

void CoLobTargetSource::onKill()
{
    m_lastTarget = nullptr;
}

void CoLobTargetSource::think(float dt)
{
    auto* manager = componentOf<CoGunManager>(m_shipGo);
    GameObject* target = manager ? manager->m_target.get() : nullptr;
    if (!target)
        return;
    if (target != m_lastTarget.get())
        m_lastTarget = target;
    Solution solution = aim(target);
    if (auto* joint = componentOf<CoRevoluteJoint>(m_owner->findChild("joint")))
        joint->setTargetAngle(solution.jointAngle);
}

float CoLobTargetSource::gravityY()
{
    Env* e = env();
    WoPhysical* world = e ? e->woPhysical() : nullptr;
    return world ? world->getGravity().m[1] : 0.0f;
}

CoLobTargetSource::Solution CoLobTargetSource::aim(GameObject* target)
{
    Solution out;
    if (!target || !m_owner->getPlacement())
        return out;
    const Mat3 gun = m_owner->getPlacement()->parallaxedTransform();
    GameObject* jointGo = m_owner->findChild("joint");
    const Mat3 joint = jointGo && jointGo->getPlacement() ? jointGo->getPlacement()->parallaxedTransform() : gun;
    const Vec2 pivot(joint(0, 2), joint(1, 2));

    Vec2 r = velocityOf(target) - velocityOf(m_owner);
    GameObject* aimGo = target->findChild("aimSpot");
    Vec2 a = goPosition(aimGo ? aimGo : target) + m_offset;
    Vec2 d(a.m[0] - pivot.m[0], a.m[1] + 15.0f - pivot.m[1]);

    const bool mirrored = joint.isMirrored();
    if (mirrored) {
        d.m[0] = -d.m[0];
        r.m[0] = -r.m[0];
    }
    const bool flipped = d.m[0] < 0;
    if (flipped) {
        d.m[0] = -d.m[0];
        r.m[0] = -r.m[0];
    }
    const float s = m_launchSpeed;
    Arc arc = solveLob(d, r, s, gravityY(), m_highAngle);
    float angle = flipped ? kPi - arc.angle : arc.angle;
    // The returned velocity adds the relative velocity r to the barrel's launch direction at speed
    // s.
    Vec2 launch(s * std::cos(angle) + r.m[0], s * std::sin(angle) + r.m[1]);
    if (mirrored) {
        launch.m[0] = -launch.m[0];
        angle = -angle;
    }
    // The joint's target is relative to the gun: the world angle minus the angle of the gun's y
    // axis.
    out.jointAngle = angle - std::atan2(-gun(0, 1), gun(1, 1));
    out.flightTime = arc.flightTime;
    out.launchVelocity = launch;
    return out;
}

std::vector<Vec2> CoLobTargetSource::samplePath(Vec2 pivot, const Solution& solution, float g)
{
    std::vector<Vec2> points;
    // A launch speed near 0 makes the flight endless; such a shot goes nowhere worth scoring.
    if (!std::isfinite(solution.flightTime) || solution.flightTime < 0)
        return points;
    // For a 1 s flight, n = 5, so five points fall 0.25 s apart. The cap of 1000 bounds the list,
    // and short flights still give both ends.
    const int n = int(std::min(solution.flightTime / 0.2f, 1000.0f));
    const int count = n > 2 ? n : 2;
    for (int i = 0; i < count; ++i) {
        float t = float(i) * solution.flightTime / float(count - 1);
        points.emplace_back(pivot.m[0] + solution.launchVelocity.m[0] * t,
                            pivot.m[1] + solution.launchVelocity.m[1] * t + (g / 2) * t * t);
    }
    return points;
}

void CoLobTargetSource::onScoreShot(GameObject* target, ScoreShotInfo& info)
{
    Solution solution = aim(target);
    GameObject* jointGo = m_owner->findChild("joint");
    ScoreShotPath path(m_owner);
    path.m_shotType = "explosive";
    path.m_target = target;
    path.m_points = samplePath(goPosition(jointGo ? jointGo : m_owner), solution, gravityY());
    // An empty path, from an endless or negative flight, is not scored.
    if (path.m_points.empty())
        return;
    CoGun::scoreShot(path, info);
}
