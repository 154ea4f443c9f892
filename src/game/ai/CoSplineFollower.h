#pragma once
#include "base/Matrix.h"
#include "core/ComponentDecl.h"

#include <vector>

class CoPlacement;

// Moves its object at constant speed along the vertex list of another object's shape, from the
// first vertex to the last in travelTime seconds, then holds it there. The object is placed by a
// pure translation: it does not turn along the path. The path is read again every think, so a path
// object that moves carries the follower with it.
class CoSplineFollower : public Component {
    HV_COMPONENT(CoSplineFollower)
public:
    void start(int phase) override;
    void think(float dt) override;

    // The sum of the segment lengths; 0 without a path.
    float pathLength();
    // The world point at fraction t of the path's length.
    Vec2 pointAt(float t);
    // Clamps t to [0, 1] and places the object at that point of the path. Without a usable path
    // the placement is left as it is.
    void setProgress(float t);

    void setPathGo(const StrongPtr<GameObject>& go) { m_pathGo = go; }

    CoPlacement* m_placement = nullptr;
    StrongPtr<GameObject> m_pathGo;
    float m_travelTime = 1.0f;
    float m_progress = 0.0f;

private:
    // The path's vertices in its object's frame; false without a usable path.
    bool pathVertices(std::vector<Vec2>& out);
    bool m_reported = false;
};
using CoTemplCoSplineFollower = CoTemplOf<CoSplineFollower>;
