/*
 * Renderable's cleanup and bookkeeping. Destruction leaves the world's refile queue and the tree,
 * and commitBounds copies announced bounds into the filed bounds only while a refile is pending.
 */
#include "render/Renderable.h"

#include "base/ErrorReport.h"
#include "render/RenderTree.h"
#include "render/WoGraphical.h"

Renderable::~Renderable()
{
    if (m_pendingWorld)
        m_pendingWorld->forgetPending(this);
    if (m_tree)
        m_tree->remove(this);
    else if (isLinked())
        unlink();
}

void Renderable::unlink()
{
    if (!m_cell)
        return;
    m_cell->leave(m_cellIndex);
    m_cell = nullptr;
}

void Renderable::commitBounds()
{
    if (!m_pending)
        return;
    m_pending = false;
    if (m_hasBounds)
        m_treeBounds = m_bounds;
}
