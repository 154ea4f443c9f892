#pragma once
#include "core/AnimPlayParams.h"
#include "core/ComponentDecl.h"

#include <functional>
#include <string>

// Plays named animations on an object without knowing how it is drawn: the object's animation
// source (sprite or SWF) connects the three functions when it is installed.
class CoAnimator : public Component {
    HV_COMPONENT(CoAnimator)
public:
    // Requests the start animation ("defaultAnim" when "startAnim" is empty).
    void start(int phase) override;

    // Until a source connects them, requests are dropped, nothing plays and no animation exists.
    std::function<void(AnimPlayParams*)> m_play = [](AnimPlayParams*) {};
    std::function<AnimPlayParams*()> m_currentRequest = []() -> AnimPlayParams* { return nullptr; };
    std::function<bool(const std::string&)> m_hasAnim = [](const std::string&) { return false; };
    std::string m_startAnim;
    std::string m_defaultAnim;
    float m_speed = 1.0f;
    // The name of the last animation that played to its end.
    std::string m_finishedAnim;
};
using CoTemplCoAnimator = CoTemplOf<CoAnimator>;
