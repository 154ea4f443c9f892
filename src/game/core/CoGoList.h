#pragma once
#include "core/GameObject.h"
#include "base/RefCounted.h"

#include <vector>

// The objects of an environment that have one component type, in the order they were added.
class CoGoList : public RefCounted {
public:
    std::vector<StrongPtr<GameObject>> m_gos;
};
