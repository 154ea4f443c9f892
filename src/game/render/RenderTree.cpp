#include "render/RenderTree.h"

#include "base/ErrorReport.h"

#include <algorithm>
#include <climits>

int ceilLog2(int n)
{
    if (n < 0)
        return 1;
    int c = 0;
    while ((int64_t(1) << c) < int64_t(n))
        ++c;
    return c;
}

int truncToInt(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483648.0f)
        return INT_MAX;
    if (v <= -2147483648.0f)
        return INT_MIN;
    return int(v);
}

RenderTree::Level::Level(int side) : m_width(side), m_height(side), m_cells(new RenderCell[size_t(side) * size_t(side)])
{
}

RenderTree::RenderTree(int minShift, int maxShift) : m_minShift(minShift), m_maxShift(maxShift)
{
    for (int i = 0; i <= maxShift - minShift; ++i)
        m_levels.emplace_back(new Level(1 << i));
}

RenderTree::~RenderTree()
{
    // Whatever is still filed leaves, and the tree lets its owners go: a level's objects must not
    // outlive the world they were drawn in. Letting one go may take others out of any cell, so a
    // cell is walked again until a walk finds nothing.
    for (const StrongPtr<Level>& level : m_levels) {
        size_t cells = size_t(level->m_width) * size_t(level->m_height);
        for (size_t c = 0; c < cells; ++c) {
            RenderCell& cell = level->m_cells[c];
            for (bool found = true; found;) {
                found = false;
                for (size_t i = 0; i < cell.m_entries.size(); ++i) {
                    Renderable* r = cell.m_entries[i];
                    if (!r)
                        continue;
                    found = true;
                    if (r->m_onWorldGone)
                        r->m_onWorldGone();
                    remove(r);
                }
            }
        }
    }
}

RenderTree::Cell RenderTree::cellFor(const Rect* bounds) const
{
    if (!bounds)
        return Cell{};
    int w = truncToInt(bounds->x1 - bounds->x0);
    int h = truncToInt(bounds->y1 - bounds->y0);
    int shift = std::max(m_minShift, ceilLog2(std::max(w, h)));
    int level = std::max(m_maxShift - shift, 0);
    // Past 31 the whole coordinate shifts away; level 0 has one cell anyway.
    shift = std::min(shift, 31);
    int cx = truncToInt((bounds->x0 + bounds->x1) * 0.5f);
    int cy = truncToInt((bounds->y0 + bounds->y1) * 0.5f);
    int mask = (1 << level) - 1;
    return Cell{level, (cx >> shift) & mask, (cy >> shift) & mask};
}

void RenderTree::add(Renderable* r)
{
    // Filed twice, it moves: a second add must not tear its old list apart.
    if (r->m_tree)
        r->m_tree->remove(r);
    r->m_tree = this;
    r->commitBounds();
    r->m_treeRef = r->m_owner;
    insert(r);
}

void RenderTree::refile(Renderable* r)
{
    r->commitBounds();
    if (r->isLinked())
        r->unlink();
    insert(r);
}

void RenderTree::insert(Renderable* r)
{
    if (!r->m_owner)
        return;
    r->unlink();
    Cell c = cellFor(r->m_hasBounds ? &r->m_treeBounds : nullptr);
    Level* level = m_levels[size_t(c.level)].get();
    ZIB_ASSERT(level->inside(c.x, c.y));
    level->at(c.x, c.y).append(r);
}

void RenderTree::remove(Renderable* r)
{
    r->unlink();
    r->m_tree = nullptr;
    // Last: this may free the owner, and with it the renderable.
    StrongPtr<GameObject> owner = std::move(r->m_treeRef);
}

void RenderTree::collectCell(RenderCell& cell, std::vector<Renderable*>& out)
{
    // One pass reads the cell and closes its holes; a renderable only learns its slot when it
    // moved. The dead are let go after the pass: letting go may destroy renderables of this cell.
    std::vector<StrongPtr<GameObject>> released;
    std::vector<Renderable*>& entries = cell.m_entries;
    const size_t count = entries.size();
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        Renderable* r = entries[i];
        if (!r)
            continue;
        if (r->isDead()) {
            r->m_cell = nullptr;
            r->m_tree = nullptr;
            released.push_back(std::move(r->m_treeRef));
            continue;
        }
        if (kept != i) {
            entries[kept] = r;
            r->m_cellIndex = uint32_t(kept);
        }
        ++kept;
        out.push_back(r);
    }
    entries.resize(kept);
    cell.m_holes = 0;
}

namespace {

// The cells a query visits on one axis of a level: first and count, wrapping.
struct Span {
    int first;
    int count;
};

Span spanOf(float lo, float hi, int shift, int level)
{
    int half = 1 << (shift - 1);
    int mask = (1 << level) - 1;
    int64_t a = truncToInt(lo - float(half)) >> shift;
    int64_t b = truncToInt(hi + float(half)) >> shift;
    // A rectangle at least as wide as the level (far zoomed out) sees every cell; masking its
    // limits alone would visit only some of them.
    if (b - a >= int64_t(mask))
        return Span{0, mask + 1};
    int first = int(a & mask);
    int last = int(b & mask);
    return Span{first, ((last - first) & mask) + 1};
}

} // namespace

void RenderTree::query(const Rect& rect, std::vector<Renderable*>& out)
{
    for (int i = 0; i < int(m_levels.size()); ++i) {
        Level& level = *m_levels[size_t(i)];
        int shift = m_maxShift - i;
        int mask = (1 << i) - 1;
        Span xs = spanOf(rect.x0, rect.x1, shift, i);
        Span ys = spanOf(rect.y0, rect.y1, shift, i);
        for (int row = 0; row < ys.count; ++row) {
            int y = (ys.first + row) & mask;
            for (int col = 0; col < xs.count; ++col)
                collectCell(level.at((xs.first + col) & mask, y), out);
        }
    }
}

void RenderTree::collectAll(std::vector<Renderable*>& out)
{
    for (const StrongPtr<Level>& level : m_levels)
        for (int y = 0; y < level->m_height; ++y)
            for (int x = 0; x < level->m_width; ++x)
                collectCell(level->at(x, y), out);
}
