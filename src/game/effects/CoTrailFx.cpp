/*
 * Drives a trail by moving the ends of the object's tile line on each pass. start takes the tail
 * velocity from the target's body and puts both ends at the owner's position. While the target
 * lives, think keeps the head on it; after that it fades the head's alpha and kills the owner once
 * the fade count reaches m_fadeFrames.
 */
#include "effects/CoTrailFx.h"

#include "core/CoPlacement.h"
#include "effects/CoTileLineBetween.h"
#include "physical/CoBody.h"

#include <cmath>

void CoTrailFx::start(int phase)
{
    m_tailVelocity = Vec2(0, 0);
    CoBody* body = m_target ? m_target->getComponentOrWarn<CoBody>() : nullptr;
    if (body) {
        const Vec2 v = body->getLinearVelocity() * kTailSpeedFactor;
        // A velocity no float holds would make the tail's start NaN.
        if (std::isfinite(v.m[0]) && std::isfinite(v.m[1]))
            m_tailVelocity = v;
    } else {
        // Nothing to follow: the trail fades out from its first think.
        m_target = nullptr;
    }
    if (m_tileLine) {
        m_tileLine->m_color0 = m_color0;
        m_tileLine->m_color1 = m_color1;
        m_tileLine->m_p0 = m_tileLine->m_p1 = goPosition(m_owner);
    }
    m_fadeFrames = 20;
    m_fadeCount = -1;
    registerThinker(2.0f);
}

void CoTrailFx::think(float dt)
{
    if (!m_tileLine)
        return;
    if (m_target && !m_target->isDestroyed()) {
        m_tileLine->m_p0 += m_tailVelocity * dt;
        m_tileLine->m_p1 = goPosition(m_target.get());
        return;
    }
    if (++m_fadeCount >= m_fadeFrames) {
        if (m_owner)
            m_owner->kill();
        return;
    }
    // Tail alpha drops to 0 at once. With 20 frames, head alpha steps 19/20, 18/20 and so on, down
    // to 0/20 at fade count 19, and the next pass, at count 20, kills the object.
    m_tileLine->m_color0 = Vec4(m_color0.m[0], m_color0.m[1], m_color0.m[2], 0);
    m_tileLine->m_color1 = Vec4(m_color1.m[0], m_color1.m[1], m_color1.m[2],
                                m_color1.m[3] * float(m_fadeFrames - m_fadeCount - 1) / float(m_fadeFrames));
}

HV_DEFINE_COMPONENT(CoTrailFx)
{
    requireComponent("tileLineBetween", &CoTrailFx::m_tileLine);
}
