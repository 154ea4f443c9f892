#pragma once
#include "base/Matrix.h"
#include "render/RenderManager.h"

#include <cstdint>
#include <functional>

class CoPlacement;
class GameObject;
struct Renderable;

// What the effect components share in their drawing.

// Makes the object the node's owner with the draw callback and files the node in the render
// world of the placement's space ("default" without a placement).
void fileRenderNode(Renderable& node, GameObject* owner, CoPlacement* placement, std::function<void()> draw);

// One vertex of the main shader: a position already transformed, colour-scale bytes, no colour
// add.
inline void writeVertex(MainVertex& out, const Vec3& p, const uint8_t color[4], float u, float v)
{
    out.x = p.m[0];
    out.y = p.m[1];
    out.z = p.m[2];
    for (int k = 0; k < 4; ++k) {
        out.colorScale[k] = color[k];
        out.colorAdd[k] = 0;
    }
    out.u = u;
    out.v = v;
}
