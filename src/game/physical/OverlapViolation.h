#pragma once
#include "base/RefCounted.h"
#include "physical/Shape.h"

#include <vector>

class GameObject;

// One offence of a moved part: where it overlaps what it must not, or where it leaves a build
// zone. The region holds convex pieces in world design units and may be empty.
struct OverlapViolation {
    StrongPtr<Shape> region;
    // The offending part, then the part or zone it offends.
    std::vector<GameObject*> objects;
};
