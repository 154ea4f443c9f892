#pragma once
#include "core/Component.h"
#include "base/RefCounted.h"

#include <cstdint>
#include <map>
#include <vector>

class Env;

// The think scheduler of an environment: components grouped by a float order value, thought in
// ascending order once per pass, each group in registration order.
class WoThinker : public RefCounted {
public:
    struct Group {
        std::vector<StrongPtr<Component>> m_components;
    };

    // The group of exactly that order value, made empty on first use.
    Group& getGroup(float order);
    // No duplicate check: a component added twice thinks twice.
    void add(const StrongPtr<Component>& component, float order);
    // One pass: killed objects' entries are dropped, inactive ones skipped.
    void think(float dt);

    std::map<float, Group> m_groups;
    Env* m_env = nullptr;
    // Passes begun so far: tells passes apart where the clock, set back, repeats its values.
    uint64_t m_passes = 0;
};
