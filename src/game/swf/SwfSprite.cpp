#include "swf/SwfSprite.h"

std::map<std::string, StrongPtr<SwfSprite>>& swfSpriteMap()
{
    static std::map<std::string, StrongPtr<SwfSprite>> sprites;
    return sprites;
}

SwfSprite* findSwfSprite(const std::string& path)
{
    auto& sprites = swfSpriteMap();
    auto it = sprites.find(path);
    return it == sprites.end() ? nullptr : it->second.get();
}
