/*
 * Plays one randomly chosen animation at start and again at each think where the animator reports
 * no current request.
 */
#include "ai/CoRandomAnimator.h"

#include "core/AnimPlayParams.h"
#include "core/CoAnimator.h"
#include "os/Random.h"

void CoRandomAnimator::playRandom()
{
    if (!m_animator || m_animNames.empty())
        return;
    // The index is os::rand() modulo the list size.
    StrongPtr<AnimPlayParams> request(new AnimPlayParams(m_animNames[size_t(os::rand()) % m_animNames.size()]));
    // Once, whatever the animation's own loop setting.
    request->loop = false;
    request->loopOverride = true;
    m_animator->m_play(request.get());
}

void CoRandomAnimator::start(int phase)
{
    playRandom();
    registerThinker(2.0f);
}

void CoRandomAnimator::think(float dt)
{
    // The animator's current request is checked rather than a timer, so each animation's own
    // length sets the pace.
    if (m_animator && !m_animator->m_currentRequest())
        playRandom();
}

HV_DEFINE_COMPONENT(CoRandomAnimator)
{
    requireComponent("animator", &CoRandomAnimator::m_animator);
    addProperty("animNames", &CoRandomAnimator::m_animNames);
}
