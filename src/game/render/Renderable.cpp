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

void Renderable::link(RenderNode* head)
{
    if (!m_owner)
        return;
    ZIB_ASSERT(m_treeNext == this && m_treePrev == this);
    // Linking a node that is in a list would tear that list apart: it leaves it first.
    if (isLinked())
        unlink();
    m_treePrev = head->m_treePrev;
    m_treeNext = head;
    head->m_treePrev->m_treeNext = this;
    head->m_treePrev = this;
}

RenderNode* Renderable::unlink()
{
    if (!m_owner)
        return m_treeNext;
    ZIB_ASSERT(m_treeNext != this && m_treePrev != this);
    RenderNode* next = m_treeNext;
    m_treePrev->m_treeNext = m_treeNext;
    m_treeNext->m_treePrev = m_treePrev;
    m_treePrev = m_treeNext = this;
    return next;
}

void Renderable::commitBounds()
{
    if (!m_pending)
        return;
    m_pending = false;
    if (m_hasBounds)
        m_treeBounds = m_bounds;
}

bool Renderable::isDead() const
{
    return !m_owner || m_owner->m_state >= GameObject::Killed;
}
