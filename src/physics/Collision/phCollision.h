#pragma once

#include "Common/phMath.h"

class phShape;
class phCircleShape;
class phPolygonShape;

// The features that made a contact point, so that points of successive manifolds can be matched
// and their impulses carried over. Circle points have key 0.
union phContactID
{
	struct Features
	{
		uint8 referenceEdge;
		uint8 incidentEdge;
		uint8 incidentVertex;
		uint8 flip;
	} features;
	uint32 key;
};

static_assert(sizeof(phContactID) == 4);

// One contact point, local to the body the manifold type names (see phManifold).
struct phManifoldPoint
{
	phVec2 localPoint;
	float32 normalImpulse;
	float32 tangentImpulse;
	phContactID id;
};

// Up to two contact points with one normal, in body coordinates so that the solver can re-evaluate
// it as the bodies move within a step.
//  e_circles: localPoint is circle A's centre (body A); each point's localPoint is circle B's centre
//             (body B); localNormal is unused.
//  e_faceA:   localPoint and localNormal describe the reference face of shape A (body A); each point's
//             localPoint is a contact point on shape B (body B).
//  e_faceB:   the same with A and B exchanged.
struct phManifold
{
	enum Type
	{
		e_circles = 0,
		e_faceA = 1,
		e_faceB = 2,
	};

	phManifoldPoint points[ph_maxManifoldPoints];
	phVec2 localNormal;
	phVec2 localPoint;
	int32 type;
	int32 pointCount;
	// Surface speed along the contact tangent; written by the contact update and pre-solve code,
	// never by the collide functions.
	float32 tangentSpeed;
};

// A clipped point of the incident edge with the features that made it.
struct phClipVertex
{
	phVec2 v;
	phContactID id;
};

// The segment p1 + t (p2 - p1) for t from 0 to maxFraction.
struct phRayCastInput
{
	phVec2 p1, p2;
	float32 maxFraction;
};

// A hit: the world normal of the surface and the t of the hit.
struct phRayCastOutput
{
	phVec2 normal;
	float32 fraction;
};

// The collide functions clear pointCount first and write only the fields their case needs; they
// read the two shapes and transforms and keep no state, so the contact workers may call them at
// once for different contacts.
void phCollideCircles(phManifold* manifold,
	const phCircleShape* circleA, const phTransform& xfA,
	const phCircleShape* circleB, const phTransform& xfB);

// Polygon A against circle B; reads the polygon's ignored-edge and face-normal-vertex flags.
void phCollidePolygonAndCircle(phManifold* manifold,
	const phPolygonShape* polygonA, const phTransform& xfA,
	const phCircleShape* circleB, const phTransform& xfB);

void phCollidePolygons(phManifold* manifold,
	const phPolygonShape* polygonA, const phTransform& xfA,
	const phPolygonShape* polygonB, const phTransform& xfB);

// Keeps the part of a two-point segment behind the line dot(normal, x) = offset; returns the number
// of points written (0, 1 or 2).
int32 phClipSegmentToLine(phClipVertex vOut[2], const phClipVertex vIn[2],
	const phVec2& normal, float32 offset);
