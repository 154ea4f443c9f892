#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"

class CoShapeRender;

// A developer switch on the ground: each press of the action "groundDebugDraw" turns the ground's
// outline colour on or off, and the choice is kept in the configuration ("defaultGroundDebugDraw")
// across levels and runs.
class CoGroundDebugDraw : public Component {
    HV_COMPONENT(CoGroundDebugDraw)
public:
    // Binds the action, picks the on-colour and applies the configured state.
    void start(int phase) override;
    // Sets the outline's colour and writes the choice to the configuration.
    void setDrawn(bool on);
    // A press flips the state; a release does nothing.
    void onToggle(bool pressed);

    CoShapeRender* m_shapeRender = nullptr;
    bool m_drawn = false;
    // The outline's own colour when it has one, else opaque red.
    Vec4 m_onColor{1, 0, 0, 1};
};
using CoTemplCoGroundDebugDraw = CoTemplOf<CoGroundDebugDraw>;
