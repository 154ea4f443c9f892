#include "flow/ScreenPress.h"

#include "base/Log.h"

namespace {
// The presses the screens got, counted for the log.
int g_screenPresses = 0;
// Frame times add up to a whole second only within float rounding: sixty passes of 1/60 leave a
// trace above 0.
constexpr float kRounding = 1e-4f;
} // namespace

void ScreenPress::whole(float leastSeconds)
{
    if (m_whole)
        return;
    m_whole = true;
    m_left = leastSeconds;
    settle();
}

void ScreenPress::pass(float dt)
{
    if (!m_whole || m_left <= 0)
        return;
    m_left -= dt;
    settle();
}

bool ScreenPress::press()
{
    const int n = ++g_screenPresses;
    if (!m_whole) {
        logFormat(m_category.c_str(), "%s hurried by press %d", m_name, n);
        return false;
    }
    if (m_left > 0) {
        logFormat(m_category.c_str(), "%s kept: press %d came too soon to read it", m_name, n);
        return false;
    }
    logFormat(m_category.c_str(), "%s ended by press %d", m_name, n);
    return true;
}

void ScreenPress::settle()
{
    if (m_left > kRounding || m_waitingTold)
        return;
    m_left = 0;
    m_waitingTold = true;
    logFormat(m_category.c_str(), "%s waits for a press", m_name);
}
