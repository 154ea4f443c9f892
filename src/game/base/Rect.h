#pragma once
#include "base/Matrix.h"

#include <cfloat>

// A float rectangle: min x, min y, max x, max y. The empty rectangle lies inside out so that
// merging it with any rectangle yields that rectangle.
struct Rect {
    float x0 = FLT_MAX;
    float y0 = FLT_MAX;
    float x1 = -FLT_MAX;
    float y1 = -FLT_MAX;

    constexpr Rect() = default;
    constexpr Rect(float ax0, float ay0, float ax1, float ay1) : x0(ax0), y0(ay0), x1(ax1), y1(ay1) {}

    static constexpr Rect empty() { return Rect(); }
    // The unbounded rectangle: the box of a text without a wrap width.
    static constexpr Rect unbounded() { return Rect(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX); }

    bool isEmpty() const { return !(x0 <= x1) || !(y0 <= y1); }
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    Vec2 center() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }

    // Ties and values that cannot be compared keep this rectangle's value.
    Rect merged(const Rect& s) const
    {
        return Rect(s.x0 < x0 ? s.x0 : x0, s.y0 < y0 ? s.y0 : y0, s.x1 > x1 ? s.x1 : x1, s.y1 > y1 ? s.y1 : y1);
    }
    Rect merged(const Vec2& p) const { return merged(Rect(p.m[0], p.m[1], p.m[0], p.m[1])); }

    bool contains(const Vec2& p) const { return p.m[0] >= x0 && p.m[0] <= x1 && p.m[1] >= y0 && p.m[1] <= y1; }
    bool overlaps(const Rect& o) const { return !(o.x0 > x1 || o.x1 < x0 || o.y0 > y1 || o.y1 < y0); }
    // How far apart the two boxes stand along x: 0 where their x ranges meet.
    float gapX(const Rect& o) const
    {
        const float gap = o.x0 - x1 > x0 - o.x1 ? o.x0 - x1 : x0 - o.x1;
        return gap > 0 ? gap : 0.0f;
    }

    friend bool operator==(const Rect& a, const Rect& b)
    {
        return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
    }
};

// Its edges, as "Rect(left x0, top y0, right x1, bottom y1)".
std::ostream& operator<<(std::ostream& os, const Rect& r);

// The axis-aligned box of a box's four corners carried by a 2D affine transform (columns x axis,
// y axis, translation). The box is not tested for emptiness. Of equal values, and where the
// second is not a number, the minimum and maximum keep the first.
inline Rect transformBounds(const Rect& b, const Mat3& m)
{
    auto corner = [&m](float px, float py) {
        return Vec2(m.m[0] * px + m.m[3] * py + m.m[6], m.m[1] * px + m.m[4] * py + m.m[7]);
    };
    Vec2 c[4] = {corner(b.x0, b.y0), corner(b.x1, b.y0), corner(b.x0, b.y1), corner(b.x1, b.y1)};
    auto lo = [](float a, float v) { return v < a ? v : a; };
    auto hi = [](float a, float v) { return v > a ? v : a; };
    Rect r;
    for (int k = 0; k < 2; ++k) {
        float mn = lo(c[0].m[k], lo(c[1].m[k], lo(c[2].m[k], c[3].m[k])));
        float mx = hi(c[0].m[k], hi(c[1].m[k], hi(c[2].m[k], c[3].m[k])));
        (k == 0 ? r.x0 : r.y0) = mn;
        (k == 0 ? r.x1 : r.y1) = mx;
    }
    return r;
}
