#pragma once
#include "base/RefCounted.h"

#include <vector>

class GameObject;

// The set of objects whose outlines meet in a region, sorted by creation serial without repeats.
class OverlapKey : public RefCounted {
public:
    OverlapKey() = default;
    explicit OverlapKey(GameObject* object) : m_objects{object} {}
    // The sorted union of both keys.
    OverlapKey(const OverlapKey& a, const OverlapKey& b);

    // Whether every object of other is also in this key.
    bool contains(const OverlapKey& other) const;

    std::vector<GameObject*> m_objects;
};
