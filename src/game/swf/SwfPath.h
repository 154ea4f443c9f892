#pragma once
#include "swf/SwfFillStyle.h"
#include "swf/SwfLineStyle.h"

#include <vector>

struct SwfPoint {
    int x = 0, y = 0;
    friend bool operator==(const SwfPoint&, const SwfPoint&) = default;
};

// A run of a shape's outline with one set of styles: the start point, then two points per edge
// (a straight edge its end point twice, a curve its control and anchor points).
struct SwfPath {
    // 1-based into the shape's whole style arrays, 0 for none.
    int m_fill0Index = 0, m_fill1Index = 0, m_lineIndex = 0;
    SwfFillStyle* m_fill0 = nullptr;
    SwfFillStyle* m_fill1 = nullptr;
    SwfLineStyle* m_line = nullptr;
    // The path begins a new style group.
    bool m_newStyles = false;
    std::vector<SwfPoint> m_points;
};
