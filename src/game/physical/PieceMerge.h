#pragma once
#include "physical/Triangulator.h"

#include <vector>

// The greedy merge that turns a concave polygon's triangles into convex pieces of at most
// ShapePoly::kMaxPieceVertices corners. A piece is a list of point indices into the
// triangulation's points, wound positively; two pieces share a corner when they hold the same
// index.
namespace pieceMerge {

using Piece = std::vector<int>;
using Points = std::vector<Triangulator::Point>;

// Merges candidate b into kept piece a along the chain of corners they share, when the merged
// piece stays convex (no joint turns by ShapePoly::kMinMergeTurn or less) and within the corner
// limit; then a is the merged piece, b is empty and the result is true.
bool tryMerge(Piece& a, Piece& b, const Points& pts);

// Passes over the pieces in order, each trying to merge every later piece, in order, into the
// piece it is at (going on with the grown piece), until a pass merges nothing. A merge needs two
// shared corners, and two convex pieces that do not overlap share two corners only along a side:
// so each piece tries only the later pieces beside it, which merges exactly what trying every
// later piece would, in near-linear time in place of the square of the number of triangles.
void mergePieces(std::vector<Piece>& pieces, const Points& pts);

} // namespace pieceMerge
