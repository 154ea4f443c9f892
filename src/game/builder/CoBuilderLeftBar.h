#pragma once
#include "core/ComponentDecl.h"

// The builder's left bar. Others only ask whether one is up (the camera keeps its left-side
// indicator clear of it), so the environment lists the objects that carry it.
class CoBuilderLeftBar : public Component {
    HV_COMPONENT(CoBuilderLeftBar)
};
HV_COMPONENT_TEMPL(CoBuilderLeftBar);
