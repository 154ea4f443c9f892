/*
 * Gives the two composite kinds a default visit that forwards each stored convex piece to
 * visitConvexPoly, in stored order.
 */
#include "physical/ShapeVistor.h"

#include "physical/ShapeConvexPoly.h"
#include "physical/ShapePoly.h"
#include "physical/ShapeSpline.h"

void ShapeVistor::visitSpline(const ShapeSpline& spline)
{
    for (const auto& piece : spline.m_convexPieces)
        visitConvexPoly(*piece);
}

void ShapeVistor::visitPoly(const ShapePoly& poly)
{
    for (const auto& piece : poly.m_convexPieces)
        visitConvexPoly(*piece);
}
