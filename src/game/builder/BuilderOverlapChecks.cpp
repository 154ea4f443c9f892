/*
 * Finds where builder parts overlap what they must not, where they stick out of build zones, and
 * where rivetable parts of different pieces meet. Shapes become rings through a RingShapeVisitor.
 * The rings are intersected with clipRing or collectAllOverlapRings, and each finding's rings are
 * wrapped as convex polygons in one ShapeMulti region. A violation pairs the part with what it
 * hit; a rivet spot carries a centre, a region relative to it and the pieces involved.
 */
#include "builder/BuilderOverlapChecks.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "flow/CoDirector.h"
#include "physical/CoBody.h"
#include "physical/CoShapeSource.h"
#include "physical/RingShapeVisitor.h"
#include "physical/ShapeConvexPoly.h"
#include "physical/ShapeMulti.h"

#include <algorithm>

namespace {
// Component names that mark parts for the overlap rules below.
const char* const kRivetable = "builderRivetable";
const char* const kNonoverlap = "builderNonoverlap";

Shape* shapeOf(GameObject* go)
{
    CoShapeSource* source = go->getComponentOrWarn<CoShapeSource>("shapeSource");
    return source ? source->shape() : nullptr;
}

// The object's rings; none when it lacks a shape (the lookup reports it).
StrongPtr<OverlapRings> ringsOf(GameObject* key, GameObject* go, bool circlesAsPoints)
{
    RingShapeVisitor visitor(key, go, circlesAsPoints);
    if (Shape* shape = shapeOf(go))
        shape->accept(visitor);
    return visitor.m_rings;
}

// The shape's bounds under the parallaxed placement transform; empty when either component is
// missing.
Rect worldBox(GameObject* go)
{
    Shape* shape = shapeOf(go);
    CoPlacement* placement = go->getComponentOrWarn<CoPlacement>("placement");
    if (!shape || !placement)
        return Rect::empty();
    return shape->bounds(placement->parallaxedTransform());
}

// Each vertex is stored relative to offset, so the polygon sits around that point.
StrongPtr<ShapeConvexPoly> polyOf(const std::vector<Vec2>& points, const Vec2& offset)
{
    StrongPtr<ShapeConvexPoly> poly(new ShapeConvexPoly);
    std::vector<Vec2> vertices;
    for (const Vec2& p : points)
        vertices.push_back(p - offset);
    poly->assignVertices(vertices);
    poly->recalc();
    return poly;
}

// Every clip of a ring of a by a ring of b, as world pieces of one region.
StrongPtr<ShapeMulti> clippedRegion(const std::vector<StrongPtr<Ring>>& a, const std::vector<StrongPtr<Ring>>& b)
{
    StrongPtr<ShapeMulti> region(new ShapeMulti);
    for (const StrongPtr<Ring>& ra : a)
        for (const StrongPtr<Ring>& rb : b)
            if (StrongPtr<Ring> r = clipRing(*ra, *rb))
                region->m_children.push_back(polyOf(r->m_points, Vec2(0, 0)));
    // Shapes are handed out recalculated: an area of 0 would skew area-weighted uses.
    region->recalc();
    return region;
}

// A four-corner ring, with the corners given in order around the strip.
StrongPtr<Ring> strip(Vec2 a, Vec2 b, Vec2 c, Vec2 d)
{
    StrongPtr<Ring> r(new Ring);
    r->m_points = {a, b, c, d};
    return r;
}

// For each build zone, cuts the part's world box into the strips that lie outside the zone's box
// and records the part's rings clipped by those strips. Example: a part box spanning x 0..10 in a
// zone spanning x 2..20 gives one strip x 0..2 over the part's height, so only the part's left
// sliver is reported.
void checkZones(GameObject* part, const StrongPtr<OverlapRings>& rings, std::vector<OverlapViolation>& violations)
{
    Env* env = part->env();
    // While the enemy ship is being edited, zones are not checked at all.
    if (!env || CoDirector::isEnemyEditMode(env))
        return;
    // A copy: the list may be pruned while its objects are looked at.
    std::vector<StrongPtr<GameObject>> zones = env->gosWithComponent("buildZone");
    Rect kb = worldBox(part);
    for (const StrongPtr<GameObject>& zone : zones) {
        Rect zb = worldBox(zone.get());
        std::vector<StrongPtr<Ring>> strips;
        if (kb.x0 < zb.x0)
            strips.push_back(strip({kb.x0, kb.y0}, {zb.x0, kb.y0}, {zb.x0, kb.y1}, {kb.x0, kb.y1}));
        if (kb.y0 < zb.y0)
            strips.push_back(strip({kb.x0, kb.y0}, {kb.x1, kb.y0}, {kb.x1, zb.y0}, {kb.x0, zb.y0}));
        if (kb.x1 > zb.x1)
            strips.push_back(strip({zb.x1, kb.y0}, {kb.x1, kb.y0}, {kb.x1, kb.y1}, {zb.x1, kb.y1}));
        if (kb.y1 > zb.y1)
            strips.push_back(strip({kb.x0, zb.y1}, {kb.x1, zb.y1}, {kb.x1, kb.y1}, {kb.x0, kb.y1}));
        // A part wholly inside the zone's box yields no strips and no violation.
        if (!strips.empty())
            violations.push_back({clippedRegion(rings->m_rings, strips), {part, zone.get()}});
    }
}
} // namespace

