#include "flow/CoLevelTimer.h"

#include "base/Format.h"
#include "core/Env.h"
#include "render/CoTextRender.h"

HV_DEFINE_COMPONENT(CoLevelTimer)
{
    requireComponent("textRender", &CoLevelTimer::m_textRender);
    addStartPhase(2);
    m_addToTypeList = true;
}

void CoLevelTimer::start(int)
{
    registerThinker(2.0f);
}

std::string CoLevelTimer::formatElapsed(float t)
{
    const int minutes = int(t * 0.016666668f);
    const int seconds = int(t) % 60;
    const int hundredths = int(t * 100.0f) % 100;
    return formatString("%d:%02d.%02d", minutes, seconds, hundredths);
}

void CoLevelTimer::think(float)
{
    Env* e = env();
    const float clock = e ? e->m_time : 0.0f;
    // A clock still at 0 (a level's first pass) counts as not taken: the next pass takes it again.
    if (m_startTime == 0)
        m_startTime = clock;
    if (m_textRender)
        m_textRender->setText(formatElapsed(clock - m_startTime));
}
