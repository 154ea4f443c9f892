/*
 * Converts shapes to and from their template XML elements. readShape gives each top-level shape a
 * fresh ShapeBudget and ShapeNumbers and passes both down through readKind and readKindWithin. A
 * multi recurses through readShapeList, so every entry, point and band piece in the whole tree is
 * charged to the same budget. Once the budget is spent, readKind yields null at every level.
 * ShapeNumbers only gathers whether some coordinate was refused. writeShape walks a shape by its
 * kind and emits the element names the reader looks for.
 */
#include "physical/ShapeXml.h"

#include "core/PropertyValues.h"
#include "physical/ShapeBudget.h"
#include "physical/ShapeCircle.h"
#include "physical/ShapeConvexPoly.h"
#include "physical/ShapeLine.h"
#include "physical/ShapeMulti.h"
#include "physical/ShapePoly.h"
#include "physical/ShapePolyLine.h"
#include "physical/ShapeSpline.h"
#include "base/ErrorReport.h"
#include "base/Format.h"
#include "fs/fileSystem.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <strings.h>

namespace {
const char* textOf(const TiXmlElement* e)
{
    // A missing element and an element without text both read as empty text, so callers never
    // handle null.
    const char* t = e ? e->GetText() : nullptr;
    return t ? t : "";
}

// What a shape's reader refuses: a number that is not one, or a position or size beyond the
// world's bounds (a radius also below 0). The first refused number is told to RefusedNumber.
struct ShapeNumbers {
    bool ok = true;

