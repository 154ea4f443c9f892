#pragma once
#include "base/RefCounted.h"
#include "render/PackSprite.h"

#include <cstdint>
#include <vector>

class SubSpriteMap;

// One node of the pack layout: a rectangle of the pack image (right and bottom exclusive) that
// holds one sprite, or is split in two, or is free.
class PackNode : public RefCounted {
public:
    // Each placed sprite keeps this many transparent pixels around it.
    static constexpr int kMargin = 4;

    PackNode(int left, int top, int right, int bottom) : m_left(left), m_top(top), m_right(right), m_bottom(bottom) {}

    int width() const { return m_right - m_left; }
    int height() const { return m_bottom - m_top; }

    // Places the sprite with its margin in this subtree; false when it does not fit.
    bool insert(PackSprite* sprite);
    // Gives this node two children, split along x (axis 0) or y (axis 1) at the coordinate.
    void split(int axis, int coordinate);
    // Copies the placed sprites into a pack image of side x side RGBA pixels (rows from row 0);
    // free leaves become opaque magenta so that a bleeding neighbour shows at once.
    void blit(std::vector<uint32_t>& image, int side) const;
    // One sub-sprite per placed sprite: its rectangle without the margin.
    void collectSubSprites(SubSpriteMap& table) const;

    int m_left, m_top, m_right, m_bottom;
    StrongPtr<PackSprite> m_sprite;
    StrongPtr<PackNode> m_children[2];
};
