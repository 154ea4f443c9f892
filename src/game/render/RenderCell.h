#pragma once
#include <cstdint>
#include <vector>

struct Renderable;

// One cell of a render tree: its renderables in the order they were filed, in an array that a
// query walks without chasing pointers. A renderable that leaves leaves a hole, so that the others
// keep their order (renderables of equal layers draw in the order a query meets them); the walk
// squeezes the holes out, and so does filing when half the cell is holes.
struct RenderCell {
    // Files it at the end.
    void append(Renderable* r);
    // Empties a slot; trailing holes go at once.
    void leave(uint32_t index);
    // Closes the holes, keeping the order.
    void squeeze();

    std::vector<Renderable*> m_entries;
    uint32_t m_holes = 0;
};
