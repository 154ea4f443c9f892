#pragma once
#include "base/Rect.h"

#include <vector>

class Env;
class GameObject;

// Pieces of the player's ship that lie far outside the build area: the placement check refuses a
// drop partly outside a build zone, so only a piece saved while it was still in the player's hand
// (a game that ended before the drop, in a version that saved the piece at its press) stands
// there. Such a piece cost its material and a gun slot out of the player's sight.

// How far outside a piece must lie, in design units, before it is taken away: a clear margin over
// anything a drop could leave (a drop leaves none at all), and well short of where a tray's press
// put a piece at the builder's first view (some 1,100 units outside in the first level; some 200
// zoomed in as far as the builder goes).
inline constexpr float kStrayPieceMargin = 100.0f;

// How far the box lies from the nearest of the boxes (0 where it meets or overlaps one; the
// distance between the boxes' nearest points otherwise); negative without boxes or with an empty
// box: there is nothing to judge by.
float distanceOutside(const Rect& box, const std::vector<Rect>& zones);

// The boxes of the environment's build zones (their shapes' boxes, as the placement check takes
// them).
std::vector<Rect> buildZoneBoxes(Env* env);

// The box of a piece and of every part of it with a shape, where they are drawn; empty when none
// has a shape.
Rect pieceBox(GameObject* piece);

// Takes off the ship every piece of it whose box lies more than kStrayPieceMargin outside every
// build zone, except the root (which cannot be deleted), as the delete tool does: out of the
// ship's template, which the ship then saves. Logs one line per piece under "shipBuilder",
// naming the piece's template and how far it lay outside the build area. Nothing happens in a
// level without a build zone. How many pieces went.
int leaveOutStrayPieces(GameObject* ship);
