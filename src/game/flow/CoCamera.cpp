#include "flow/CoCamera.h"

HV_DEFINE_COMPONENT(CoCamera)
{
    m_addToTypeList = true;
}

void CoCamera::start(int phase)
{
    registerThinker(1.0f);
}

void CoCamera::think(float dt)
{
    if (m_shakeTime > 0)
        m_shakeTime = m_shakeTime > dt ? m_shakeTime - dt : 0.0f;
}

void CoCamera::shake()
{
    m_shakeTime = kShakeTime;
}
