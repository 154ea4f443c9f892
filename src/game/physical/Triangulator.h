#pragma once
#include <array>
#include <memory>
#include <vector>

// Constrained Delaunay triangulation of one outline with holes. Points are referred to by index:
// the outline's points come first, then each hole's in the order the holes were added, so two
// triangles share a point exactly when they share an index.
//
// This is the only place that sees the triangulation library; its headers stay in the .cpp.
class Triangulator {
public:
    struct Point {
        double x;
        double y;
    };
    using Triangle = std::array<int, 3>;

    explicit Triangulator(const std::vector<Point>& outline);
    ~Triangulator();
    Triangulator(const Triangulator&) = delete;
    Triangulator& operator=(const Triangulator&) = delete;

    void addHole(const std::vector<Point>& hole);

    // Fills triangles() with the triangles inside the outline and outside every hole, each of
    // positive winding (x_i * y_(i+1) - x_(i+1) * y_i summed is positive). Rings that are not
    // simple polygons of at least three points, points that are not finite, repeated points and
    // rings that cross or touch one another are reported; the result is then false and there are
    // no triangles.
    bool triangulate();

    const std::vector<Point>& points() const { return m_points; }
    const std::vector<Triangle>& triangles() const { return m_triangles; }

private:
    // Ring r holds points m_ringStart[r] .. m_ringStart[r + 1] - 1.
    bool validate() const;

    std::vector<Point> m_points;
    std::vector<size_t> m_ringStart;
    std::vector<Triangle> m_triangles;
};
