#pragma once
#include "base/RefCounted.h"

#include <string>
#include <vector>

// The source files of one animation of a sprite, by frame number; a missing frame number leaves
// an empty name.
class AnimFiles : public RefCounted {
public:
    std::vector<std::string> m_frameImages;
    std::vector<std::string> m_frameSettings;
    // "<sprite>_<anim>.xml", whether or not it exists.
    std::string m_settings;
};
