/*
 * Turns five interaction flags into one of six highlight modes and tints the owner's object tree
 * with it. The flag setters call updateMode, which ranks grabbed over selected over hovered. Hover
 * goes through setMode to start a fade-in or a pulse that think advances each frame; every other
 * mode applies at full strength at once.
 */
#include "builder/CoBuilderSelectable.h"

#include "swf/CoSwfRender.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The environment lists the selectable objects of a level.
HV_DEFINE_COMPONENT(CoBuilderSelectable)
{
    m_addToTypeList = true;
}

namespace {
struct ModeTint {
    Vec4 add;
    Vec4 scaleOffset;
};
// 0 none, 1 selected, 2 hovered, 3 grabbed and fine, 4 grabbed where it cannot go (translucent
// red), 5 grabbed but joined to nothing (faded).
const ModeTint kModes[] = {
    {Vec4(0, 0, 0, 0), Vec4(1, 1, 1, 1)},
    {Vec4(0.2f, 0.2f, 0.2f, 0), Vec4(0, 0, 0, 0)},
    {Vec4(0.2f, 0.2f, 0.2f, 0), Vec4(0, 0, 0, 0)},
    {Vec4(0.2f, 0.4f, 0.2f, 0), Vec4(0, 0, 0, 0)},
    {Vec4(0.3f, 0, 0, 0), Vec4(-0.5f, -0.7f, -0.7f, -0.5f)},
    {Vec4(0, 0, 0, 0), Vec4(-0.25f, -0.25f, -0.25f, -0.25f)},
};
} // namespace

Vec4 CoBuilderSelectable::modeAdd(int mode)
{
    return mode >= 0 && mode < 6 ? kModes[mode].add : Vec4(0, 0, 0, 0);
}

Vec4 CoBuilderSelectable::modeScaleOffset(int mode)
{
    return mode >= 0 && mode < 6 ? kModes[mode].scaleOffset : Vec4(0, 0, 0, 0);
}

void CoBuilderSelectable::start(int)
{
    // The guard keeps a start called in more than one phase from registering the thinker twice.
    if (!m_thinking) {
        m_thinking = true;
        registerThinker(2.0f);
    }
}

void CoBuilderSelectable::markHovered(bool on)
{
    if (on == m_hovered)
        return;
    m_hovered = on;
    updateMode();
}

void CoBuilderSelectable::markSelected(bool on)
{
    if (on == m_selected)
        return;
    m_selected = on;
    updateMode();
}

void CoBuilderSelectable::markGrabbed(bool on)
{
    if (on == m_grabbed)
        return;
    m_grabbed = on;
    updateMode();
}

void CoBuilderSelectable::markValid(bool on)
{
    if (on == m_valid)
        return;
    m_valid = on;
    updateMode();
}

void CoBuilderSelectable::markAttached(bool on)
{
    m_attached = on;
    updateMode();
}

void CoBuilderSelectable::updateMode()
{
    int mode = 0;
    if (m_grabbed) {
        // A grabbed piece shows red whenever its place is invalid, even if attached; attachment
        // only chooses between the fine and the faded mode.
        mode = !m_valid ? 4 : (m_attached ? 3 : 5);
    } else if (m_selected) {
        mode = 1;
    } else if (m_hovered) {
        setMode(2);
        return;
    }
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_phase = kSteady;
    applyHighlight(1.0f);
}

void CoBuilderSelectable::setMode(int mode)
{
    if (mode == m_mode)
        return;
    if (mode == 2) {
        m_time = 0;
        // From no highlight the hover fades in; from selected or grabbed it goes straight to the
        // pulse.
        m_phase = m_mode == 0 ? kFadeIn : kPulse;
    } else {
        m_phase = kSteady;
    }
    m_mode = mode;
    if (m_phase != kSteady)
        think(0);
    else
        applyHighlight(1.0f);
}

void CoBuilderSelectable::think(float dt)
{
    if (m_phase == kFadeIn) {
        m_time += dt;
        float v = 2.0f * m_time;
        applyHighlight(std::min(v, 1.0f));
        // With v = 2t the fade reaches 0.9 after 0.45 s and hands over to the pulse, whose first
        // factor is also 0.9, so the tint does not jump.
        if (v >= 0.9f) {
            m_phase = kPulse;
            m_time = 0;
        }
    } else if (m_phase == kPulse) {
        float s = std::sin(std::numbers::pi_v<float> * m_time);
        m_time += dt;
        applyHighlight(0.9f + 0.1f * s);
    }
}

void CoBuilderSelectable::applyHighlight(float factor)
{
    if (!m_owner)
        return;
    Vec4 add = modeAdd(m_mode) * factor;
    Vec4 offset = modeScaleOffset(m_mode);
    Vec4 scale;
    for (int i = 0; i < 4; ++i)
        scale.m[i] = std::min(1.0f, 1.0f + offset.m[i] * factor);
    setColorAddRecursive(m_owner, add);
    setColorScaleRecursive(m_owner, scale);
}
