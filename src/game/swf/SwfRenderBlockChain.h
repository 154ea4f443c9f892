#pragma once
#include "swf/SwfColorTransform.h"
#include "swf/SwfRenderBlock.h"

#include <vector>

// The blocks that draw one character or one sprite frame, in order. Appending merges everything
// that samples the same texture into one block.
class SwfRenderBlockChain : public RefCounted {
public:
    // Appends the block's vertices carried by m, their colours through x.
    void add(const SwfRenderBlock& b, const Mat4& m, const SwfColorTransform& x);
    void appendChain(const SwfRenderBlockChain& c, const Mat4& m, const SwfColorTransform& x);
    void draw(const Mat4& m, const Vec4& colorScale, const Vec4& colorAdd);

    std::vector<StrongPtr<SwfRenderBlock>> m_blocks;
};

// A colour through a colour transform: channel * multiplier / 256 + add, clamped to a byte.
Vec4U8 applyColorTransform(Vec4U8 c, const SwfColorTransform& x);
