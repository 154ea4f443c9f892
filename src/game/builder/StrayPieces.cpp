/*
 * Removes from a ship the builder-saveable pieces that lie too far outside every build zone.
 * buildZoneBoxes gathers the world bounds of the live build zones. For each piece, pieceBox merges
 * the bounds of its shapes and distanceOutside measures the gap to the nearest zone.
 * leaveOutStrayPieces removes and logs each piece whose gap is beyond kStrayPieceMargin, then
 * returns how many were removed.
 */
#include "builder/StrayPieces.h"

#include "base/Log.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GameObject.h"
#include "core/GoTempl.h"
#include "physical/CoShapeSource.h"
#include "ship/CoBuilderSaveable.h"

#include <algorithm>
#include <cmath>
#include <string>

// The gap on each axis is zero where the two ranges overlap, and the result is the smallest
// straight-line gap to any zone. Example: a box over x 10..20 and a zone over x 0..5 give dx 5;
// with dy 0 the distance is 5. It is 0 when the box touches a zone and -1 when there are no zones
// or the box is empty.
float distanceOutside(const Rect& box, const std::vector<Rect>& zones)
{
    if (zones.empty() || box.isEmpty())
        return -1.0f;
    float nearest = INFINITY;
    for (const Rect& z : zones) {
        const float dx = std::max({z.x0 - box.x1, box.x0 - z.x1, 0.0f});
        const float dy = std::max({z.y0 - box.y1, box.y0 - z.y1, 0.0f});
        nearest = std::min(nearest, std::hypot(dx, dy));
    }
    return nearest;
}

std::vector<Rect> buildZoneBoxes(Env* env)
{
    std::vector<Rect> boxes;
    if (!env)
        return boxes;
    for (const StrongPtr<GameObject>& zone : env->gosWithComponent("buildZone")) {
        auto* shape = zone && !zone->isDestroyed() ? componentOf<CoShapeSource>(zone.get()) : nullptr;
        const Rect box = shape ? shape->worldBounds() : Rect::empty();
        if (!box.isEmpty())
            boxes.push_back(box);
    }
    return boxes;
}

Rect pieceBox(GameObject* piece)
{
    // The piece itself is listed first, so its own shape counts along with the collected ones.
    std::vector<GameObject*> parts{piece};
    piece->collectWithComponent(CoShapeSource::elementName(), parts);
    Rect box = Rect::empty();
    for (GameObject* part : parts)
        if (auto* shape = componentOf<CoShapeSource>(part))
            if (const Rect b = shape->worldBounds(); !b.isEmpty())
                box = box.merged(b);
    return box;
}

int leaveOutStrayPieces(GameObject* ship)
{
    if (!ship || ship->isDestroyed())
        return 0;
    const std::vector<Rect> zones = buildZoneBoxes(ship->env());
    // With no zone to measure against, no piece is removed.
    if (zones.empty())
        return 0;
    std::vector<GameObject*> found;
    ship->collectWithComponent("piece", found);
    // Taking one off runs its handlers: the others are held meanwhile.
    std::vector<StrongPtr<GameObject>> pieces(found.begin(), found.end());
    int left = 0;
    for (const StrongPtr<GameObject>& piece : pieces) {
        // A piece destroyed by the handlers of an earlier removal is skipped, and the root piece
        // is never removed.
        if (piece->isDestroyed() || piece->templName() == "root")
            continue;
        const float outside = distanceOutside(pieceBox(piece.get()), zones);
        auto* saveable = componentOf<CoBuilderSaveable>(piece.get());
        // Removal goes through the builder-saveable, so a piece without one is always kept.
        if (outside <= kStrayPieceMargin || !saveable)
            continue;
        GoTempl* templ = piece->templ();
        const std::string name = templ ? templ->fullName() : piece->templName();
        const std::string kind = templ && !templ->m_templs.empty() ? templ->m_templs.front() : std::string("?");
        logFormat("shipBuilder", "left out %s (%s): it lay %d units outside the build area", name, kind,
                  int(std::lround(outside)));
        saveable->removeFromShip();
        ++left;
    }
    return left;
}
