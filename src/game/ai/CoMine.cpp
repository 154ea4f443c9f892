/*
 * A mine cycles through four states, advanced by think only while the battle runs. Rising steps y
 * by one per think, Priming and Resting count down timers, and Armed waits on a collision
 * subscription. The contact handler does radial damage, spawns a blast effect, releases the
 * subscription's owner and sets the mine resting, moved 100 units in y.
 */
#include "ai/CoMine.h"

#include "base/ErrorReport.h"
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "effects/CoShapeRender.h"
#include "flow/CoDirector.h"
#include "physical/CollisionCallback.h"
#include "weapons/CoExplosive.h"

void CoMine::start(int phase)
{
    // Each start begins the cycle over, whatever state the mine was in.
    m_state = Rising;
    registerThinker(2.0f);
}

void CoMine::moveTo(float x, float y)
{
    if (!m_placement)
        return;
    Mat3 m = m_placement->parallaxedTransform();
    m.setTranslation(Vec2(x, y));
    m_placement->setTransform(m);
}

void CoMine::think(float dt)
{
    // Outside a running battle, timers do not count down and the mine does not move.
    if (!CoDirector::isBattleRunning(env()))
        return;
    switch (m_state) {
    case Rising: {
        // Example: a mine at y = 3 takes three thinks to reach 0, then primes on the fourth.
        const Vec2 p = goPosition(m_owner);
        if (p.m[1] > 0) {
            moveTo(p.m[0], p.m[1] - 1);
        } else {
            m_state = Priming;
            m_timer = 1.5f;
        }
        break;
    }
    case Priming:
        if (m_timer > 0)
            m_timer -= dt;
        else
            arm();
        break;
    case Resting:
        if (m_timer > 0)
            m_timer -= dt;
        else
            m_state = Rising;
        break;
    default:
        break;
    }
}

void CoMine::arm()
{
    m_state = Armed;
    // A mine without a body is reported by the subscription and never goes off.
    m_collisionCallback = new CollisionCallback(
        m_owner, 0xffffffffu, 0xffffffffu, m_owner,
        [this](GameObject* other, phContact* contact) { onContact(other, contact); }, CollisionCallback::Handler());
}

void CoMine::onKill()
{
    // The subscription holds its owner, the mine: kept past the kill, the two would keep each
    // other alive.
    if (m_collisionCallback)
        m_collisionCallback->m_owner = nullptr;
    m_collisionCallback = nullptr;
}

void CoMine::onContact(GameObject* other, phContact* contact)
{
    Env* e = env();
    const Vec2 p = goPosition(m_owner);
    // Damage is centred on the mine's position before the move below.
    CoExplosive::radialDamage(e, -1, -1, p, 300.0f, 500.0f, "normal");

    GoTempl* effect = nullptr;
    // A missing template may throw; that is treated like a null result and reported.
    try {
        effect = e ? e->findTempl("/templs/vfx/simpleExplosion") : nullptr;
    } catch (const TemplNotFoundException&) {
        effect = nullptr;
    }
    if (effect) {
        StrongPtr<GameObject> blast = effect->instantiate(m_owner->m_envDir, false);
        CoPlacement* placement = blast ? blast->getComponentOrWarn<CoPlacement>() : nullptr;
        if (placement && m_placement)
            placement->setTransform(m_placement->parallaxedTransform());
        if (blast)
            blast->init();
    } else {
        reportError("CoMine: no template /templs/vfx/simpleExplosion");
    }

    // Releases the owner link as onKill does; the next arm makes a fresh subscription.
    if (m_collisionCallback)
        m_collisionCallback->m_owner = nullptr;
    m_timer = 2.0f;
    m_state = Resting;
    // Example: a blast at y = 0 puts the mine at y = 100, which then takes 100 rising thinks after
    // the 2 s rest.
    moveTo(p.m[0], p.m[1] + 100);
}

HV_DEFINE_COMPONENT(CoMine)
{
    requireComponent("placement", &CoMine::m_placement);
    requireComponent("shapeRender", &CoMine::m_shapeRender);
}
