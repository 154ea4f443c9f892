#pragma once
#include "base/RefCounted.h"
#include "render/SpriteAnim.h"

#include <map>
#include <string>

class Sprite;

// The animations of one sprite file by name, shared by its default image and every frame.
class SpriteAnimMap : public RefCounted {
public:
    SpriteAnim* find(const std::string& name) const
    {
        auto it = m_anims.find(name);
        return it == m_anims.end() ? nullptr : it->second.get();
    }

    std::map<std::string, StrongPtr<SpriteAnim>> m_anims;
    // The default image of the file (the sprite table keeps it).
    Sprite* m_owner = nullptr;
};
