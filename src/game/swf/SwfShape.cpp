/*
 * Reads a DefineShape body into style arrays and paths, checks whether the fill outlines close,
 * and turns the tessellated fills into a render chain. read walks the shape records with a pen
 * position and starts a new path at every move or style change. Style indices are shifted past
 * each new style group. Style pointers are resolved only once every array is complete, since
 * push_back may move the elements. buildRenderData tessellates once through Swf, then builds a
 * block from m_indexLists and m_vertices for each fill style that has an index list.
 */
#include "swf/SwfShape.h"

#include "swf/Swf.h"
#include "swf/SwfColorTexture.h"
#include "swf/SwfReader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

namespace {

// A pen coordinate as an int: clamped to the int range first, so a far pen never converts out of
// range.
int penInt(float v)
{
    // NaN fails both comparisons and maps to 0. float(INT_MAX) rounds up to 2^31, so the strict
    // less-than keeps int(v) in range.
    if (!(v > float(INT_MIN)))
        return v != v ? 0 : INT_MIN;
    if (!(v < float(INT_MAX)))
        return INT_MAX;
    return int(v);
}

int styleCount(SwfReader& r, int tagCode)
{
    int n = r.readU8();
    // DefineShape (code 2) counts styles in one byte; the later codes use 255 as an escape to a
    // 16-bit count.
    if (tagCode > 2 && n == 255)
        n = r.readU16();
    return n;
}

} // namespace

void SwfShape::readFillStyles(SwfReader& r, int tagCode)
{
    int n = styleCount(r, tagCode);
    // Codes above 22 read RGBA colours; the others read RGB.
    bool alpha = tagCode > 22;
    for (int i = 0; i < n && !r.damaged(); ++i) {
        SwfFillStyle f;
        // m_index is the 0-based position in the whole array, across style groups; paths refer to
        // styles 1-based.
        f.m_index = int(m_fillStyles.size());
        f.m_type = r.readU8();
        if (f.m_type == 0) {
            f.m_color = r.readColor(alpha);
        } else if (f.m_type >= 0x10 && f.m_type <= 0x13) {
            f.m_matrix = r.readMatrix();
            r.readBits(2);  // spread mode
            r.readBits(2);  // interpolation mode
            int records = r.readBits(4);
            for (int k = 0; k < records && !r.damaged(); ++k) {
                SwfGradientRecord g;
                g.m_ratio = r.readU8();
                g.m_color = r.readColor(alpha);
                f.m_gradient.push_back(g);
            }
            // The first stop's colour is also the flat colour. Fills that are not drawn through a
            // gradient row use it.
            if (!f.m_gradient.empty())
                f.m_color = f.m_gradient.front().m_color;
        } else if (f.m_type >= 0x40) {
            // Bitmap fills are read past for their id and matrix; nothing of them is kept.
            r.readU16();  // bitmap id
            r.readMatrix();
        }
        m_fillStyles.push_back(f);
    }
}

void SwfShape::readLineStyles(SwfReader& r, int tagCode)
{
    int n = styleCount(r, tagCode);
    bool alpha = tagCode > 22;
    for (int i = 0; i < n && !r.damaged(); ++i) {
        SwfLineStyle l;
        l.m_index = int(m_lineStyles.size());
        l.m_width = r.readU16();
        l.m_color = r.readColor(alpha);
        m_lineStyles.push_back(l);
    }
}

