#pragma once
#include "base/RefCounted.h"
#include "render/AnimFiles.h"

#include <map>
#include <string>

// The source files of one sprite of a folder (names without the folder).
class SpriteFiles : public RefCounted {
public:
    std::string m_image;
    std::string m_settings;
    // By animation name.
    std::map<std::string, StrongPtr<AnimFiles>> m_anims;
};
