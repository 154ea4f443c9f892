/*
 * Keeps a cell's renderables in a pointer array with null holes, so each renderable's m_cellIndex
 * names its slot and filing order survives removals.
 */
#include "render/RenderCell.h"

#include "render/Renderable.h"

void RenderCell::append(Renderable* r)
{
    // Holes of a cell no query visits would otherwise pile up.
    if (size_t(m_holes) * 2 > m_entries.size())
        squeeze();
    r->m_cell = this;
    r->m_cellIndex = uint32_t(m_entries.size());
    m_entries.push_back(r);
}

void RenderCell::leave(uint32_t index)
{
    m_entries[index] = nullptr;
    ++m_holes;
    // m_holes counts exactly the null slots, so each trailing hole popped is uncounted again.
    while (!m_entries.empty() && !m_entries.back()) {
        m_entries.pop_back();
        --m_holes;
    }
}

void RenderCell::squeeze()
{
    size_t kept = 0;
    for (Renderable* r : m_entries)
        if (r) {
            r->m_cellIndex = uint32_t(kept);
            m_entries[kept++] = r;
        }
    m_entries.resize(kept);
    m_holes = 0;
}
