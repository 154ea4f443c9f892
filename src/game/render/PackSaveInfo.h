#pragma once
#include "base/RefCounted.h"
#include "render/SubSprite.h"

#include <string>

// A pack built in this run, waiting for its sprite file: the rectangles of its images and the
// path of its pack image ("/spritePack/<pack>/pack.png").
class PackSaveInfo : public RefCounted {
public:
    StrongPtr<SubSpriteMap> m_subSprites;
    std::string m_path;
};
