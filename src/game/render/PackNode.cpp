/*
 * A binary tree that packs sprites into a square, each sprite padded by kMargin on every side.
 * insert descends to a free leaf and splits it until a leaf matches the padded size exactly. blit
 * then writes every placed sprite into the image and paints empty leaves magenta, and
 * collectSubSprites records each sprite's rectangle without its margin under its key.
 */
#include "render/PackNode.h"

#include "render/SubSprite.h"

#include <cstring>

bool PackNode::insert(PackSprite* sprite)
{
    PackNode* node = this;
    for (;;) {
        if (node->m_sprite)
            return false;
        const int w = sprite->m_width + 2 * kMargin;
        const int h = sprite->m_height + 2 * kMargin;
        if (w > node->width() || h > node->height())
            return false;
        // An inner node is full or partly full; the sprite tries the first child and then the
        // second.
        if (node->m_children[0])
            return node->m_children[0]->insert(sprite) || node->m_children[1]->insert(sprite);
        if (w == node->width() && h == node->height()) {
            node->m_sprite = sprite;
            return true;
        }
        const int dw = node->width() - w;
        const int dh = node->height() - h;
        // The split is across the axis with more slack, so the first child is exactly the sprite's
        // width or height, and the loop descends into it. A 100x50 node and a padded 30x20 sprite:
        // slack 70 against 30 splits at x + 30; the 30x50 child then splits at y + 20, giving an
        // exact 30x20 leaf.
        if (dw > dh)
            node->split(0, node->m_left + w);
        else
            node->split(1, node->m_top + h);
        node = node->m_children[0].get();
    }
}

void PackNode::split(int axis, int coordinate)
{
    if (axis == 0) {
        m_children[0] = new PackNode(m_left, m_top, coordinate, m_bottom);
        m_children[1] = new PackNode(coordinate, m_top, m_right, m_bottom);
    } else {
        m_children[0] = new PackNode(m_left, m_top, m_right, coordinate);
        m_children[1] = new PackNode(m_left, coordinate, m_right, m_bottom);
    }
}

void PackNode::blit(std::vector<uint32_t>& image, int side) const
{
    if (m_children[0]) {
        m_children[0]->blit(image, side);
        m_children[1]->blit(image, side);
        return;
    }
    if (m_sprite) {
        const PackSprite& s = *m_sprite;
        // Only the sprite's own pixels are copied, inset by the margin; the margin pixels of that
        // leaf are left as they were in the image.
        for (int y = 0; y < s.m_height; ++y)
            std::memcpy(&image[size_t(m_top + kMargin + y) * size_t(side) + size_t(m_left + kMargin)],
                        &s.m_pixels[size_t(y) * size_t(s.m_width) * 4], size_t(s.m_width) * 4);
        return;
    }
    // Opaque magenta: bytes R 255, G 0, B 255, A 255.
    const uint8_t magenta[4] = {255, 0, 255, 255};
    uint32_t value;
    std::memcpy(&value, magenta, 4);
    for (int y = m_top; y < m_bottom; ++y)
        for (int x = m_left; x < m_right; ++x)
            image[size_t(y) * size_t(side) + size_t(x)] = value;
}

void PackNode::collectSubSprites(SubSpriteMap& table) const
{
    if (m_sprite) {
        StrongPtr<SubSprite> sub(new SubSprite());
        sub->m_name = m_sprite->m_key;
        // The stored rectangle is the leaf minus the margin on each side, which is exactly where
        // blit put the pixels.
        sub->m_left = float(m_left + kMargin);
        sub->m_top = float(m_top + kMargin);
        sub->m_right = float(m_right - kMargin);
        sub->m_bottom = float(m_bottom - kMargin);
        table.m_map[sub->m_name] = sub;
    }
    if (m_children[0]) {
        m_children[0]->collectSubSprites(table);
        m_children[1]->collectSubSprites(table);
    }
}
