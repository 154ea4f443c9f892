#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"

#include <cstdint>
#include <vector>

// Where an object's drawing falls in the draw order of its render world. Each layer has a value
// and a parent layer; its chain runs from the outermost layer reached through the parents down
// to itself, each entry a value and a creation serial. Chains compare entry by entry, value
// first, serial second, a shorter chain counting as padded with value 0 and a serial below every
// real one: children of negative value draw behind their parent, the others in front, and equal
// values in creation order.
class CoRenderLayer : public Component {
    HV_COMPONENT(CoRenderLayer)
public:
    CoRenderLayer();

    // Builds the chain (from the explicit parent, else the owner's parent object).
    void start(int phase) override;

    // Stores the value and fires m_layerChanged; the chain keeps the old value until it is
    // rebuilt by setLayerParent.
    bool setLayer(float value);
    // A null parent is allowed; on a started layer the chain is rebuilt.
    void setLayerParent(GameObject* parent);
    // This layer's renderables draw before the other's.
    bool drawsBefore(const CoRenderLayer& other) const;
    // The chain exists once the start hook has run.
    bool hasChain() const { return !m_chainValues.empty(); }
    // Chain values compare as numbers, with NaN (a broken template value) equal to itself and
    // after every number, so that the draw order stays a strict weak order.
    static bool valueLess(float a, float b)
    {
        bool nanA = a != a, nanB = b != b;
        if (nanA || nanB)
            return !nanA && nanB;
        return a < b;
    }
    // drawsBefore over two chains given as arrays (the render world sorts with copies of them).
    static bool chainLess(const float* a, const int* sa, size_t n, const float* b, const int* sb, size_t m);
    // Changes whenever a layer is made or a chain is rebuilt, so that what was worked out from the
    // chains of the layers can be kept until then (the render world's sort keys).
    static uint64_t chainEpoch();

    GoEvent<CombinerBool, bool(float)> m_layerChanged;
    float m_layer = 0;
    // Weak: the parent is usually an ancestor, which owns this object; a strong reference would
    // keep the whole tree alive for ever.
    WeakPtr<GameObject> m_layerParent;
    bool m_layerParentSet = false;
    std::vector<float> m_chainValues;
    std::vector<int> m_chainSerials;
    bool m_started = false;
    int m_serial;

private:
    void rebuildChain();
};
using CoTemplCoRenderLayer = CoTemplOf<CoRenderLayer>;
