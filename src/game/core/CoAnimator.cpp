/*
 * Starts an object's animation: it sends a request for the start animation, or the default one,
 * through the play function that the animation source connected.
 */
#include "core/CoAnimator.h"

void CoAnimator::start(int phase)
{
    if (m_startAnim.empty() && !m_defaultAnim.empty())
        m_startAnim = m_defaultAnim;
    if (m_startAnim.empty())
        return;
    // The source's queue keeps the request alive.
    StrongPtr<AnimPlayParams> request(new AnimPlayParams(m_startAnim));
    m_play(request.get());
}

HV_DEFINE_COMPONENT(CoAnimator)
{
    addProperty("startAnim", &CoAnimator::m_startAnim);
    addProperty("defaultAnim", &CoAnimator::m_defaultAnim);
    addProperty("speed", &CoAnimator::m_speed);
}
