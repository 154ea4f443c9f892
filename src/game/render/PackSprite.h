#pragma once
#include "base/RefCounted.h"

#include <cstdint>
#include <string>
#include <vector>

// One source image of a sprite pack, decoded: RGBA bytes, not premultiplied, rows as the image
// library gives them (top row first).
class PackSprite : public RefCounted {
public:
    // Decodes "/assetsSrc" + key; an image that cannot be decoded is reported and packed with
    // what the image library then gives.
    explicit PackSprite(const std::string& key);

    std::string m_key;
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_pixels;
};