    float coordinate(const std::string& text, const std::string& quoted)
    {
        float v = 0;
        // The read comes before the && so it runs even after an earlier refusal, while ok, once
        // false, stays false.
        ok = readCoordinateText(text, v, quoted) && ok;
        return v;
    }
    // With no wider field known, the number's own text is what a report quotes.
    float coordinate(const std::string& text) { return coordinate(text, text); }
};

// The first two numbers of the text, cut at every run of commas and blanks; a missing one is 0.
Vec2 readPoint(const TiXmlElement* e, ShapeNumbers& numbers)
{
    std::string text = textOf(e);
    float v[2] = {0, 0};
    int count = 0;
    size_t i = 0;
    while (count < 2) {
        i = text.find_first_not_of(", ", i);
        if (i == std::string::npos)
            break;
        size_t end = text.find_first_of(", ", i);
        // Example: "3, 4" gives "3" at 0, then the scan skips ", " to "4" at 3, giving (3, 4); "7"
        // alone gives (7, 0). Text past the second number is ignored.
        v[count++] = numbers.coordinate(text.substr(i, end - i), numberFieldAt(text, i));
        if (end == std::string::npos)
            break;
        i = end;
    }
    return Vec2(v[0], v[1]);
}

float readRadius(const TiXmlElement* e, ShapeNumbers& numbers)
{
    const float r = numbers.coordinate(textOf(e));
    // The coordinate check runs first, so a radius can be refused twice; ok is false either way.
    if (r < 0) {
        RefusedNumber::tell(textOf(e), "is a radius below 0");
        numbers.ok = false;
    }
    return r;
}

// The entries of a list, each read and counted; reading stops once the budget is spent.
template <class T, class Read>
std::vector<T> readEntries(const TiXmlElement* list, ShapeBudget& budget, Read read)
{
    std::vector<T> values;
    if (!list)
        return values;
    // Each entry costs one unit before it is read, so an over-long list stops at the point where
    // take refuses.
    for (const TiXmlElement* e = list->FirstChildElement("entry"); e && budget.take(1); e = e->NextSiblingElement("entry"))
        values.push_back(read(e));
    return values;
}

std::vector<Vec2> readPoints(const TiXmlElement* list, ShapeBudget& budget, ShapeNumbers& numbers)
{
    // numbers is captured by reference so refusals inside each point reach the caller's
    // ShapeNumbers.
    return readEntries<Vec2>(list, budget, [&numbers](const TiXmlElement* e) { return readPoint(e, numbers); });
}

std::vector<int> readInts(const TiXmlElement* list, ShapeBudget& budget)
{
    // atoi gives 0 for text that is not a number; handle types are never refused through
    // ShapeNumbers.
    return readEntries<int>(list, budget, [](const TiXmlElement* e) { return std::atoi(textOf(e)); });
}

// Declared ahead because readShapeList and these two call each other through "multi".
StrongPtr<Shape> readKind(const TiXmlElement* kindElement, ShapeBudget& budget, ShapeNumbers& numbers);
StrongPtr<Shape> readKindWithin(const TiXmlElement* kindElement, ShapeBudget& budget, ShapeNumbers& numbers);

// The children of a "multi" element, each read whole (recalculated) before the next, until the
// budget is spent.
void readShapeList(ShapeMulti& multi, const TiXmlElement* multiElement, ShapeBudget& budget, ShapeNumbers& numbers)
{
    for (const TiXmlElement* e = multiElement->FirstChildElement("entry"); e && budget.take(1);
         e = e->NextSiblingElement("entry")) {
        StrongPtr<Shape> child;
        // The entry's first child element names the child's kind, just as in a top-level "shape"
        // element.
        const TiXmlElement* childKind = e->FirstChildElement();
        if (childKind)
            child = readKind(childKind, budget, numbers);
        else
            reportError("Shape list entry holds no shape; it is skipped");
        // A list never holds an empty place: every user of a list walks its children.
        if (child)
            multi.m_children.push_back(child);
    }
}

StrongPtr<Shape> readKindWithin(const TiXmlElement* kindElement, ShapeBudget& budget, ShapeNumbers& numbers)
{
    const char* name = kindElement->Value();
    // Names match without regard to case for poly, convexPoly, circle, line and multi, and exactly
    // for polyLine and spline.
    if (strcasecmp(name, "poly") == 0) {
        StrongPtr<ShapePoly> poly(new ShapePoly);
        std::vector<ShapePoly::Ring> rings;
        if (const TiXmlElement* list = kindElement->FirstChildElement("rings"))
            for (const TiXmlElement* e = list->FirstChildElement("entry"); e && budget.take(1); e = e->NextSiblingElement("entry"))
                rings.push_back(readPoints(e, budget, numbers));
        // Checked before recalcWithin, so a tree already over budget does no triangulation work.
        if (budget.spent())
            return nullptr;
        poly->assignRings(rings);
        // The pieces are charged against the same budget as the points read so far.
        poly->recalcWithin(&budget);
        return poly;
    }
    if (strcasecmp(name, "convexPoly") == 0) {
        StrongPtr<ShapeConvexPoly> convex(new ShapeConvexPoly);
        // Only the points are charged; recalc takes no budget.
        convex->assignVertices(readPoints(kindElement->FirstChildElement("vertices"), budget, numbers));
        convex->recalc();
        return convex;
    }
    if (strcasecmp(name, "circle") == 0) {
        StrongPtr<ShapeCircle> circle(new ShapeCircle);
        circle->setCenter(readPoint(kindElement->FirstChildElement("center"), numbers));
        circle->setRadius(readRadius(kindElement->FirstChildElement("radius"), numbers));
        circle->recalc();
        return circle;
    }
    if (strcasecmp(name, "line") == 0) {
        StrongPtr<ShapeLine> line(new ShapeLine);
        line->setV0(readPoint(kindElement->FirstChildElement("v0"), numbers));
        line->setV1(readPoint(kindElement->FirstChildElement("v1"), numbers));
        line->recalc();
        return line;
    }
    if (std::strcmp(name, "polyLine") == 0) {
        StrongPtr<ShapePolyLine> polyLine(new ShapePolyLine);
        polyLine->assignVertices(readPoints(kindElement->FirstChildElement("vertices"), budget, numbers));
        polyLine->recalc();
        return polyLine;
    }
    if (std::strcmp(name, "spline") == 0) {
        StrongPtr<ShapeSpline> spline(new ShapeSpline);
        spline->assignVertices(readPoints(kindElement->FirstChildElement("vertices"), budget, numbers));
        spline->assignHandleTypes(readInts(kindElement->FirstChildElement("handleTypes"), budget));
        const TiXmlElement* cyclic = kindElement->FirstChildElement("cyclic");
        // Only the exact text "true" makes the curve closed; a missing element or "1" leaves it
        // open.
        spline->setCyclic(std::strcmp(textOf(cyclic), "true") == 0);
        // Checked after both lists are read, since either of them can spend the budget.
        if (budget.spent())
            return nullptr;
        // A curve that would pass the budget spends it here, and readKind then discards it.
        spline->recalcWithin(&budget);
        return spline;
    }
    if (strcasecmp(name, "multi") == 0) {
        StrongPtr<ShapeMulti> multi(new ShapeMulti);
        readShapeList(*multi, kindElement, budget, numbers);
        // Runs after every child has been read and recalculated.
        multi->recalc();
        return multi;
    }
    // This comes back as null, so readShape sets out to null while still returning true.
    reportError(formatString("Unknown shape kind %s", name));
    return nullptr;
}

// The shape of one kind element, recalculated; null for a name that is no kind, and for any
// shape once the budget is spent.
StrongPtr<Shape> readKind(const TiXmlElement* kindElement, ShapeBudget& budget, ShapeNumbers& numbers)
{
    StrongPtr<Shape> shape = readKindWithin(kindElement, budget, numbers);
    // A spent budget nulls every enclosing shape as well: readShapeList's take(1) fails for the
    // next entry, and each outer readKind sees the budget spent.
    return budget.spent() ? nullptr : shape;
}

// Every level load reads its template files again: a shape in a file is told once per run for as
// long as the file stays as it is.
void reportTooLarge(const TiXmlElement* shapeElement)
{
    // Keyed by file, row and modification time, so editing the file makes the shape be reported
    // again; a document with no name is reported on every load.
    static std::set<std::tuple<std::string, int, int64_t>> told;
    const TiXmlDocument* doc = shapeElement->GetDocument();
    // For a TinyXML document the value is its file name.
    const std::string path = doc ? doc->ValueStr() : std::string();
    if (!path.empty() && !told.insert({path, shapeElement->Row(), fs::modTime(path)}).second)
        return;
    reportError(formatString("The shape at line %d of %s is larger than a shape may be (%d points and pieces, or %d "
                             "steps to place its holes): the object has no shape.",
                             shapeElement->Row(), path.empty() ? std::string("a template") : fs::osPath(path),
                             int(ShapeBudget::kMaxUnits), int(ShapeBudget::kMaxSteps)));
}

TiXmlElement* addChild(TiXmlElement* parent, const char* name)
{
    // LinkEndChild makes the parent own the new element.
    return parent->LinkEndChild(new TiXmlElement(name))->ToElement();
}

void writePoints(const std::vector<Vec2>& points, TiXmlElement* list)
{
    for (const Vec2& p : points)
        writeVec2Value(p, addChild(list, "entry"));
}
} // namespace

