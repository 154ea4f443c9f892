/*
 * Bakes blocks into a chain by copying their vertices through a matrix and their colours through a
 * colour transform. Consecutive blocks that sample the same texture merge into one block.
 * appendChain carries a whole chain this way, and draw hands each block the same draw-time matrix
 * and colours.
 */
#include "swf/SwfRenderBlockChain.h"

#include <algorithm>

Vec4U8 applyColorTransform(Vec4U8 c, const SwfColorTransform& x)
{
    // A multiplier of 256 is 1.0. Example: channel 200 with multiplier 128 and add 10 gives
    // 200*128/256 + 10 = 110.
    auto ch = [&](int v, int i) { return uint8_t(std::clamp(v * x.m_mult[i] / 256 + x.m_add[i], 0, 255)); };
    return Vec4U8{ch(c.r, 0), ch(c.g, 1), ch(c.b, 2), ch(c.a, 3)};
}

void SwfRenderBlockChain::add(const SwfRenderBlock& b, const Mat4& m, const SwfColorTransform& x)
{
    if (b.m_positions.empty())
        return;
    // Only the last block is compared, so blocks with the same texture merge only when adjacent,
    // and the drawing order is kept.
    if (m_blocks.empty() || m_blocks.back()->m_texture != b.m_texture) {
        m_blocks.emplace_back(new SwfRenderBlock);
        m_blocks.back()->m_texture = b.m_texture;
    }
    SwfRenderBlock& out = *m_blocks.back();
    for (const Vec3& p : b.m_positions)
        out.m_positions.push_back(m.transformPoint(p));
    for (const Vec4U8& c : b.m_colors)
        out.m_colors.push_back(applyColorTransform(c, x));
    // Texture coordinates are copied unchanged; only positions and colours are transformed.
    out.m_texCoords.insert(out.m_texCoords.end(), b.m_texCoords.begin(), b.m_texCoords.end());
}

void SwfRenderBlockChain::appendChain(const SwfRenderBlockChain& c, const Mat4& m, const SwfColorTransform& x)
{
    for (const auto& b : c.m_blocks)
        add(*b, m, x);
}

void SwfRenderBlockChain::draw(const Mat4& m, const Vec4& s, const Vec4& a)
{
    for (const auto& b : m_blocks)
        b->draw(m, s, a);
}
