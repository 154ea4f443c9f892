#pragma once
// A bare SWF sprite with a name and a number of frames, for tests that play animations without
// loading a file.
#include "swf/SwfSprite.h"

#include <string>

inline StrongPtr<SwfSprite> makeSwfSprite(const std::string& name, int frames)
{
    StrongPtr<SwfSprite> s(new SwfSprite);
    s->m_name = name;
    s->setFrameCount(frames);
    return s;
}
