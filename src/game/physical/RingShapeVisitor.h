#pragma once
#include "base/Matrix.h"
#include "physical/OverlapRings.h"
#include "physical/ShapeVistor.h"

class GameObject;

// Turns a shape, placed by its object's drawn placement, into rings of a region keyed by one
// object. Circles become ten-sided rings; as rivet points they get radius 3 and mark the region.
class RingShapeVisitor : public ShapeVistor {
public:
    RingShapeVisitor(GameObject* keyObject, GameObject* shapeObject, bool circlesAsPoints);

    void visitConvexPoly(const ShapeConvexPoly& poly) override;
    void visitCircle(const ShapeCircle& circle) override;

    StrongPtr<OverlapRings> m_rings;
    Mat3 m_transform = Mat3::identity();
    bool m_circlesAsPoints = false;

private:
    void addRing(const std::vector<Vec2>& localPoints);
};
