#pragma once
#include "swf/SwfChar.h"
#include "swf/SwfFillStyle.h"
#include "swf/SwfLineStyle.h"
#include "swf/SwfMeshAllocator.h"
#include "swf/SwfPath.h"

#include <vector>

class SwfReader;

using SwfVertexArray = std::vector<Vec2, SwfMeshAllocator<Vec2>>;
using SwfIndexList = std::vector<int, SwfMeshAllocator<int>>;

// A shape character: fill and line styles and an outline cut into paths; its fills become
// triangles through the tessellation or the cache.
class SwfShape : public SwfChar {
public:
    SwfShape() { m_kind = 0; }

    // Reads the style arrays and shape records of a DefineShape tag of the given code.
    void read(SwfReader& r, int tagCode);
    // Tessellates when needed and builds one block per fill style, merged into one chain.
    StrongPtr<SwfRenderBlockChain> buildRenderData() override;
    // Whether every fill's outline closes: at every point as many edges of a fill style leave
    // (with the fill on their right) as arrive. Exactly then the tessellation finds every ring;
    // where it does not, what is open is not filled.
    bool fillsClose() const;

    std::vector<SwfFillStyle> m_fillStyles;
    std::vector<SwfLineStyle> m_lineStyles;
    std::vector<SwfPath> m_paths;
    bool m_tessellated = false;
    SwfVertexArray m_vertices;
    std::vector<SwfIndexList> m_indexLists;
    bool m_tessFailed = false;

private:
    void readFillStyles(SwfReader& r, int tagCode);
    void readLineStyles(SwfReader& r, int tagCode);
};
