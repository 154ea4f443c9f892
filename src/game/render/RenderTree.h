#pragma once
#include "base/Rect.h"
#include "base/RefCounted.h"
#include "render/RenderCell.h"
#include "render/Renderable.h"

#include <memory>
#include <vector>

// The culling structure of one parallax plane: levels of square grids of cells that wrap around,
// every cell an array of renderables in filing order. Level i has 2^i x 2^i cells of side
// 2^(maxShift - i), so every level spans 2^maxShift units. A renderable is filed in the cell of
// its centre on the level whose cells fit its size; a query returns everything filed in the cells
// near a rectangle (coarse: whole cells) and drops the dead nodes it meets.
//
// The tree holds a strong reference on the owner of every renderable filed in it, so a filed
// node cannot go away; it lets them go when it finds them dead and when it is destroyed.
class RenderTree : public RefCounted {
public:
    class Level : public RefCounted {
    public:
        explicit Level(int side);
        bool inside(int x, int y) const { return x >= 0 && x < m_width && y >= 0 && y < m_height; }
        RenderCell& at(int x, int y) { return m_cells[size_t(y) * size_t(m_width) + size_t(x)]; }

        int m_width;
        int m_height;
        std::unique_ptr<RenderCell[]> m_cells;
    };

    // Where a node is filed.
    struct Cell {
        int level = 0;
        int x = 0;
        int y = 0;
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    RenderTree(int minShift, int maxShift);
    ~RenderTree() override;

    // Files a new renderable (takes the reference on its owner).
    void add(Renderable* r);
    // Files it again under its new bounds.
    void refile(Renderable* r);
    // Files it at the end of the cell of its filed bounds (leaving the cell it was in); nothing
    // happens without an owner.
    void insert(Renderable* r);
    // Takes it out of the tree and lets its owner go (for moving it to another world).
    void remove(Renderable* r);
    // Appends the live renderables of every cell near the rectangle, level 0 first, each cell in
    // filing order.
    void query(const Rect& rect, std::vector<Renderable*>& out);
    // Appends every live renderable of every cell.
    void collectAll(std::vector<Renderable*>& out);

    // The cell the bounds file into (the single cell of level 0 without bounds).
    Cell cellFor(const Rect* bounds) const;

    std::vector<StrongPtr<Level>> m_levels;
    int m_minShift;
    int m_maxShift;

private:
    // Appends the cell's live renderables and takes its dead ones out.
    void collectCell(RenderCell& cell, std::vector<Renderable*>& out);
};

// 1 for n < 0, else the smallest c >= 0 with 2^c >= n.
int ceilLog2(int n);
// Truncation toward zero into an int; NaN gives 0 and values beyond the int range the nearest
// end (a placement far away or broken must not make the conversion undefined).
int truncToInt(float v);
