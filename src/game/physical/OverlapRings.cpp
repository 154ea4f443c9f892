#include "physical/OverlapRings.h"

OverlapRings::OverlapRings(const OverlapRings& a, const OverlapRings& b)
    : m_key(new OverlapKey(*a.m_key, *b.m_key))
{
    for (const StrongPtr<Ring>& ra : a.m_rings)
        for (const StrongPtr<Ring>& rb : b.m_rings)
            if (StrongPtr<Ring> r = clipRing(*ra, *rb))
                m_rings.push_back(r);
    const OverlapRings* source = a.m_hasPoint ? &a : b.m_hasPoint ? &b : nullptr;
    if (!source)
        return;
    for (const StrongPtr<Ring>& r : m_rings) {
        if (r->closestPoint(source->m_pointCentre, 0) == source->m_pointCentre) {
            m_hasPoint = true;
            m_pointCentre = source->m_pointCentre;
            break;
        }
    }
}

void collectOverlapRings(const std::vector<StrongPtr<OverlapRings>>& sources, std::vector<StrongPtr<OverlapRings>>& results,
                         const StrongPtr<OverlapRings>& current, size_t start, int& budget)
{
    for (size_t i = start + 1; i < sources.size() && budget > 0; ++i) {
        --budget;
        StrongPtr<OverlapRings> r(new OverlapRings(*current, *sources[i]));
        if (!r->m_rings.empty())
            collectOverlapRings(sources, results, r, i, budget);
    }
    if (current->m_key->m_objects.size() == 1)
        return;
    for (const StrongPtr<OverlapRings>& done : results)
        if (done->m_key->contains(*current->m_key))
            return;
    results.push_back(current);
}

void collectAllOverlapRings(const std::vector<StrongPtr<OverlapRings>>& sources, std::vector<StrongPtr<OverlapRings>>& results)
{
    int budget = kMaxOverlapIntersections;
    for (size_t i = 0; i < sources.size(); ++i)
        collectOverlapRings(sources, results, sources[i], i, budget);
}
