/*
 * Builds and compares object sets ordered by m_serial; set_union and includes both rely on that
 * order, and the union keeps one copy of an object found in both keys.
 */
#include "physical/OverlapKey.h"

#include "core/GameObject.h"

#include <algorithm>
#include <iterator>

namespace {
bool before(const GameObject* a, const GameObject* b)
{
    return a->m_serial < b->m_serial;
}
} // namespace

OverlapKey::OverlapKey(const OverlapKey& a, const OverlapKey& b)
{
    std::set_union(a.m_objects.begin(), a.m_objects.end(), b.m_objects.begin(), b.m_objects.end(), std::back_inserter(m_objects),
                   before);
}

bool OverlapKey::contains(const OverlapKey& other) const
{
    return std::includes(m_objects.begin(), m_objects.end(), other.m_objects.begin(), other.m_objects.end(), before);
}
