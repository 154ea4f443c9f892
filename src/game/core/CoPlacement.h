#pragma once
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"
#include "core/Matrix.h"

#include <string>

// The object's place: its transform in design units, render space, parallax and the offset at
// which its children are placed when they are initialised.
class CoPlacement : public Component {
    HV_COMPONENT(CoPlacement)
public:
    // Stores the transform and fires m_transformChanged; true when a handler returned true.
    bool setTransform(const Mat3& transform);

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
HV_COMPONENT_TEMPL(CoPlacement);
