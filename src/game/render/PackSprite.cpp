/*
 * Loads one pack source image from "/assetsSrc" plus its key, reports decode trouble, and keeps
 * its size and pixels.
 */
#include "render/PackSprite.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "render/SourceImage.h"

PackSprite::PackSprite(const std::string& key) : m_key(key)
{
    SourceImage image("/assetsSrc" + key);
    image.report();
    m_width = image.m_width;
    m_height = image.m_height;
    m_pixels = std::move(image.m_pixels);
}
