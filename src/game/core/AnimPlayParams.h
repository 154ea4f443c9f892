#pragma once
#include "base/RefCounted.h"

#include <string>

// One animation request for an object's animator. The animation source keeps it in its queue
// while it waits or plays, and sets done when it ends.
class AnimPlayParams : public RefCounted {
public:
    AnimPlayParams() = default;
    explicit AnimPlayParams(std::string animName) : name(std::move(animName)) {}

    bool done = false;
    std::string name;
    float speed = 1.0f;
    // Drops every queued request (the playing one too) before this one is queued.
    bool interrupt = true;
    // Used instead of the source's own loop setting when loopOverride is set.
    bool loop = false;
    bool loopOverride = false;
    bool reverse = false;
};