bool readShape(StrongPtr<Shape>& out, const TiXmlElement* shapeElement)
{
    // A null element, or one without children, means no shape: true is returned and out is not
    // touched.
    const TiXmlElement* kindElement = shapeElement ? shapeElement->FirstChildElement() : nullptr;
    if (!kindElement)
        return true;
    // Each top-level shape gets its own bounds; siblings in other properties do not share them.
    ShapeBudget budget;
    ShapeNumbers numbers;
    StrongPtr<Shape> shape = readKind(kindElement, budget, numbers);
    // Size is reported even when the numbers were refused, but refused numbers decide the result.
    if (budget.spent())
        reportTooLarge(shapeElement);
    if (!numbers.ok)
        return false;
    // shape may be null here for an unknown kind or a spent budget.
    out = shape;
    return true;
}

void writeShape(const Shape* shape, TiXmlElement* parent)
{
    if (!shape)
        return;
    switch (shape->kind()) {
    case Shape::kMulti: {
        TiXmlElement* e = addChild(parent, "multi");
        // Each child is written recursively inside its own "entry", as readShapeList expects.
        for (const auto& child : static_cast<const ShapeMulti*>(shape)->m_children)
            writeShape(child.get(), addChild(e, "entry"));
        break;
    }
    case Shape::kPoly: {
        // Only the rings are written; the convex pieces are rebuilt by recalcWithin on reading.
        TiXmlElement* rings = addChild(addChild(parent, "poly"), "rings");
        for (const auto& ring : static_cast<const ShapePoly*>(shape)->m_rings)
            writePoints(ring, addChild(rings, "entry"));
        break;
    }
    case Shape::kPolyLine:
        writePoints(static_cast<const ShapePolyLine*>(shape)->m_vertices, addChild(addChild(parent, "polyLine"), "vertices"));
        break;
    case Shape::kSpline: {
        const auto* spline = static_cast<const ShapeSpline*>(shape);
        TiXmlElement* e = addChild(parent, "spline");
        writePoints(spline->m_vertices, addChild(e, "vertices"));
        writeIntListValue(spline->m_handleTypes, addChild(e, "handleTypes"));
        writeBoolValue(spline->m_cyclic, addChild(e, "cyclic"));
        break;
    }
    case Shape::kConvexPoly:
        writePoints(static_cast<const ShapeConvexPoly*>(shape)->m_vertices,
                    addChild(addChild(parent, "convexPoly"), "vertices"));
        break;
    case Shape::kCircle: {
        const auto* circle = static_cast<const ShapeCircle*>(shape);
        TiXmlElement* e = addChild(parent, "circle");
        writeVec2Value(circle->m_center, addChild(e, "center"));
        writeFloatValue(circle->m_radius, addChild(e, "radius"));
        break;
    }
    case Shape::kLine: {
        // Written in the form the reader takes, so line shapes survive a save.
        const auto* line = static_cast<const ShapeLine*>(shape);
        TiXmlElement* e = addChild(parent, "line");
        writeVec2Value(line->m_v0, addChild(e, "v0"));
        writeVec2Value(line->m_v1, addChild(e, "v1"));
        break;
    }
    // Any other kind writes nothing. At top level, reading that back leaves the target as it was;
    // inside a multi, the entry is reported and skipped.
    default:
        break;
    }
}
