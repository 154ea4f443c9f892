/*
 * Keeps each target's weak references in a circular list around a sentinel node, so destroying the
 * target nulls every reference.
 */
#include "base/RefCounted.h"

WeakPtrTarget::~WeakPtrTarget()
{
    // Targets are cleared first, so each WeakPtr then reads null and skips unlinking.
    for (WeakPtrNode* n = m_weakRefs.m_next; n != &m_weakRefs; n = n->m_next)
        n->m_target = nullptr;
    WeakPtrNode* n = m_weakRefs.m_next;
    while (n != &m_weakRefs) {
        WeakPtrNode* next = n->m_next;
        n->m_next = n->m_prev = nullptr;
        n = next;
    }
    m_weakRefs.m_next = m_weakRefs.m_prev = &m_weakRefs;
}

void WeakPtrTarget::linkWeak(WeakPtrNode& node)
{
    node.m_target = this;
    node.m_prev = &m_weakRefs;
    node.m_next = m_weakRefs.m_next;
    m_weakRefs.m_next->m_prev = &node;
    m_weakRefs.m_next = &node;
}

void WeakPtrTarget::unlinkWeak(WeakPtrNode& node)
{
    // A detached node has null links and is left alone.
    if (node.m_next) {
        node.m_next->m_prev = node.m_prev;
        node.m_prev->m_next = node.m_next;
    }
    node.m_next = node.m_prev = nullptr;
    node.m_target = nullptr;
}
