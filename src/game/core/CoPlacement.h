#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"
#include "base/Matrix.h"

#include <string>

// The object's place: its transform in design units, render space, parallax and the offset at
// which its children are placed when they are initialised.
class CoPlacement : public Component {
    HV_COMPONENT(CoPlacement)
public:
    // Stores the transform and fires m_transformChanged; true when a handler returned true.
    bool setTransform(const Mat3& transform);
    // Stores the transform that makes parallaxedTransform give the value back (with the camera
    // where it is now).
    bool setParallaxedTransform(const Mat3& transform);
    // The camera centre of the object's space times the parallax scale, on the parallax axis.
    Vec2 parallaxOffset();
    // The transform shifted by parallaxOffset; the transform itself without parallax.
    const Mat3& parallaxedTransform();

    GoEvent<CombinerBool, bool(const Mat3&)> m_transformChanged;
    bool m_inverseStale = true;
    Mat3 m_inverse;
    Mat3 m_transform = Mat3::identity();
    Mat3 m_parallaxed;
    Mat3 m_childOffset = Mat3::identity();
    std::string m_spaceName = "default";
    float m_parallaxScale = 0;
    int m_parallaxAxis = -1;
};
using CoTemplCoPlacement = CoTemplOf<CoPlacement>;

// The translation of the object's parallaxed transform; (0, 0) for null.
Vec2 goPosition(GameObject* go);
