#pragma once
#include "core/ComponentDecl.h"

// The look of the grab tool's handle, on the handle's root object: how opaque the handle is when
// the tool is idle, when a button of the handle is hovered, and while the tool presses, moves or
// rotates. The grab tool reads the values; the handle itself does nothing.
class CoGrabDingus : public Component {
    HV_COMPONENT(CoGrabDingus)
public:
    void start(int phase) override;
    void think(float dt) override;

    float m_alphaIdle = 1.0f;
    float m_alphaHover = 1.0f;
    float m_alphaMoving = 1.0f;
};
using CoTemplCoGrabDingus = CoTemplOf<CoGrabDingus>;
