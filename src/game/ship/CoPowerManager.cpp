#include "ship/CoPowerManager.h"

#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "flow/CoDirector.h"
#include "physical/CoBody.h"
#include "physical/CoRevoluteJoint.h"
#include "ship/CoMotor.h"
#include "ship/CoShip.h"
#include "ship/CoWeld.h"
#include "ship/ShipPieceData.h"

#include <algorithm>

namespace {
// Full holding torque of an attached wheel, and the joint speed per unit of throttle.
constexpr float kMotorTorque = 7200;
constexpr float kMotorSpeedPerThrottle = -9;
// Design units per second of drift per unit of throttle, and the most one pass changes it.
constexpr float kBalloonSpeedPerThrottle = 500;
constexpr float kBalloonStep = 0.5f;
// The push waits for the battle intro's first second.
constexpr float kBalloonDelay = 1.0f;
} // namespace

HV_DEFINE_COMPONENT(CoPowerManager)
{
    requireComponent("placement", &CoPowerManager::m_placement);
    requireComponent("ship", &CoPowerManager::m_ship);
    addProperty("throttle", &CoPowerManager::m_throttle);
    addProperty("throttleSign", &CoPowerManager::m_throttleSign);
}

void CoPowerManager::start(int phase)
{
    registerThinker(2.0f);
}

void CoPowerManager::think(float dt)
{
    Env* e = env();
    if (!CoDirector::isBattleRunning(e))
        return;
    driveMotors();
    if (!m_balloonsChecked) {
        m_balloonsChecked = true;
        std::vector<GameObject*> balloons;
        m_owner->collectWithComponent("balloon", balloons);
        m_hasBalloons = !balloons.empty();
    }
    if (!m_hasBalloons || !(e->m_time > kBalloonDelay))
        return;
    pushBalloonShip();
}

void CoPowerManager::driveMotors()
{
    for (size_t i = 0; i < m_motors.size();) {
        GameObject* go = m_motors[i].get();
        if (!go || go->isDestroyed()) {
            m_motors.erase(m_motors.begin() + std::ptrdiff_t(i));
            continue;
        }
        ++i;
        float torque = 0;
        float speed = 0;
        if (auto* motor = go->getComponentOrWarn<CoMotor>(); motor && motor->isAttached()) {
            torque = kMotorTorque;
            speed = m_throttleSign * m_throttle * kMotorSpeedPerThrottle;
        }
        auto* weld = go->getComponentOrWarn<CoWeld>();
        if (!weld)
            continue;
        for (const StrongPtr<GameObject>& jointGo : weld->m_joints) {
            if (!jointGo)
                continue;
            // A motor's pieces that are not wheels hold to each other: nothing to drive there.
            if (weld->isHold(jointGo.get()))
                continue;
            auto* joint = componentOf<CoRevoluteJoint>(jointGo.get());
            if (!joint) {
                // Reported once per joint object, not every pass.
                if (std::find(m_reportedJointless.begin(), m_reportedJointless.end(), jointGo.get()) ==
                    m_reportedJointless.end()) {
                    m_reportedJointless.push_back(jointGo.get());
                    jointGo->getComponentOrWarn<CoRevoluteJoint>();
                }
                continue;
            }
            // The joint mirrors the speed itself.
            joint->setMaxMotorTorque(torque);
            joint->setMotorSpeed(speed);
        }
    }
}

void CoPowerManager::pushBalloonShip()
{
    if (!m_ship || !m_placement)
        return;
    float target = m_throttleSign * m_throttle * kBalloonSpeedPerThrottle;
    if (m_placement->parallaxedTransform().isMirrored())
        target = -target;
    m_ship->forEachLivePieceRecord([target](ShipPieceData& rec) {
        rec.forEachLiveBody([target](CoBody* body) {
            Vec2 v = body->getLinearVelocity();
            v.m[0] += std::clamp(target - v.m[0], -kBalloonStep, kBalloonStep);
            body->setLinearVelocity(v.m[0], v.m[1]);
        });
    });
}
