#pragma once
#include "core/AnimPlayParams.h"

#include <string>

// Holds one new request made with a name and the default flags, for code that sets a few flags
// and hands it to an animator.
class AnimPlay {
public:
    explicit AnimPlay(const std::string& name) : m_params(new AnimPlayParams(name)) {}

    AnimPlayParams* get() const { return m_params.get(); }
    AnimPlayParams* operator->() const { return m_params.get(); }

    StrongPtr<AnimPlayParams> m_params;
};
