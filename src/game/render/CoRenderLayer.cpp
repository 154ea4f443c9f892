/*
 * Builds and compares the draw-order chains of render layers. Each layer takes a serial when it is
 * made and bumps a shared epoch. start and setLayerParent rebuild the chain by walking explicit
 * layer parents, or object parents where an object has no layer. drawsBefore and chainLess then
 * compare two chains from the outermost entry inward, so any chain rebuild also moves the epoch
 * that callers check before reusing sorted results.
 */
#include "render/CoRenderLayer.h"

#include "base/ErrorReport.h"

#include <algorithm>

namespace {

// Serials count up from 0 in construction order; they break ties between equal values.
int g_layerSerial = 0;
// Starts above 0, which stands for "never worked out".
uint64_t g_chainEpoch = 1;

bool valueLess(float a, float b)
{
    return CoRenderLayer::valueLess(a, b);
}

bool valueEqual(float a, float b)
{
    return !valueLess(a, b) && !valueLess(b, a);
}

} // namespace

// A new layer may take the place of one that went away, under the same address.
CoRenderLayer::CoRenderLayer() : m_serial(g_layerSerial++)
{
    ++g_chainEpoch;
}

uint64_t CoRenderLayer::chainEpoch()
{
    return g_chainEpoch;
}

void CoRenderLayer::start(int phase)
{
    m_started = true;
    // Once a parent has been set, it is used even if that parent is null; only a layer never given
    // one falls back to the owner's parent object.
    setLayerParent(m_layerParentSet ? m_layerParent.get() : (m_owner ? m_owner->m_parent : nullptr));
}

bool CoRenderLayer::setLayer(float value)
{
    m_layer = value;
    return m_layerChanged.fire(value);
}

void CoRenderLayer::setLayerParent(GameObject* parent)
{
    m_layerParent = parent;
    m_layerParentSet = true;
    // Before start the parent is only stored; start itself rebuilds the chain.
    if (m_started)
        rebuildChain();
}

void CoRenderLayer::rebuildChain()
{
    ++g_chainEpoch;
    m_chainValues.clear();
    m_chainSerials.clear();
    m_chainValues.push_back(m_layer);
    m_chainSerials.push_back(m_serial);
    GameObject* p = m_layerParent.get();
    while (p) {
        // An object without a layer component is passed through to its own parent; a found layer
        // jumps to its layer parent, which need not be that object's parent.
        auto it = p->m_components.find("renderLayer");
        CoRenderLayer* layer = it != p->m_components.end() ? dynamic_cast<CoRenderLayer*>(it->second.get()) : nullptr;
        if (layer) {
            m_chainValues.push_back(layer->m_layer);
            m_chainSerials.push_back(layer->m_serial);
            p = layer->m_layerParent.get();
        } else {
            p = p->m_parent;
        }
        // A chain this deep is a loop of explicit parents or a broken tree: cut it.
        if (m_chainValues.size() > 10) {
            reportAssertion("false", __FILE__, __LINE__);
            break;
        }
    }
    // Entries were gathered from this layer outward; reversing puts the outermost first, the order
    // chainLess compares in. Example: self 2 under parent 1 gives [1, 2].
    std::reverse(m_chainValues.begin(), m_chainValues.end());
    std::reverse(m_chainSerials.begin(), m_chainSerials.end());
}

bool CoRenderLayer::drawsBefore(const CoRenderLayer& other) const
{
    // Nothing draws before itself, which keeps the order irreflexive.
    if (this == &other)
        return false;
    return chainLess(m_chainValues.data(), m_chainSerials.data(), m_chainValues.size(), other.m_chainValues.data(),
                     other.m_chainSerials.data(), other.m_chainValues.size());
}

bool CoRenderLayer::chainLess(const float* a, const int* sa, size_t n, const float* b, const int* sb, size_t m)
{
    // Example: a = [0, -1] and b = [0] with the same serial at index 0; at i = 1, i == m, so the
    // result is valueLess(-1, 0), which is true, and the negative child draws before its parent. A
    // child of value 0 gives false, so it draws after the parent.
    for (size_t i = 0;; ++i) {
        if (i == n && i == m)
            return false;
        if (i == n)
            return !valueLess(b[i], 0.0f);
        if (i == m)
            return valueLess(a[i], 0.0f);
        if (!valueEqual(a[i], b[i]))
            return valueLess(a[i], b[i]);
        if (sa[i] != sb[i])
            return sa[i] < sb[i];
    }
}

HV_DEFINE_COMPONENT(CoRenderLayer)
{
    addProperty("layer", &CoRenderLayer::setLayer);
    addProperty("layerParent", &CoRenderLayer::setLayerParent);
}
