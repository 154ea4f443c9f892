#pragma once
#include "base/Matrix.h"
#include "base/RefCounted.h"
#include "physical/Shape.h"

#include <vector>

class GameObject;

// A place where the rivet points of two or more pieces meet.
struct RivetSpot {
    // World design units.
    Vec2 centre{0, 0};
    // Convex pieces relative to the centre.
    StrongPtr<Shape> region;
    // Sorted by creation serial; at least two.
    std::vector<GameObject*> pieces;
};