void SwfShape::read(SwfReader& r, int tagCode)
{
    readFillStyles(r, tagCode);
    readLineStyles(r, tagCode);
    m_tessFailed = false;
    int fillBits = r.readBits(4);
    int lineBits = r.readBits(4);
    // This first path holds any edges that come before the first move.
    m_paths.emplace_back();
    float penX = 0, penY = 0;
    int fill0 = 0, fill1 = 0, line = 0;
    int fillBase = 0, lineBase = 0;
    auto pen = [&] { return SwfPoint{penInt(penX), penInt(penY)}; };
    // A path that has at most its start point is reused, not ended, so a run of changes before any
    // edge builds one path. Otherwise a new path starts at the pen with the current styles.
    auto startPath = [&] {
        if (m_paths.back().m_points.size() >= 2) {
            SwfPath p;
            p.m_fill0Index = fill0;
            p.m_fill1Index = fill1;
            p.m_lineIndex = line;
            p.m_points.push_back(pen());
            m_paths.push_back(std::move(p));
        }
    };
    while (!r.damaged()) {
        // A 0 bit begins a style-change record, whose five flags all zero end the shape. A 1 bit
        // begins an edge, whose next bit picks straight (1) or curve (0).
        if (r.readBits(1) == 0) {
            int flags = r.readBits(5);
            if (flags == 0)
                break;
            if (flags & 0x01) {
                int bits = r.readBits(5);
                int x = r.readSignedBits(bits);
                int y = r.readSignedBits(bits);
                startPath();
                penX = float(x);
                penY = float(y);
                // A move restarts the current path at the new pen. assign drops a lone start point
                // left from before.
                m_paths.back().m_points.assign(1, pen());
            }
            // With a zero bit width the record has no field for this flag, so nothing is read.
            if ((flags & 0x02) && fillBits) {
                int v = r.readBits(fillBits);
                startPath();
                // Index 0 stays none; other indices shift past earlier groups. With 3 fill styles
                // before this group, the group's index 2 becomes 5.
                fill0 = v ? v + fillBase : 0;
                m_paths.back().m_fill0Index = fill0;
            }
            if ((flags & 0x04) && fillBits) {
                int v = r.readBits(fillBits);
                startPath();
                fill1 = v ? v + fillBase : 0;
                m_paths.back().m_fill1Index = fill1;
            }
            if ((flags & 0x08) && lineBits) {
                int v = r.readBits(lineBits);
                startPath();
                line = v ? v + lineBase : 0;
                m_paths.back().m_lineIndex = line;
            }
            if (flags & 0x10) {
                // The bases are the array sizes before the new group is appended, so the group's
                // indices continue from there.
                fillBase = int(m_fillStyles.size());
                lineBase = int(m_lineStyles.size());
                startPath();
                m_paths.back().m_newStyles = true;
                fill0 = fill1 = line = 0;
                readFillStyles(r, tagCode);
                readLineStyles(r, tagCode);
                fillBits = r.readBits(4);
                lineBits = r.readBits(4);
            }
        } else if (r.readBits(1) == 1) {
            // Edge field widths are stored minus 2: a stored 3 means 5-bit deltas.
            int n = r.readBits(4) + 2;
            int dx = 0, dy = 0;
            // A general line reads both deltas. Otherwise the next bit picks a vertical line (dy
            // only) or a horizontal one (dx only).
            if (r.readBits(1) == 1) {
                dx = r.readSignedBits(n);
                dy = r.readSignedBits(n);
            } else if (r.readBits(1) == 1) {
                dy = r.readSignedBits(n);
            } else {
                dx = r.readSignedBits(n);
            }
            // The pen is kept in float so a long run of deltas cannot overflow an int; pen()
            // clamps only when storing a point.
            penX += float(dx);
            penY += float(dy);
            // The end point is pushed twice, so straight edges and curves both add two points per
            // edge.
            m_paths.back().m_points.push_back(pen());
            m_paths.back().m_points.push_back(pen());
        } else {
            int n = r.readBits(4) + 2;
            int cx = r.readSignedBits(n);
            int cy = r.readSignedBits(n);
            int ax = r.readSignedBits(n);
            int ay = r.readSignedBits(n);
            // Both curve points are relative: the control point from the pen, the anchor from the
            // control point.
            penX += float(cx);
            penY += float(cy);
            m_paths.back().m_points.push_back(pen());
            penX += float(ax);
            penY += float(ay);
            m_paths.back().m_points.push_back(pen());
        }
    }
    // A last path with only its start point has no edges and is dropped.
    if (m_paths.back().m_points.size() <= 1)
        m_paths.pop_back();
    // Styles are resolved once the arrays are complete; an index past its array is none.
    auto fillAt = [this](int i) { return i > 0 && i <= int(m_fillStyles.size()) ? &m_fillStyles[size_t(i - 1)] : nullptr; };
    m_bounds = Rect::empty();
    for (SwfPath& p : m_paths) {
        p.m_fill0 = fillAt(p.m_fill0Index);
        p.m_fill1 = fillAt(p.m_fill1Index);
        p.m_line = p.m_lineIndex > 0 && p.m_lineIndex <= int(m_lineStyles.size()) ? &m_lineStyles[size_t(p.m_lineIndex - 1)]
                                                                                   : nullptr;
        // The bounds include curve control points, so they may be larger than the drawn outline.
        for (const SwfPoint& pt : p.m_points)
            m_bounds = m_bounds.merged(Vec2(float(pt.x), float(pt.y)));
    }
}

