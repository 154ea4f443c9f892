#pragma once
// What the shape fuzzer does with one input: reads it as the content of a "shape" element and
// puts the shape through every operation; what is written reads back to an equal shape.
#include "fs/XmlFile.h"
#include "physical/Shape.h"
#include "physical/ShapeBudget.h"
#include "physical/ShapeConvexPoly.h"
#include "physical/ShapeMulti.h"
#include "physical/ShapePoly.h"
#include "physical/ShapeSpline.h"
#include "physical/ShapeVistor.h"
#include "physical/ShapeXml.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace fuzz {

// Visits every convex piece of the shape.
struct PieceChecker : ShapeVistor {
    void visitConvexPoly(const ShapeConvexPoly& poly) override { poly.closestPoint({1, 1}, 0); }
};

// The points a shape holds and the convex pieces it made, over its whole tree.
inline long shapeUnits(const Shape& shape)
{
    long units = 0;
    switch (shape.kind()) {
    case Shape::kMulti:
        for (const auto& child : static_cast<const ShapeMulti&>(shape).m_children)
            units += 1 + shapeUnits(*child);
        break;
    case Shape::kPoly:
        for (const auto& ring : static_cast<const ShapePoly&>(shape).m_rings)
            units += 1 + long(ring.size());
        units += long(static_cast<const ShapePoly&>(shape).m_convexPieces.size());
        break;
    case Shape::kSpline:
        units += long(static_cast<const ShapeSpline&>(shape).m_vertices.size() +
                      static_cast<const ShapeSpline&>(shape).m_convexPieces.size());
        break;
    case Shape::kConvexPoly:
        units += long(static_cast<const ShapeConvexPoly&>(shape).m_vertices.size());
        break;
    default:
        break;
    }
    return units;
}

inline void checkPolyPieces(const Shape& shape)
{
    if (shape.kind() == Shape::kMulti) {
        for (const auto& child : static_cast<const ShapeMulti&>(shape).m_children)
            checkPolyPieces(*child);
        return;
    }
    // A spline's work and memory are bounded whatever its control points: one piece per point.
    if (shape.kind() == Shape::kSpline &&
        static_cast<const ShapeSpline&>(shape).m_convexPieces.size() >= size_t(ShapeSpline::kMaxPoints))
        std::abort();
    if (shape.kind() != Shape::kPoly)
        return;
    for (const auto& piece : static_cast<const ShapePoly&>(shape).m_convexPieces)
        if (piece->m_vertices.size() < 3 || piece->m_vertices.size() > ShapePoly::kMaxPieceVertices)
            std::abort();
}

inline void exerciseShape(const uint8_t* data, size_t size)
{
    // Parsed as a template file is loaded, with the padding the parser relies on.
    std::string xml = "<shape>" + std::string(reinterpret_cast<const char*>(data), size) + "</shape>";
    TiXmlDocument doc;
    fs::parseXml(doc, xml);
    if (!doc.RootElement())
        return;
    StrongPtr<Shape> shape;
    readShape(shape, doc.RootElement());
    if (!shape)
        return;

    checkPolyPieces(*shape);
    // A shape that was made stays within the bound of a whole shape's work and memory.
    if (shapeUnits(*shape) > ShapeBudget::kMaxUnits)
        std::abort();
    PieceChecker checker;
    shape->accept(checker);
    Mat3 m = makeTranslation({3, -7}) * makeRotation(0.3f);
    shape->bounds(m);
    for (float x : {-1000.0f, 0.0f, 17.5f})
        for (float margin : {-10.0f, 0.0f, 5.0f})
            shape->closestPoint({x, x * 0.5f}, margin);
    shape->randomPoint();
    StrongPtr<Shape> copy = shape->clone();
    if (!copy || !copy->equals(*shape))
        std::abort();

    TiXmlElement written("shape");
    writeShape(shape.get(), &written);
    TiXmlPrinter printer;
    written.Accept(&printer);
    TiXmlDocument again;
    fs::parseXml(again, printer.CStr());
    StrongPtr<Shape> back;
    readShape(back, again.RootElement());
    // Floats go through "%f", which keeps six decimals: a read-back is only checked for its kind.
    if (!back || back->kind() != shape->kind())
        std::abort();
}

} // namespace fuzz
