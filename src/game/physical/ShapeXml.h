#pragma once
#include "core/PropertyTraits.h"
#include "physical/Shape.h"

class TiXmlElement;

// The template form of a shape: the first child element of a "shape" element names the kind
// ("poly", "convexPoly", "circle", "line", "polyLine", "spline", "multi") and its children carry
// the kind's data.

// Reads the shape named by the first child element of shapeElement into out and recalculates
// it; out is left alone when there is no child element, and becomes null for an unknown kind
// and for a shape whose whole tree passes the bounds of ShapeBudget (both reported; the latter
// once per run for its place in its file). A number of a point or a radius that is not a number,
// or lies beyond the world's bounds (kMaxWorldCoordinate; a radius also below 0), refuses the
// whole shape: false, out left alone, the number told to RefusedNumber.
bool readShape(StrongPtr<Shape>& out, const TiXmlElement* shapeElement);
// Appends the element of the shape (nothing for null) to parent.
void writeShape(const Shape* shape, TiXmlElement* parent);

template <>
struct PropertyTraits<StrongPtr<Shape>> {
    using Stored = StrongPtr<Shape>;
    static bool read(Stored& out, const TiXmlElement* e) { return readShape(out, e); }
    static void write(const Stored& v, TiXmlElement* e) { writeShape(v.get(), e); }
    // Every component made from the template shares the template's shape.
    static const Stored& resolve(const Stored& v) { return v; }
    static std::unique_ptr<TiXmlElement> schema() { return propertySchema::simple(); }
};
