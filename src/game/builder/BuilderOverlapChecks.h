#pragma once
#include "physical/OverlapViolation.h"
#include "physical/RivetSpot.h"

#include <vector>

class GameObject;

// Appends every overlap of the moved pieces' marked parts with parts they must not overlap, and
// every part sticking out of a build zone's box (unless the enemy ship is being edited).
void findOverlapViolations(const std::vector<GameObject*>& pieces, std::vector<OverlapViolation>& violations);
// Appends every place where the rivet points of different pieces meet.
void findRivetSpots(const std::vector<GameObject*>& pieces, std::vector<RivetSpot>& spots);