bool SwfShape::fillsClose() const
{
    // Each edge end of a style as (style, x, y, +1 leaving or -1 arriving); sorted, every point's
    // sum is 0 when the outlines close.
    struct End {
        int style, x, y, way;
        bool operator<(const End& o) const { return std::tie(style, x, y) < std::tie(o.style, o.x, o.y); }
    };
    std::vector<End> ends;
    for (const SwfPath& p : m_paths) {
        for (int side = 0; side < 2; ++side) {
            const SwfFillStyle* f = side == 0 ? p.m_fill0 : p.m_fill1;
            if (!f)
                continue;
            // Fill 0 lies left of the path: its edges run backwards.
            const int way = side == 0 ? -1 : 1;
            // The edge ends are the even indices; i + 1 is a curve's control point or a line's
            // repeated end.
            for (size_t i = 0; i + 2 < p.m_points.size(); i += 2) {
                const SwfPoint& a = p.m_points[i];
                const SwfPoint& b = p.m_points[i + 2];
                // Example: a square filled on its fill1 side gives each corner one +1 for the edge
                // leaving it and one -1 for the edge arriving, summing to 0. A gap leaves an
                // unmatched +1 or -1.
                ends.push_back({f->m_index, a.x, a.y, way});
                ends.push_back({f->m_index, b.x, b.y, -way});
            }
        }
    }
    std::sort(ends.begin(), ends.end());
    for (size_t i = 0; i < ends.size();) {
        int sum = 0;
        size_t j = i;
        // A group is every end equal to ends[i] in style and point; way takes no part in the
        // ordering.
        for (; j < ends.size() && !(ends[i] < ends[j]); ++j)
            sum += ends[j].way;
        if (sum != 0)
            return false;
        i = j;
    }
    return true;
}

StrongPtr<SwfRenderBlockChain> SwfShape::buildRenderData()
{
    // The flag is set before the call, so tessellation runs once per shape even when it produced
    // nothing.
    if (!m_tessellated) {
        m_tessellated = true;
        Swf::tessellateShape(m_owner, this);
    }
    StrongPtr<SwfRenderBlockChain> chain(new SwfRenderBlockChain);
    if (m_indexLists.empty())
        return chain;
    for (SwfFillStyle& f : m_fillStyles) {
        // A gradient without records draws as a solid fill of its colour.
        if (f.m_type != 0x10 || f.m_gradient.empty())
            continue;
        // Each type 0x10 gradient with stops gets a fresh row of the shared colour texture, filled
        // with texels from its stops. Rows are taken on each call.
        f.m_textureRow = takeSwfGradientRow();
        uploadSwfGradientRow(f.m_textureRow, swfGradientTexels(f.m_gradient));
    }
    uint32_t texture = swfColorTexture();
    // Index list i belongs to fill style i. Styles without a list, and lists beyond the last
    // style, are skipped.
    for (size_t i = 0; i < m_fillStyles.size() && i < m_indexLists.size(); ++i) {
        const SwfFillStyle& f = m_fillStyles[i];
        bool gradient = f.m_type == 0x10 && !f.m_gradient.empty();
        Mat3 inverse = gradient ? f.m_matrix.inverse() : Mat3::identity();
        SwfRenderBlock b;
        b.m_texture = texture;
        for (int index : m_indexLists[i]) {
            // Indices outside the vertex array are skipped.
            if (index < 0 || size_t(index) >= m_vertices.size())
                continue;
            const Vec2& v = m_vertices[size_t(index)];
            b.m_positions.push_back(Vec3(v.m[0], v.m[1], 0));
            if (gradient) {
                // The vertex's x in gradient space, from the inverse fill matrix, maps from
                // -16384..16384 onto u 0..1, so x = 0 gives u 0.5. v samples the middle of the
                // fill's row in a texture of 1024 rows.
                float g = transformPoint(inverse, v).m[0];
                b.m_texCoords.push_back(Vec2((g + 16384.0f) / 32768.0f, (float(f.m_textureRow) + 0.5f) / 1024.0f));
                b.m_colors.push_back(Vec4U8{255, 255, 255, 255});
            } else {
                // Solid fills all sample the same texel and carry their colour in the vertex
                // colour.
                b.m_texCoords.push_back(Vec2(0, 1.0f / 2048.0f));
                b.m_colors.push_back(f.m_color);
            }
        }
        // Any fill in range with alpha below 255 marks the whole shape translucent, even if its
        // list drew no vertices.
        if (f.m_color.a < 255)
            m_translucent = true;
        // Every block uses the same texture, so add merges them all into a single block in fill
        // style order.
        chain->add(b, Mat4::identity(), SwfColorTransform());
    }
    return chain;
}
