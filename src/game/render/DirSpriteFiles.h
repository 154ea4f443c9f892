#pragma once
#include "base/RefCounted.h"
#include "render/SpriteFiles.h"

#include <map>
#include <string>

// The sprites of one source folder, by sprite name.
class DirSpriteFiles : public RefCounted {
public:
    std::map<std::string, StrongPtr<SpriteFiles>> m_sprites;
};
