#pragma once
#include "core/ComponentDecl.h"

// The start screen ("/levels/startScreen"): plays the menu music and turns "buildSelect" into
// the way on, the level select, or the opening cutscene while the first level was never started.
class CoStartScreen : public Component {
    HV_COMPONENT(CoStartScreen)
public:
    void start(int phase) override;

    void onBuildSelect();
};
using CoTemplCoStartScreen = CoTemplOf<CoStartScreen>;
