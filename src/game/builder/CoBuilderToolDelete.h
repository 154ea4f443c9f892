#pragma once
#include "core/ComponentDecl.h"

// The builder's delete tool: a press removes the hovered part of the edited ship (a piece or a
// target flag of the ship's team) from the ship and from its saved template. The root piece and
// anything of another team stay.
class CoBuilderToolDelete : public Component {
    HV_COMPONENT(CoBuilderToolDelete)
public:
    // Connects to the press of the nearest "uiTarget" at or above the tool.
    void start(int phase) override;
    // A release does nothing.
    void onPress(bool pressed);
};
using CoTemplCoBuilderToolDelete = CoTemplOf<CoBuilderToolDelete>;
