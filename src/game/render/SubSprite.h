#pragma once
#include "base/RefCounted.h"

#include <string>
#include <unordered_map>

// One image packed into a sprite pack: its key (the source image's path) and its rectangle in
// pixels of the pack texture.
class SubSprite : public RefCounted {
public:
    std::string m_name;
    float m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
};

// The sub-sprites of a pack by name.
class SubSpriteMap : public RefCounted {
public:
    SubSprite* find(const std::string& name) const
    {
        auto it = m_map.find(name);
        return it == m_map.end() ? nullptr : it->second.get();
    }

    std::unordered_map<std::string, StrongPtr<SubSprite>> m_map;
};
