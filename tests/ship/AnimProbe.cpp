/*
 * Takes over the animator's play function. Each request is recorded and queued, then passed on to
 * the function the animator had before.
 */
#include "AnimProbe.h"

#include "core/CoAnimator.h"

HV_DEFINE_COMPONENT(CoAnimProbe)
{
    requireComponent("animator", &CoAnimProbe::m_animator);
}

void CoAnimProbe::start(int phase)
{
    if (!m_animator)
        return;
    auto forward = m_animator->m_play;
    m_animator->m_play = [this, forward](AnimPlayParams* p) {
        AnimRequest r{p->name, p->loop, p->interrupt};
        if (!p->loopOverride)
            ++m_unforced;
        m_requests.push_back(r);
        if (r.replace)
            m_queue.clear();
        m_queue.push_back(r);
        forward(p);
    };
}
