#pragma once
#include "core/GameObject.h"
#include "base/Matrix.h"
#include "base/RefCounted.h"

// One object found by a ray-cast collider, and where on the ray it was first hit (design units).
// The record keeps the object alive: readers check its life state themselves.
class RaycastColliderHit : public RefCounted {
public:
    RaycastColliderHit(GameObject* go, const Vec2& point) : m_go(go), m_point(point) {}

    StrongPtr<GameObject> m_go;
    Vec2 m_point;
};