// Gathers the marked parts and body holders from the pieces and their descendants, then checks
// each part against what its body reports as overlapping.
void findOverlapViolations(const std::vector<GameObject*>& pieces, std::vector<OverlapViolation>& violations)
{
    std::vector<GameObject*> parts;
    std::vector<GameObject*> moved;
    for (GameObject* p : pieces) {
        p->collectWithComponent(kRivetable, parts);
        p->collectWithComponent(kNonoverlap, parts);
        if (p->hasComponent(kRivetable) || p->hasComponent(kNonoverlap))
            parts.push_back(p);
        p->collectWithComponent("body", moved);
        if (p->hasComponent("body"))
            moved.push_back(p);
    }
    for (GameObject* part : parts) {
        StrongPtr<OverlapRings> rings = ringsOf(part, part, false);
        std::vector<GameObject*> candidates;
        if (CoBody* body = part->getComponentOrWarn<CoBody>("body"))
            body->queryOverlapping(candidates);
        bool partRivetable = part->hasComponent(kRivetable);
        for (GameObject* other : candidates) {
            // Objects with bodies among the moved pieces are skipped, so held pieces are not
            // judged against each other.
            if (std::find(moved.begin(), moved.end(), other) != moved.end())
                continue;
            bool marked = other->hasComponent(kRivetable) || other->hasComponent(kNonoverlap);
            // Unmarked objects never count. A rivetable part clashes only with nonoverlap parts,
            // while a nonoverlap part clashes with either mark, so two rivetable parts may
            // overlap.
            if (!marked || (partRivetable && !other->hasComponent(kNonoverlap)))
                continue;
            StrongPtr<OverlapRings> otherRings = ringsOf(other, other, false);
            // Each clashing pair yields a violation even when the clipped region has no pieces.
            violations.push_back({clippedRegion(rings->m_rings, otherRings->m_rings), {part, other}});
        }
        checkZones(part, rings, violations);
    }
}

// Collects the rings of every rivetable object, with its piece as key and circles taken as points,
// and turns each overlap among them into a spot.
void findRivetSpots(const std::vector<GameObject*>& pieces, std::vector<RivetSpot>& spots)
{
    std::vector<StrongPtr<OverlapRings>> sources;
    for (GameObject* p : pieces) {
        std::vector<GameObject*> rivetable;
        if (p->hasComponent(kRivetable))
            rivetable.push_back(p);
        p->collectWithComponent(kRivetable, rivetable);
        for (GameObject* d : rivetable)
            sources.push_back(ringsOf(p, d, true));
    }
    std::vector<StrongPtr<OverlapRings>> overlaps;
    collectAllOverlapRings(sources, overlaps);
    for (const StrongPtr<OverlapRings>& r : overlaps) {
        Vec2 centre = r->m_pointCentre;
        // Without a point, the centre is the mean of the first ring's points: the square
        // (0,0),(2,0),(2,2),(0,2) sums to (4,4) and gives (1,1).
        if (!r->m_hasPoint) {
            const std::vector<Vec2>& points = r->m_rings.front()->m_points;
            Vec2 sum(0, 0);
            for (const Vec2& q : points)
                sum += q;
            centre = sum * (1.0f / static_cast<float>(points.size()));
        }
        StrongPtr<ShapeMulti> region(new ShapeMulti);
        for (const StrongPtr<Ring>& ring : r->m_rings)
            region->m_children.push_back(polyOf(ring->m_points, centre));
        region->recalc();
        // The spot's pieces are the objects recorded on the overlap's key.
        spots.push_back({centre, region, r->m_key->m_objects});
    }
}
