#pragma once
#include "base/RefCounted.h"

#include <string>
#include <vector>

class Sprite;

// A named point of an animation; loaded with it, delivered by nothing.
class SpriteAnimEvent : public RefCounted {
public:
    float m_frame = 0;
    std::string m_name;
};

// One animation of a sprite file: its frames (images) with cumulative end times in seconds at
// speed 1, the same reversed, and how it loops and ends.
class SpriteAnim : public RefCounted {
public:
    std::string m_name;
    bool m_loop = true;
    std::vector<StrongPtr<Sprite>> m_frames;
    std::vector<StrongPtr<Sprite>> m_reversedFrames;
    // Frame i shows while the animation time has not passed end time i.
    std::vector<float> m_endTimes;
    std::vector<float> m_reversedEndTimes;
    // 0: a looping animation loops until it is replaced.
    float m_loopDuration = 0;
    // The last shown frame stays when the animation ends (else the default image returns).
    bool m_maintainLast = false;
    std::vector<StrongPtr<SpriteAnimEvent>> m_events;
    std::vector<float> m_eventTimes;
};
